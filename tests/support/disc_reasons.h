// The disc layer's readers and writer as the tests call them: true, or false with the English
// sentence of why in `error`, as a message shows it after "is not a disc image this tool can
// read: " or "cannot write the new image '...': ".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "disc/cue_sheet.h"
#include "disc/disc_image.h"
#include "disc/image_writer.h"
#include "texts/disc_reasons.h"

inline bool with_reason(const Result<void>& result, std::string& error) {
  error = result ? std::string() : disc_reason(result.error());
  return result.ok();
}

inline bool open_disc_image(const std::string& path, DiscImage& image, std::string& error) {
  return with_reason(open_disc_image(path, image), error);
}

inline bool parse_cue_sheet(std::string_view text, CueDataTrack& track, std::string& error) {
  return with_reason(parse_cue_sheet(text, track), error);
}

inline bool detect_bare_track(const ByteSource& image, TrackLayout& layout, std::string& error) {
  return with_reason(detect_bare_track(image, layout), error);
}

inline bool list_volume_extents(const ByteSource& track, std::vector<VolumeExtent>& extents,
                                std::string& error) {
  return with_reason(list_volume_extents(track, extents), error);
}

inline bool write_patched_image(const DiscImage& image, const std::vector<FileReplacement>& files,
                                const std::string& new_image_path, const std::string& new_cue_path,
                                std::string& error) {
  return with_reason(write_patched_image(image, files, new_image_path, new_cue_path), error);
}
