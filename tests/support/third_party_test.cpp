// The third-party libraries as the tool's edges use them, in this build: errors come back as
// values or as exceptions caught right at the call, and zlib's header matches its library.
#include <gtest/gtest.h>
#include <zlib.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(ThirdPartyJson, ParsesWithoutThrowingAndMarksBadTextDiscarded) {
  const auto good = nlohmann::json::parse(R"({"name": "BGCG000", "size": [640, 240]})", nullptr,
                                          /*allow_exceptions=*/false);
  ASSERT_FALSE(good.is_discarded());
  EXPECT_EQ(good.at("name").get<std::string>(), "BGCG000");
  EXPECT_EQ(good.at("size").get<std::vector<int>>(), (std::vector<int>{640, 240}));

  for (const char* bad : {"", "{", R"({"name": })", "[1, 2,]"}) {
    EXPECT_TRUE(nlohmann::json::parse(bad, nullptr, false).is_discarded()) << bad;
  }
}

struct ParseCase {
  std::vector<std::string> args;  // without the program name
  int exit_code;                  // what CLI::App::exit gives for the outcome
  std::string format;
};

// A subcommand with a --format option limited to two names: a good line fills the option, a
// bad one is a CLI::ParseError that the caller turns into an exit code and a message.
TEST(ThirdPartyCli11, ParseErrorsBecomeExitCodesAtTheCall) {
  const std::vector<ParseCase> cases = {
      {{"extract", "--format", "png"}, 0, "png"},
      {{"extract"}, 0, "bmp"},
      {{"extract", "--format", "gif"}, static_cast<int>(CLI::ExitCodes::ValidationError), "bmp"},
      {{"extract", "--bogus"}, static_cast<int>(CLI::ExitCodes::ExtrasError), "bmp"},
  };
  for (const ParseCase& c : cases) {
    CLI::App app{"test"};
    std::string format = "bmp";
    CLI::App* extract = app.add_subcommand("extract");
    extract->add_option("--format", format)->check(CLI::IsMember({"bmp", "png"}));
    std::vector<std::string> reversed(c.args.rbegin(), c.args.rend());  // CLI11's order
    int code = 0;
    std::ostringstream out, err;
    try {
      app.parse(reversed);
    } catch (const CLI::ParseError& e) {
      code = app.exit(e, out, err);
    }
    EXPECT_EQ(code, c.exit_code) << c.args.back();
    EXPECT_EQ(format, c.format) << c.args.back();
    EXPECT_EQ(err.str().empty(), code == 0) << c.args.back();
  }
}

TEST(ThirdPartyZlib, HeaderAndLibraryAreTheSameVersion) {
  EXPECT_STREQ(zlibVersion(), ZLIB_VERSION);
  const std::string text(1000, 'a');
  std::vector<Bytef> packed(compressBound(text.size()));
  uLongf packed_size = packed.size();
  ASSERT_EQ(compress(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(text.data()),
                     text.size()),
            Z_OK);
  std::string unpacked(text.size(), '\0');
  uLongf unpacked_size = unpacked.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &unpacked_size, packed.data(),
                       packed_size),
            Z_OK);
  EXPECT_EQ(unpacked, text);
}

}  // namespace
