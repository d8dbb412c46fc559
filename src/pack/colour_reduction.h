// Bringing an edited picture of more than 256 colours down to one palette, around the original:
// a pixel whose colour is the original's at its position keeps its index, and the entries those
// pixels use keep their stored words (bit 15 included). The other pixels' colours are quantized
// into the entries left free: median cut over their 5-bit colours, weighted by how many pixels
// use each, then k-means refined with the kept entries as fixed centres, in 5-bit RGB. Each of
// those pixels takes its nearest entry (or, with dithering, the nearest to its colour plus the
// error spread to it from the new pixels before it, Floyd-Steinberg).
#pragma once

#include <cstddef>

#include "codec/encoder.h"  // Picture
#include "pack/palette_mapping.h"

struct ReduceOptions {
  bool dither = false;  // spread each new pixel's error over the new pixels after it
};

struct ReducedPicture {
  Picture picture;                 // the palette and indices to encode
  std::size_t colours_before = 0;  // the edit's colours at 5 bits a channel
  std::size_t colours_after = 0;   // the colours the result shows
  // The mean, over the pixels the edit changed, of the distance between the edit's colour and
  // the one shown, in 5-bit steps (0 when the edit changed none).
  double mean_error = 0;
};

// A pixel of `edited` is untouched when it lies inside `original` and has the colour that
// `original` shows there. Works for any number of colours; the result never uses more than 256
// entries and never changes an untouched pixel.
[[nodiscard]] ReducedPicture reduce_colours(const Picture& original, const EditedColours& edited,
                                            const ReduceOptions& options);
