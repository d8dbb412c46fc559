#include "driver/pack_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/command_texts.h"
#include "platform/input_file.h"

namespace {

std::filesystem::path native(const std::string& utf8) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// The system's words, starting in lower case as the tool's messages do.
std::string lower_first(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

std::string temporary_path(const std::string& path) { return path + ".pak2bmp-tmp"; }

bool write_one(const std::string& path, const std::vector<std::uint8_t>& bytes,
               std::string& reason) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    reason = lower_first(std::strerror(errno));
    return false;
  }
  errno = 0;
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (error == 0) error = errno;
  if (written && closed) return true;
  reason = error != 0 ? lower_first(std::strerror(error)) : std::string(REASON_SHORT_WRITE);
  return false;
}

// Copies in pieces of COPY_PIECE bytes.
constexpr std::size_t COPY_PIECE = std::size_t{1} << 20;

bool copy_one(const std::string& from, const std::string& to, std::string& reason) {
  InputFile in;
  InputFileError error;
  if (!open_input_file(from, in, &error)) {
    reason = error.reason;
    return false;
  }
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (out == nullptr) {
    reason = lower_first(std::strerror(errno));
    close_input_file(in);
    return false;
  }
  std::vector<std::uint8_t> piece(COPY_PIECE);
  std::int64_t done = 0;
  bool written = true;
  errno = 0;
  while (written && done < in.size) {
    const std::size_t got = read_input_file_at(in, done, piece.data(), piece.size());
    if (got == 0) break;
    written = std::fwrite(piece.data(), 1, got, out) == got;
    done += static_cast<std::int64_t>(got);
  }
  written = written && std::fflush(out) == 0;
  int failure = errno;
  const bool closed = std::fclose(out) == 0;
  if (failure == 0) failure = errno;
  close_input_file(in);
  if (written && closed && done == in.size) return true;
  reason = failure != 0 ? lower_first(std::strerror(failure)) : std::string(REASON_SHORT_WRITE);
  return false;
}

void remove_file(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(native(path), ignored);
}

}  // namespace

bool is_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(native(path), error);
}

std::string file_name_of(const std::string& path) {
  const std::u8string name = native(path).filename().u8string();
  return {reinterpret_cast<const char*>(name.data()), name.size()};
}

bool same_folder(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(native(a), native(b), error);
}

std::int64_t file_size_of(const std::string& path, std::string& reason) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(native(path), error);
  if (!error) return static_cast<std::int64_t>(size);
  reason = lower_first(error.message());
  return -1;
}

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes,
                     std::string& reason) {
  InputFile file;
  InputFileError error;
  if (!open_input_file(path, file, &error)) {
    reason = error.reason;
    return false;
  }
  bytes.resize(static_cast<std::size_t>(file.size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::size_t n = read_input_file_at(file, static_cast<std::int64_t>(got),
                                             bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    got += n;
  }
  close_input_file(file);
  if (got != bytes.size()) {
    reason = "the file ended early";
    return false;
  }
  return true;
}

bool write_all_or_none(const std::vector<StagedFile>& files, std::string& failed_path,
                       std::string& reason) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string temporary = temporary_path(files[i].path);
    const bool written = files[i].bytes != nullptr ? write_one(temporary, *files[i].bytes, reason)
                                                   : copy_one(files[i].copy_of, temporary, reason);
    if (written) continue;
    failed_path = files[i].path;
    for (std::size_t k = 0; k <= i; ++k) remove_file(temporary_path(files[k].path));
    return false;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::error_code error;
    std::filesystem::rename(native(temporary_path(files[i].path)), native(files[i].path), error);
    if (!error) continue;
    failed_path = files[i].path;
    reason = lower_first(error.message());
    for (std::size_t k = 0; k < i; ++k) remove_file(files[k].path);
    for (std::size_t k = i; k < files.size(); ++k) remove_file(temporary_path(files[k].path));
    return false;
  }
  return true;
}
