#include "disc/write_reasons.h"

namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

// "<name> needs <n> more sector(s) than its place in the image has"
std::string reason_file_outgrew_extent(std::string_view name, std::int64_t sectors) {
  return std::string(name) + " needs " + std::to_string(sectors) +
         (sectors == 1 ? " more sector" : " more sectors") + " than its place in the image has";
}
// "a file to replace is not one of the image's files"
std::string reason_not_an_image_file() {
  return "a file to replace is not one of the image's files";
}
// "<name> is given twice"
std::string reason_file_replaced_twice(std::string_view name) {
  return std::string(name) + " is given twice";
}
// "the directory record of <name> runs past its sector"
std::string reason_record_cannot_take_size(std::string_view name) {
  return "the directory record of " + std::string(name) + " runs past its sector";
}
// "<name> shares sector <n> with <other>", "<name> shares sectors <n> to <m> with <other>";
// <other> is "<name>", "the folder <path>", "the volume descriptors" or "a path table"
std::string reason_shares_sectors(std::string_view name, ExtentKind kind, std::string_view other,
                                  std::int64_t first, std::int64_t last) {
  std::string text = std::string(name) + " shares ";
  text += first == last ? "sector " + std::to_string(first)
                        : "sectors " + std::to_string(first) + " to " + std::to_string(last);
  text += " with ";
  switch (kind) {
    case ExtentKind::File:
      return text + std::string(other);
    case ExtentKind::Folder:
      return text + "the folder " + std::string(other);
    case ExtentKind::Descriptors:
      return text + "the volume descriptors";
    case ExtentKind::PathTable:
      return text + "a path table";
  }
  return text;
}
// "the image's folders can't all be read (<why>)"
std::string reason_volume_unlisted(std::string_view why) {
  return "the image's folders can't all be read (" + std::string(why) + ")";
}
// "'<path>' is the image being read, which is never written"
std::string reason_would_overwrite_source(std::string_view path) {
  return quoted(path) + " is the image being read, which is never written";
}
// "the new image and its cue sheet would be the same file"
std::string reason_same_new_paths() {
  return "the new image and its cue sheet would be the same file";
}
// "'<path>' can't be read (<why>)"
std::string reason_source_unreadable(std::string_view path, std::string_view why) {
  return quoted(path) + " can't be read (" + std::string(why) + ")";
}
// "'<path>' can't be read to its end"
std::string reason_source_read_failed(std::string_view path) {
  return quoted(path) + " can't be read to its end";
}
// "'<path>' changed since it was opened"
std::string reason_source_changed(std::string_view path) {
  return quoted(path) + " changed since it was opened";
}
// "'<path>' can't be created"
std::string reason_cannot_create(std::string_view path) {
  return quoted(path) + " can't be created";
}
// "'<path>' can't be written"
std::string reason_cannot_write(std::string_view path) {
  return quoted(path) + " can't be written";
}
// "the cue sheet has no FILE line naming '<name>'"
std::string reason_cue_names_no_data_file(std::string_view name) {
  return "the cue sheet has no FILE line naming " + quoted(name);
}
