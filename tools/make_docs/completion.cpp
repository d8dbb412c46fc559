#include "completion.h"

#include <span>
#include <string_view>
#include <vector>

#include "options_view.h"

namespace {

// What the word after an option is completed with.
enum class ValueKind { None, Folders, Files, Words, Nothing };

ValueKind value_kind(const OptionSpec& option) {
  if (option.value.empty()) return ValueKind::None;
  if (!choices(option).empty()) return ValueKind::Words;
  switch (option.id) {
    case OptionId::Output:
      return ValueKind::Folders;
    case OptionId::Jobs:  // a number
    case OptionId::Only:  // a list of archive names
      return ValueKind::Nothing;
    default:
      return ValueKind::Files;  // a value of any other option names a file
  }
}

// Whether the script can hold `word` unquoted, in a case pattern and in compgen -W alike.
bool plain(std::string_view word) {
  if (word.empty()) return false;
  for (const char c : word) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::string joined(const std::vector<std::string_view>& words, std::string_view separator) {
  std::string out;
  for (const std::string_view word : words) {
    out += (out.empty() ? "" : std::string(separator)) + std::string(word);
  }
  return out;
}

// The spellings of every option of `options`, for compgen -W.
std::string option_words(std::span<const OptionSpec> options) {
  std::vector<std::string_view> words;
  for (const OptionSpec& option : options) {
    for (const std::string_view spelling : spellings(option)) words.push_back(spelling);
  }
  return joined(words, " ");
}

// The `case "$prev"` arms of one command: what follows each option that takes a value.
std::string value_arms(std::span<const OptionSpec> options) {
  std::string out;
  for (const OptionSpec& option : options) {
    const std::string pattern = joined(spellings(option), "|");
    switch (value_kind(option)) {
      case ValueKind::None:
        break;
      case ValueKind::Folders:
        out += "        " + pattern + ") _pak2bmp_folders \"$cur\"; return ;;\n";
        break;
      case ValueKind::Files:
        out += "        " + pattern + ") _pak2bmp_files \"$cur\"; return ;;\n";
        break;
      case ValueKind::Words:
        out += "        " + pattern + ") _pak2bmp_words \"" + joined(choices(option), " ") +
               "\" \"$cur\"; return ;;\n";
        break;
      case ValueKind::Nothing:
        out += "        " + pattern + ") return ;;\n";
        break;
    }
  }
  return out;
}

constexpr std::string_view HEAD =
    R"(# bash completion for pak2bmp, made by tools/make_docs from the tables of the tool's commands
# and options (src/app/options.h). Do not edit: edit those.

_pak2bmp_words() { mapfile -t COMPREPLY < <(compgen -W "$1" -- "$2"); }
_pak2bmp_files() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
}
_pak2bmp_folders() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -d -- "$1")
}

_pak2bmp() {
  COMPREPLY=()
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # bash parts "--format=png" at the "=": complete the value after it as after "--format png".
  if [[ $cur == "=" ]]; then
    cur=
  elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  if ((COMP_CWORD == 1)); then
    if [[ $cur == -* ]]; then
      _pak2bmp_words "@TOP_OPTIONS@" "$cur"
    else
      # a command, or the archive of the classic form
      _pak2bmp_files "$cur"
      mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -W "@COMMANDS@ help" -- "$cur")
    fi
    return
  fi
  case ${COMP_WORDS[1]} in
)";

constexpr std::string_view TAIL = R"(    help)
      ((COMP_CWORD == 2)) && _pak2bmp_words "@COMMANDS@" "$cur"
      ;;
    *) ;;  # --version, or the mode of the classic form: ARCHIVE [x]
  esac
}
complete -F _pak2bmp pak2bmp
)";

std::string replaced(std::string_view text, std::string_view name, const std::string& value) {
  std::string out(text);
  for (std::size_t at = out.find(name); at != std::string::npos; at = out.find(name, at)) {
    out.replace(at, name.size(), value);
    at += value.size();
  }
  return out;
}

}  // namespace

std::string_view word_not_plain() {
  std::vector<std::string_view> words = command_words();
  const auto add = [&](std::span<const OptionSpec> options) {
    for (const OptionSpec& option : options) {
      for (const std::string_view spelling : spellings(option)) words.push_back(spelling);
      for (const std::string_view choice : choices(option)) words.push_back(choice);
    }
  };
  add(TOP_OPTIONS);
  add(std::span(&HELP_OPTION, 1));
  for (const CommandSpec& command : COMMANDS) add(command.options);
  for (const std::string_view word : words) {
    if (!plain(word)) return word;
  }
  return {};
}

std::string bash_completion() {
  const std::string commands = joined(command_words(), " ");
  std::string out =
      replaced(replaced(HEAD, "@COMMANDS@", commands), "@TOP_OPTIONS@", option_words(TOP_OPTIONS));
  for (const CommandSpec& command : COMMANDS) {
    out += "    " + std::string(command.name) + ")\n";
    out += "      case $prev in\n" + value_arms(command.options) + "      esac\n";
    out += "      if [[ $cur == -* ]]; then\n";
    out += "        _pak2bmp_words \"" + option_words(std::span(&HELP_OPTION, 1)) + " " +
           option_words(command.options) + "\" \"$cur\"\n";
    out += "      else\n        _pak2bmp_files \"$cur\"\n      fi\n      ;;\n";
  }
  return out + replaced(TAIL, "@COMMANDS@", commands);
}
