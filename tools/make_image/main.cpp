// make_image: turns an ISO file (2,048-byte sectors) into a disc image of raw 2,352-byte
// sectors with sync, header, EDC and parity, as a disc reader would dump it, and writes a cue
// sheet for it. For the tests of the disc-image reader.
//
//   make_image [--mode 1|2|cooked] [--audio N] [--cue CUE] [--unquoted] ISO BIN
//
//   --mode 1       Mode 1 sectors (the default); 2: Mode 2 Form 1; cooked: the ISO's sectors
//                  as they are (the cue then says MODE1/2048)
//   --audio N      N audio tracks of one second after the data track, each behind a two-second
//                  gap, in the same BIN
//   --cue CUE      writes a cue sheet naming BIN by its file name (in double quotes, so that
//                  it may hold spaces; --unquoted writes it bare)
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "disc/raw_sector.h"

namespace {

constexpr std::int64_t FRAMES_PER_SECOND = 75;
constexpr std::int64_t AUDIO_GAP = 2 * FRAMES_PER_SECOND;
constexpr std::int64_t AUDIO_LENGTH = FRAMES_PER_SECOND;

struct Options {
  std::string mode = "1";
  int audio_tracks = 0;
  std::string cue;
  bool unquoted = false;
  std::string iso;
  std::string bin;
};

[[noreturn]] void usage() {
  std::cerr
      << "usage: make_image [--mode 1|2|cooked] [--audio N] [--cue CUE] [--unquoted] ISO BIN\n";
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--mode" && has_value) {
      options.mode = argv[++i];
    } else if (arg == "--audio" && has_value) {
      options.audio_tracks = std::atoi(argv[++i]);
    } else if (arg == "--cue" && has_value) {
      options.cue = argv[++i];
    } else if (arg == "--unquoted") {
      options.unquoted = true;
    } else if (arg.starts_with("--")) {
      usage();
    } else {
      positional.emplace_back(arg);
    }
  }
  if (positional.size() != 2 || options.audio_tracks < 0 || options.audio_tracks > 98 ||
      (options.mode != "1" && options.mode != "2" && options.mode != "cooked")) {
    usage();
  }
  options.iso = positional[0];
  options.bin = positional[1];
  return options;
}

std::string msf(std::int64_t frames) {
  char text[64];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld",
                static_cast<long long>(frames / (60 * FRAMES_PER_SECOND)),
                static_cast<long long>(frames / FRAMES_PER_SECOND % 60),
                static_cast<long long>(frames % FRAMES_PER_SECOND));
  return text;
}

// A quiet tone, so that the audio frames hold something other than zeros.
void audio_frame(std::array<std::uint8_t, RAW_SECTOR_SIZE>& frame, std::int64_t number) {
  for (std::size_t i = 0; i < RAW_SECTOR_SIZE / 4; ++i) {
    const double t = static_cast<double>(number * 588 + static_cast<std::int64_t>(i)) / 44100.0;
    const auto sample = static_cast<std::int16_t>(1000.0 * std::sin(2 * 3.14159265 * 440 * t));
    for (std::size_t channel = 0; channel < 2; ++channel) {
      frame[4 * i + 2 * channel] = static_cast<std::uint8_t>(sample & 0xFF);
      frame[4 * i + 2 * channel + 1] = static_cast<std::uint8_t>((sample >> 8) & 0xFF);
    }
  }
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  std::ifstream iso(options.iso, std::ios::binary);
  std::ofstream bin(options.bin, std::ios::binary);
  if (!iso || !bin) {
    std::cerr << "make_image: can't open " << (!iso ? options.iso : options.bin) << "\n";
    return 1;
  }

  std::int64_t sectors = 0;
  std::array<std::uint8_t, SECTOR_SIZE> data{};
  std::array<std::uint8_t, RAW_SECTOR_SIZE> raw{};
  while (iso) {
    data.fill(0);
    iso.read(reinterpret_cast<char*>(data.data()), data.size());
    if (iso.gcount() == 0) break;  // a short last sector is padded with zeros
    if (options.mode == "cooked") {
      bin.write(reinterpret_cast<const char*>(data.data()), data.size());
    } else {
      raw.fill(0);
      const RawSector sector(raw);
      if (options.mode == "1") {
        write_sector_header(sector, sectors, 1);
        std::copy(data.begin(), data.end(), raw.begin() + MODE1_USER_DATA);
        seal_mode1_sector(sector);
      } else {
        write_sector_header(sector, sectors, 2);
        std::copy(data.begin(), data.end(), raw.begin() + MODE2_USER_DATA);
        seal_mode2_form1_sector(sector);
      }
      bin.write(reinterpret_cast<const char*>(raw.data()), raw.size());
    }
    ++sectors;
  }

  // Audio tracks: frames are counted in the file, which the data track's sectors begin; with
  // cooked data sectors the frame count still equals the sector count.
  std::string audio_cue;
  std::int64_t frame = sectors;
  for (int track = 0; track < options.audio_tracks; ++track) {
    char header[64];
    std::snprintf(header, sizeof header, "  TRACK %02d AUDIO\n", track + 2);
    audio_cue += header;
    audio_cue += "    INDEX 00 " + msf(frame) + "\n";
    audio_cue += "    INDEX 01 " + msf(frame + AUDIO_GAP) + "\n";
    std::array<std::uint8_t, RAW_SECTOR_SIZE> sound{};
    for (std::int64_t i = 0; i < AUDIO_GAP + AUDIO_LENGTH; ++i) {
      sound.fill(0);
      if (i >= AUDIO_GAP) audio_frame(sound, i - AUDIO_GAP);
      bin.write(reinterpret_cast<const char*>(sound.data()), sound.size());
    }
    frame += AUDIO_GAP + AUDIO_LENGTH;
  }
  if (!bin.flush()) {
    std::cerr << "make_image: can't write " << options.bin << "\n";
    return 1;
  }

  if (!options.cue.empty()) {
    std::ofstream cue(options.cue, std::ios::binary);
    const std::string name = base_name(options.bin);
    const char* mode = options.mode == "1"   ? "MODE1/2352"
                       : options.mode == "2" ? "MODE2/2352"
                                             : "MODE1/2048";
    cue << "FILE " << (options.unquoted ? name : "\"" + name + "\"") << " BINARY\n"
        << "  TRACK 01 " << mode << "\n"
        << "    INDEX 01 00:00:00\n"
        << audio_cue;
    if (!cue.flush()) {
      std::cerr << "make_image: can't write " << options.cue << "\n";
      return 1;
    }
  }
  return 0;
}
