/*
 * Decodes one record and then emits the picture, which passes from the first step to the second
 * through the shared RunState.
 */
#include "walkers/convert_picture.h"

#include "base/messages.h"
#include "codec/decoder.h"
#include "output/emit.h"
#include "output/naming.h"

Outcome convert_picture(RunState& state, const std::uint8_t* record, std::size_t size,
                        std::string_view prefix, std::int32_t number, std::int32_t& skipped) {
  const DecodeError error = decode_image(state, record, size);
  if (error != DecodeError::None) {
    print_skipped(make_output_name(prefix, number), decode_error_text(error));
    ++skipped;
    // An empty outcome means no failure, so a refused record does not end the run.
    return std::nullopt;
  }
  return emit_image(state, prefix, number);
}
