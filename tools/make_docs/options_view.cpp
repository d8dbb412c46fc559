/*
 * Cuts the option tables' comma- and bar-separated strings into views, copying text only to build
 * the display form.
 */
#include "options_view.h"

namespace {

// The parts point into `text`, so its characters must outlive them; "a," gives {"a"}, but ",a"
// gives {"", "a"}.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    const std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    // Without this stop, npos + 1 wraps to 0, nothing is removed and the loop never ends.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

}  // namespace

std::vector<std::string_view> spellings(const OptionSpec& option) {
  return split(option.names, ',');
}

std::vector<std::string_view> choices(const OptionSpec& option) {
  // Otherwise split would return a plain "DIR" as a single choice.
  if (option.value.find('|') == std::string_view::npos) return {};
  return split(option.value, '|');
}

std::string option_form(const OptionSpec& option) {
  std::string form;
  for (const std::string_view spelling : spellings(option)) {
    form += (form.empty() ? "" : ", ") + std::string(spelling);
  }
  if (!option.value.empty()) form += " " + std::string(option.value);
  return form;
}

std::vector<std::string_view> command_words() {
  std::vector<std::string_view> words;
  for (const CommandSpec& command : COMMANDS) words.push_back(command.name);
  return words;
}
