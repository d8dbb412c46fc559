// `pak2bmp extract`: every picture of the sources into an output folder, with the manifest and
// the gallery.
#pragma once

#include <string>
#include <vector>

#include "commands/extract/extract_encode.h"
#include "sources/sources.h"

struct ExtractOptions {
  std::vector<std::string> sources;
  std::string output = ".";
  PictureFormat format = PictureFormat::Png;
  bool half_width = false;
  CategorySet only = ALL_CATEGORIES;
  int jobs = 1;
  bool quiet = false;
  bool gallery = true;
  bool force = false;  // overwrite pictures that were edited since an earlier extract wrote them
};

// Runs the command; returns the exit status: 0 when every picture was written, 1 when one was
// skipped or anything failed. Unless `force`, a picture of an earlier extract into the folder
// that was edited since (by its manifest) and that this run would write again makes it stop
// before it writes anything.
[[nodiscard]] int run_extract(const ExtractOptions& options);
