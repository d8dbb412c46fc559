// What `pak2bmp pack` was asked to do, as the command line (app/cli.cpp) fills it in.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct PackRequest {
  std::string disc;      // DISC, the original disc folder or disc image
  std::string pictures;  // PICTURES, the folder extract wrote
  std::vector<std::string> later;  // the later folders of edits, in their order
  std::string output;    // NEW_DISC, or empty when only a new image is written
  std::string image;     // NEW_IMAGE (--image), or empty
  std::string report;    // PAGE (--report), or empty
  std::string patch;     // --patch FILE, or empty; only with an image
  bool dry_run = false;
  bool relocate = false;  // a grown file may move in NEW_IMAGE
  bool allow_resize = false;
  bool ignore_unknown = false;  // a .png or .bmp that is no picture's file is only named
  bool reduce_colours = false;
  bool dither = false;
  bool flatten = false;
  std::size_t jobs = 1;
};
