#include "driver/extract_files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/command_texts.h"

namespace {

std::filesystem::path native(const std::string& utf8) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// The system's words for an error, starting in lower case as the tool's messages do.
std::string reason_text(const std::string& text) {
  std::string out = text;
  if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z')
    out[0] = static_cast<char>(out[0] - 'A' + 'a');
  return out;
}

std::string errno_reason(int error) { return reason_text(std::strerror(error)); }

// Numbers the temporary files of the run, so that threads never share one.
std::atomic<unsigned> temporary_count{0};

std::string temporary_name(const std::string& path) {
  return path + ".tmp-" + std::to_string(temporary_count.fetch_add(1));
}

}  // namespace

bool save_file(const std::string& path, const void* data, std::size_t size, std::string& reason) {
  const std::string temporary = temporary_name(path);
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    reason = errno_reason(errno);
    return false;
  }
  errno = 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (error == 0) error = errno;
  if (!written || !closed) {
    std::remove(temporary.c_str());
    reason = error != 0 ? errno_reason(error) : std::string(REASON_SHORT_WRITE);
    return false;
  }
  std::error_code renamed;
  std::filesystem::rename(native(temporary), native(path), renamed);
  if (renamed) {
    std::remove(temporary.c_str());
    reason = reason_text(renamed.message());
    return false;
  }
  return true;
}

bool make_folders(const std::string& path, std::string& reason) {
  std::error_code error;
  std::filesystem::create_directories(native(path), error);
  if (error) {
    reason = reason_text(error.message());
    return false;
  }
  return true;
}

std::string join_path(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  if (out.back() != '/' && out.back() != '\\') out += '/';
  out.append(name);
  return out;
}
