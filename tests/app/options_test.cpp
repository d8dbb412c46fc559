// The tables of options against what is made from them and what is written about them.
#include "app/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/help.h"

namespace {

std::string readme() {
  std::ifstream in(std::filesystem::path(PAK2BMP_SOURCE_DIR) / "README.md", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The part of the README that describes a command: from its heading to the next heading of the
// same or a higher level.
struct Section {
  std::string_view command;
  std::string heading;
};
const Section SECTIONS[] = {
    {"extract", "### `pak2bmp extract "},
    {"list", "### `pak2bmp list "},
    {"pack", "## Putting edited pictures back"},
    {"status", "### `pak2bmp status "},
};

std::string section_of(const std::string& text, const std::string& heading) {
  const std::size_t start = text.find("\n" + heading);
  if (start == std::string::npos) return {};
  const std::string level = heading.substr(0, heading.find(' ') + 1);  // "## " or "### "
  std::size_t end = start + 1;
  while (true) {
    end = text.find("\n#", end + 1);
    if (end == std::string::npos) break;
    const std::size_t hashes = text.find_first_not_of('#', end + 1) - (end + 1);
    if (hashes <= level.size() - 1) break;
  }
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::string> spellings(std::string_view names) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= names.size()) {
    const std::size_t comma = names.find(',', start);
    out.emplace_back(names.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

// Whether `section` shows `spelling` as code: "`-o DIR`", "`--json`", "`--only LIST`".
bool shows(const std::string& section, const std::string& spelling) {
  for (const char after : {' ', '`', '='}) {
    if (section.find("`" + spelling + after) != std::string::npos) return true;
  }
  return false;
}

TEST(Readme, NamesEveryOptionOfEveryCommandInItsSection) {
  const std::string text = readme();
  ASSERT_FALSE(text.empty()) << "README.md not found";
  for (const CommandSpec& command : COMMANDS) {
    const Section* found = nullptr;
    for (const Section& s : SECTIONS) {
      if (s.command == command.name) found = &s;
    }
    ASSERT_NE(found, nullptr) << "no README section is known for " << command.name;
    const std::string section = section_of(text, found->heading);
    ASSERT_FALSE(section.empty()) << "README.md has no heading " << found->heading;
    for (const OptionSpec& option : command.options) {
      for (const std::string& spelling : spellings(option.names)) {
        EXPECT_TRUE(shows(section, spelling))
            << "README.md's section on " << command.name << " does not name " << spelling;
      }
    }
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each option's line starts with its names and value, and its help, wrapped at the width, reads
// back whole from one column, the same for every option of the command.
TEST(Help, ListsEveryOptionWithItsWholeHelpInOneColumn) {
  for (const CommandSpec& command : COMMANDS) {
    const std::vector<std::string> lines = lines_of(command_help(command));
    std::size_t column = 0;
    for (const OptionSpec& option : command.options) {
      std::string head = "  ";
      for (const char c : option.names) head += c == ',' ? std::string(", ") : std::string(1, c);
      if (!option.value.empty()) head += " " + std::string(option.value);
      std::size_t i = 0;
      while (i < lines.size() && !lines[i].starts_with(head + " ")) ++i;
      ASSERT_LT(i, lines.size()) << command.name << ": no line for " << option.names;
      const std::size_t start = lines[i].find_first_not_of(' ', head.size());
      if (column == 0) column = start;
      EXPECT_EQ(start, column) << command.name << ": " << option.names;
      std::string help = lines[i].substr(start);
      EXPECT_LE(lines[i].size(), HELP_WIDTH) << lines[i];
      while (i + 1 < lines.size() && lines[i + 1].size() > column &&
             lines[i + 1].find_first_not_of(' ') == column) {
        help += " " + lines[++i].substr(column);
        EXPECT_LE(lines[i].size(), HELP_WIDTH) << lines[i];
      }
      EXPECT_EQ(help, option.help) << command.name << ": " << option.names;
    }
  }
}

// The paragraphs are wrapped by hand, and the overview lists every form of every command, the
// second form of pack (--image) too.
TEST(Help, EveryLineFitsTheWidthAndTheOverviewShowsEveryForm) {
  std::vector<std::string> texts{overview_help()};
  for (const CommandSpec& command : COMMANDS) texts.push_back(command_help(command));
  for (const std::string& text : texts) {
    for (const std::string& line : lines_of(text)) EXPECT_LE(line.size(), HELP_WIDTH) << line;
  }
  // A form's line holds the form alone, or the form and, after two spaces or more, its summary.
  const std::vector<std::string> overview = lines_of(texts.front());
  for (const CommandSpec& command : COMMANDS) {
    for (const std::string_view usage : command.usages) {
      const std::string form = "  pak2bmp " + std::string(usage);
      EXPECT_TRUE(std::any_of(overview.begin(), overview.end(), [&](const std::string& line) {
        return line == form || line.starts_with(form + "  ");
      })) << usage;
    }
  }
}

}  // namespace
