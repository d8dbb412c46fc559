// A cue sheet copied for a new data file: the FILE line that names the data track's file names
// the new one, the other FILE lines name their files as the new sheet reaches them, and every
// other byte of the sheet stays as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Copies `sheet` into `result` with the name of the first FILE line that names `old_name`
// replaced by `new_name`: in double quotes when the old one was quoted or the new one holds a
// space or tab, else bare. False when no FILE line names `old_name`.
[[nodiscard]] bool rename_cue_data_file(std::string_view sheet, std::string_view old_name,
                                        std::string_view new_name, std::string& result);

// rename_cue_data_file, and the name of every other FILE line replaced by `other_name(name)`,
// in quotes in the same way.
[[nodiscard]] bool rewrite_cue_file_names(
    std::string_view sheet, std::string_view old_name, std::string_view new_name,
    const std::function<std::string(std::string_view)>& other_name, std::string& result);

// The sheet's tracks besides its data track `data_track` (their TRACK lines), e.g. audio tracks.
[[nodiscard]] int count_other_cue_tracks(std::string_view sheet, std::int32_t data_track);

// Copies `sheet` into `result` with every INDEX time of the tracks that follow track
// `data_track` in the same FILE moved `frames` (75 a second) later, written as mm:ss:ff; every
// other byte stays as it was. Pregaps given by PREGAP keep their length, and an INDEX 00 moves
// with its track.
void shift_cue_indexes(std::string_view sheet, std::int32_t data_track, std::int64_t frames,
                       std::string& result);
