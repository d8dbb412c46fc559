#include "harness/manifest_check.h"

#include <string_view>

#include "manifest/manifest.h"

std::string check_manifest(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Manifest read;
  std::string error;
  if (!manifest_from_json(text, read, error)) {
    return error.empty() ? "refused without a reason" : "";
  }
  const std::string written = manifest_to_json(read);
  Manifest again;
  if (!manifest_from_json(written, again, error)) {
    return "what it read, written out, is refused: " + error + "\n" + written;
  }
  if (!(again == read)) return "what it read, written out, reads back otherwise:\n" + written;
  return "";
}
