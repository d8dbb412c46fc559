// Why a patched disc image can't be written: one English sentence each, without a final full
// stop, for a message such as "pak2bmp: can't write the new image: <reason>". The texts
// themselves are in write_reasons.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "disc/iso9660.h"

[[nodiscard]] std::string reason_file_outgrew_extent(std::string_view name, std::int64_t sectors);
[[nodiscard]] std::string reason_not_an_image_file();
[[nodiscard]] std::string reason_file_replaced_twice(std::string_view name);
[[nodiscard]] std::string reason_record_cannot_take_size(std::string_view name);
// `other` is a file's or a folder's path (a file of the archives' folder by its bare name).
[[nodiscard]] std::string reason_shares_sectors(std::string_view name, ExtentKind kind,
                                                std::string_view other, std::int64_t first,
                                                std::int64_t last);
[[nodiscard]] std::string reason_volume_unlisted(std::string_view why);
[[nodiscard]] std::string reason_would_overwrite_source(std::string_view path);
[[nodiscard]] std::string reason_same_new_paths();
[[nodiscard]] std::string reason_source_unreadable(std::string_view path, std::string_view why);
[[nodiscard]] std::string reason_source_read_failed(std::string_view path);
[[nodiscard]] std::string reason_source_changed(std::string_view path);
[[nodiscard]] std::string reason_cannot_create(std::string_view path);
[[nodiscard]] std::string reason_cannot_write(std::string_view path);
[[nodiscard]] std::string reason_cue_names_no_data_file(std::string_view name);
