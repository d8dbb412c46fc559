/*
 * Adapts the decoder and the bitmap writer to the callbacks of a walk, with a ClassicConversion
 * carried through the untyped context pointer. Each picture passes through the same buffers of the
 * run state, so decoding and writing must finish before the next one starts.
 */
#include "commands/classic/classic_consumer.h"

#include "codec/decoder.h"
#include "commands/classic/messages.h"
#include "output/emit.h"
#include "output/naming.h"
#include "texts/error_texts.h"

namespace {

void unit_begins(void* /*context*/, std::int32_t countdown) { print_countdown(countdown); }

// A record that the decoder refuses gives no file: one line, "<file name>: skipped (<reason>)".
// A failure to write ends the run.
WalkStep convert_picture(void* context, const FoundPicture& picture) {
  auto& conversion = *static_cast<ClassicConversion*>(context);
  RunState& state = *conversion.state;
  if (const Result<void> decoded = decode_picture(state, picture.record, picture.size); !decoded) {
    print_skipped(make_output_name(picture.prefix, picture.number),
                  skip_reason(decoded.error().code));
    ++conversion.skipped;
    return WalkStep::Continue;
  }
  Result<void> written = write_bitmap_file(state, picture.prefix, picture.number);
  if (written) return WalkStep::Continue;
  // WalkStep can't carry an error, so it is left in the conversion, which the caller of the walk
  // dereferences after a Stop.
  conversion.failure = std::move(written.error());
  return WalkStep::Stop;
}

void unit_skipped(void* context, const SkippedUnit& unit) {
  print_skipped(unit.label, skip_reason(unit.reason));
  ++static_cast<ClassicConversion*>(context)->skipped;
}

}  // namespace

// Keeps the address of `conversion`, which must outlive the walk.
WalkConsumer classic_consumer(ClassicConversion& conversion) {
  return WalkConsumer{&conversion, unit_begins, convert_picture, unit_skipped};
}
