#include "driver/pack_command.h"

#include "base/command_texts.h"
#include "platform/text_output.h"

int run_pack(const std::vector<std::string>& /*arguments*/) {
  write_text(TextStream::Error, PACK_NOT_BUILT);
  return 1;
}
