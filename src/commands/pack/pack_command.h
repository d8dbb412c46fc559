// `pak2bmp pack`: edited pictures back into an archive.
#pragma once

#include "commands/pack/pack_request.h"

// Runs the command as the command line asked (app/cli.cpp); returns the exit status, 2 when
// --image was given with a DISC that is no disc image.
[[nodiscard]] int run_pack(const PackRequest& request);
