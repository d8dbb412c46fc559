#include "driver/run.h"

#include "driver/messages.h"

// Placeholder until the command line lands: a run that does nothing.
int run(int, char**) {
  print_completed(0);
  return 0;
}
