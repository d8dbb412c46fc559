#include "app/help.h"

#include <algorithm>

namespace {

// Where the summaries of the overview begin, and the least column of an option's help.
constexpr std::size_t OVERVIEW_COLUMN = 40;
constexpr std::size_t OPTION_COLUMN = 22;

// `text` from column `column` on, its words wrapped to HELP_WIDTH, each later line indented to
// that column; `line` holds what comes before it on the first line.
void append_wrapped(std::string& out, std::string line, std::size_t column, std::string_view text) {
  line.resize(std::max(line.size(), column), ' ');
  bool first_word = true;
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!first_word && line.size() + 1 + word.size() > HELP_WIDTH) {
      out += line + "\n";
      line.assign(column, ' ');
      first_word = true;
    }
    if (!first_word) line += ' ';
    line += word;
    first_word = false;
  }
  out += line + "\n";
}

// "-o,--output" as the help shows it: "-o, --output".
std::string shown_names(std::string_view names) {
  std::string shown;
  for (const char c : names) {
    shown += c;
    if (c == ',') shown += ' ';
  }
  return shown;
}

std::string option_head(const OptionSpec& option) {
  std::string head = "  " + shown_names(option.names);
  if (!option.value.empty()) head += " " + std::string(option.value);
  return head;
}

// One line of the overview: the form, and what it does beside it or, when the form is too long,
// on the next line.
void append_usage(std::string& out, std::string_view usage, std::string_view summary) {
  std::string line = "  pak2bmp " + std::string(usage);
  if (line.size() + 2 > OVERVIEW_COLUMN) {
    out += line + "\n";
    line.clear();
  }
  append_wrapped(out, line, OVERVIEW_COLUMN, summary);
}

}  // namespace

std::string overview_help() {
  std::string out = std::string(OVERVIEW_TITLE) + "\nusage:\n";
  std::string topics;
  for (const CommandSpec& command : COMMANDS) {
    // Every form of the command, each on its own line, and what it does beside the last.
    for (const std::string_view usage : command.usages.first(command.usages.size() - 1)) {
      out += "  pak2bmp " + std::string(usage) + "\n";
    }
    append_usage(out, command.usages.back(), command.summary);
    topics += (topics.empty() ? "" : "|") + std::string(command.name);
  }
  append_usage(out, "help [" + topics + "]", HELP_SUMMARY);
  for (const UsageLine& line : OTHER_USAGES) append_usage(out, line.usage, line.summary);
  return out + "\n" + std::string(OVERVIEW_SOURCES);
}

std::string command_help(const CommandSpec& command) {
  std::string out;
  for (const std::string_view usage : command.usages) {
    out +=
        (out.empty() ? "usage: " : "       ") + std::string("pak2bmp ") + std::string(usage) + "\n";
  }
  out += "\n" + std::string(command.about) + "\n";
  std::size_t column = OPTION_COLUMN;
  for (const OptionSpec& option : command.options) {
    column = std::max(column, option_head(option).size() + 2);
  }
  for (const OptionSpec& option : command.options) {
    append_wrapped(out, option_head(option), column, option.help);
  }
  return out + "\n" + std::string(CLASSIC_NOTE);
}

const CommandSpec* find_command(std::string_view name) {
  for (const CommandSpec& command : COMMANDS) {
    if (command.name == name) return &command;
  }
  return nullptr;
}
