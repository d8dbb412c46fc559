// Every fixed text says the same in its Shift-JIS and its UTF-8 form.
#include "commands/classic/messages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

std::string cp932_to_utf8(std::string_view sjis) {
  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return "(no CP932 converter)";
  // One CP932 byte becomes at most three bytes of UTF-8, as a half-width katakana does, so the
  // conversion can't run out of room.
  std::string out(sjis.size() * 3 + 1, '\0');
  char* in = const_cast<char*>(sjis.data());
  std::size_t in_left = sjis.size();
  char* next = out.data();
  std::size_t room = out.size();
  const std::size_t done = iconv(converter, &in, &in_left, &next, &room);
  iconv_close(converter);
  if (done == static_cast<std::size_t>(-1)) return "(does not convert)";
  // iconv lowers room by what it wrote. A two-byte kanji starts with 7 bytes of room and leaves 4,
  // so 3 are kept.
  out.resize(out.size() - room);
  return out;
}

TEST(FixedTexts, BothEncodingsSayTheSame) {
  // With an empty list the loop below would pass without comparing anything.
  ASSERT_FALSE(all_fixed_texts().empty());
  for (const FixedText* text : all_fixed_texts()) {
    EXPECT_EQ(cp932_to_utf8(text->sjis), text->utf8);
  }
}

TEST(FixedTexts, EveryMessageIsAmongThem) {
  const auto all = all_fixed_texts();
  const auto listed = [&](const FixedText& text) {
    for (const FixedText* t : all) {
      if (t->sjis == text.sjis && t->utf8 == text.utf8) return true;
    }
    return text.sjis.empty() && text.utf8.empty();  // the empty part of a message
  };
  int messages = 0;
  for (int id = 0; id <= static_cast<int>(LAST_ERROR_CODE); ++id) {
    const MessageText* message = message_text(static_cast<ErrorCode>(id));
    if (message == nullptr) continue;
    ++messages;
    EXPECT_TRUE(listed(message->before)) << "message " << id;
    EXPECT_TRUE(listed(message->after)) << "message " << id;
  }
  // The loop skips codes without a message, so this count catches a message that goes missing. A
  // newly added message has to raise it.
  EXPECT_EQ(messages, 8) << "every failure the classic form reports has its message";
}

}  // namespace
