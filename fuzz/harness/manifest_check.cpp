/*
 * Tests the manifest reader and writer as a round trip. Refusing the raw bytes passes if a reason
 * is given, but refusing the writer's own text is a fault.
 */
#include "harness/manifest_check.h"

#include <string_view>

#include "manifest/manifest.h"
#include "texts/error_texts.h"

std::string check_manifest(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Result<Manifest> first = manifest_from_json(text);
  if (!first) return manifest_reason(first.error()).empty() ? "refused without a reason" : "";
  const Manifest& read = *first;
  const std::string written = manifest_to_json(read);
  const Result<Manifest> again = manifest_from_json(written);
  if (!again) {
    return "what it read, written out, is refused: " + manifest_reason(again.error()) + "\n" +
           written;
  }
  // Compares records, not texts, since the input may be spaced differently from the writer's
  // output.
  if (!(*again == read)) return "what it read, written out, reads back otherwise:\n" + written;
  return "";
}
