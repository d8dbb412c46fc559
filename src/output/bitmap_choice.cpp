/*
 * choose_bitmap may halve the picture in place, so it has to run before write_bitmap, which takes
 * the kind it returned.
 */
#include "output/bitmap_choice.h"

#include "output/palette_bmp.h"
#include "output/truecolour.h"

BitmapKind choose_bitmap(RunState& state) {
  if (!takes_truecolour_path(state)) return BitmapKind::Palette;
  expand_and_halve(state);
  return BitmapKind::TrueColour;
}

void write_bitmap(const RunState& state, BitmapKind kind, ByteSink& sink) {
  if (kind == BitmapKind::TrueColour) {
    write_truecolour_bmp(state, sink);
  } else {
    write_palette_bmp(state, sink);
  }
}
