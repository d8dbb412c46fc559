// For the console's control handler: waits for the step of a set's commit under way to end and
// lets no other begin (see windows/file_set.cpp).
#pragma once

void stop_file_set_steps();
