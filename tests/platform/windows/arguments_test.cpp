// The arguments in UTF-8 come from the same split of the command line as the C runtime's argv.
#include "platform/arguments.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ProgramArguments, SplitAsTheRuntimeSplitsThem) {
  // The test's own command line, which CTest gives plain ASCII arguments.
  const std::vector<std::string> arguments = program_arguments(__argc, __argv);
  ASSERT_EQ(arguments.size(), static_cast<std::size_t>(__argc));
  for (int i = 0; i < __argc; ++i) EXPECT_EQ(arguments[i], __argv[i]) << i;
}

}  // namespace
