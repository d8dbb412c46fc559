// Why a disc image can't be read: one English sentence each, without a final full stop, for a
// message such as "pak2bmp: 'game.bin' is not a disc image this tool can read: <reason>".
// The texts themselves are in reasons.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Opening the files.
[[nodiscard]] std::string reason_cannot_open(std::string_view why);
[[nodiscard]] std::string reason_cue_file_missing(std::string_view name);
[[nodiscard]] std::string reason_cue_file_unreadable(std::string_view name, std::string_view why);
[[nodiscard]] std::string reason_cue_too_large();

// The cue sheet.
[[nodiscard]] std::string reason_cue_line(std::int32_t line);
[[nodiscard]] std::string reason_cue_track_index(std::int32_t track);
[[nodiscard]] std::string reason_cue_track_mode(std::int32_t track, std::string_view mode);
[[nodiscard]] std::string reason_cue_no_data_track();
[[nodiscard]] std::string reason_cue_file_type(std::string_view name, std::string_view type);
[[nodiscard]] std::string reason_track_past_file(std::string_view name);

// Raw sectors.
[[nodiscard]] std::string reason_form2_sector(std::int64_t sector);
[[nodiscard]] std::string reason_unknown_sector_mode(std::int64_t sector, std::uint8_t mode);

// The file system.
[[nodiscard]] std::string reason_ends_before_volume();
[[nodiscard]] std::string reason_no_volume();
[[nodiscard]] std::string reason_no_primary_descriptor();
[[nodiscard]] std::string reason_block_size(std::uint32_t size);
[[nodiscard]] std::string reason_root_past_end();
[[nodiscard]] std::string reason_unreadable_sector(std::int64_t sector);
[[nodiscard]] std::string reason_record_past_sector(std::int64_t sector);
[[nodiscard]] std::string reason_record_too_short(std::int64_t sector);
[[nodiscard]] std::string reason_too_many_entries(std::int64_t limit);
[[nodiscard]] std::string reason_folder_loop(std::int64_t sector);
[[nodiscard]] std::string reason_too_deep(int limit);
[[nodiscard]] std::string reason_folder_past_end(std::int64_t sector);
[[nodiscard]] std::string reason_no_index();
[[nodiscard]] std::string reason_file_not_plain(std::string_view name);
[[nodiscard]] std::string reason_file_past_end(std::string_view name, std::int64_t sector);
