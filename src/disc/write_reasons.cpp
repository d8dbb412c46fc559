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
