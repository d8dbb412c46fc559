// A failure that ends the run. It travels up by return value to the driver, which prints its
// one message and ends the process with exit status 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class MessageId : std::uint8_t {
  Refused,                 // "%s は変換できません。\n"
  OutOfMemory,             // "メモリが足りません。\n"
  IndexMissing,            // "1ST.BINが見つかりません。\n"
  IndexTooShort,           // "1ST.BIN is too short.\n"
  ArchiveUnreadable,       // "%s を読めません。\n"
  PaletteCreateFailed,     // "file create errror.[%s]\n"
  TrueColourCreateFailed,  // "file create error![%s]\n"
  WriteFailed,             // "file write error.[%s]\n"
};

struct Failure {
  MessageId message;
  std::string subject;  // what stands for %s: a path as bytes of the platform's encoding
};

// No value: everything went well.
using MaybeFailure = std::optional<Failure>;
