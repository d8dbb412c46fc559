#include "man_page.h"

#include <cctype>

#include "base/exit_status.h"
#include "manifest/manifest_file.h"
#include "options_view.h"
#include "roff.h"

namespace {

// What the page says beyond the tables: the exit statuses, the files, the examples. The help
// texts have no room for these; README.md says the same at length.
constexpr std::string_view EXIT_INTRO =
    "The commands and the classic form end with the same statuses; the classic form tells a "
    "usage error with its usage text and status 1.";
constexpr std::string_view EXIT_COMPLETE_TEXT = "Everything asked for was done.";
constexpr std::string_view EXIT_FAILED_TEXT =
    "A picture was skipped, or anything failed: an archive or disc image that can't be read, a "
    "picture that can't be packed, a file that can't be written, running out of memory. Each "
    "is one line on standard error, and no file is left half written.";
constexpr std::string_view EXIT_USAGE_TEXT =
    "The command line can't be taken (an unknown option, a missing operand); one line on "
    "standard error says why, with a hint to pak2bmp help.";
constexpr std::string_view EXIT_SIGNAL_TEXT =
    "Interrupted by the signal N (130 for Ctrl+C): the files being written are removed, and "
    "the new disc of pack holds what it held before.";

constexpr std::string_view MANIFEST_TEXT =
    "Written by extract beside the pictures: the version, the sources and the options, and "
    "for each picture the file written, where its record lies in the archive (its unit, byte "
    "offset, length and CRC-32), its width, height and status. pack reads it to know which file "
    "holds which picture; list --json prints the same without writing anything.";
constexpr std::string_view GALLERY_TEXT =
    "Written by extract (unless --no-gallery): one static page of every picture, captioned "
    "with its name, size and unit; it fetches nothing.";
constexpr std::string_view README_TEXT =
    "Under the installation prefix (/usr for the Debian package; beside pak2bmp.exe as "
    "README.txt on Windows): everything this page says at length, with every message and what "
    "to do about it.";

// The translation workflow: each step's text, then the command lines it runs (none for a step
// done in an image editor).
struct Step {
  std::string_view text;
  std::string_view commands;  // one command line a line
};
constexpr Step EXAMPLE_STEPS[] = {
    {"See what the disc holds (disc is a folder with 1ST.BIN and the archives, as copied off "
     "the disc):",
     "pak2bmp list disc\n"},
    {"Take every picture off it once, as PNG into pictures/BGCG/, pictures/TELOPCG/ and so on, "
     "with pictures/manifest.json and the gallery pictures/index.html:",
     "pak2bmp extract -o pictures disc\n"},
    {"Edit the pictures in place in any image editor (pictures/TELOPCG/TELOP000.png, "
     "pictures/SSCG/Title.png, ...): keep each picture's width and height and at most 256 "
     "colours, fully opaque, and save it under its name as PNG or BMP. A picture left alone, or "
     "deleted, stays as it was.",
     ""},
    {"Check the edits without writing anything, then write the new disc: newdisc receives "
     "1ST.BIN and every archive, rebuilt where a picture changed. Always pack from the original "
     "disc, never from a packed one:",
     "pak2bmp pack --dry-run disc pictures -o newdisc\n"
     "pak2bmp pack disc pictures -o newdisc\n"
     "pak2bmp list newdisc\n"},
    {"Iterate: edit more pictures of the same folder and pack again from the original disc. The "
     "files of newdisc are replaced as one set; after a failed run it holds what it held "
     "before.",
     "pak2bmp pack disc pictures -o newdisc\n"},
    {"A disc image serves as well as a disc folder, for each of these commands, and is read in "
     "place. With --image, pack writes a copy of the whole image with the rebuilt files in "
     "place and, for a cue sheet, a new one beside it (game-new.cue) that names the new image:",
     "pak2bmp pack game.cue pictures --image game-new.bin\n"},
};

// `text` as paragraphs of filled text: a blank line parts two.
std::string paragraphs(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find("\n\n");
    const std::string line = roff_text(text.substr(0, end));
    if (!line.empty()) out += (out.empty() ? "" : ".PP\n") + line + "\n";
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
  return out;
}

std::string synopsis(std::string_view form) {
  return ".SY pak2bmp\n" + roff_form(form) + "\n.YS\n";
}

std::string tagged(const std::string& tag, std::string_view text) {
  return ".TP\n" + tag + "\n" + roff_text(text) + "\n";
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The overview's form of help: "help [extract|list|pack]".
std::string help_form() {
  std::string topics;
  for (const std::string_view word : command_words()) {
    topics += (topics.empty() ? "" : "|") + std::string(word);
  }
  return "help [" + topics + "]";
}

// "pak2bmp converts the game's ... into pictures.\n": what NAME says after "pak2bmp \-".
std::string what_it_does() {
  std::string_view title = OVERVIEW_TITLE;
  if (title.starts_with("pak2bmp ")) title.remove_prefix(8);
  while (!title.empty() && (title.back() == '\n' || title.back() == '.')) title.remove_suffix(1);
  return roff_text(title);
}

std::string command_section(const CommandSpec& command) {
  std::string out = ".SH \"PAK2BMP " + upper(command.name) + "\"\n";
  for (const std::string_view usage : command.usages) out += synopsis(usage);
  out += ".PP\n" + paragraphs(command.about);
  for (const OptionSpec& option : command.options) {
    out += tagged(roff_form(option_form(option)), option.help);
  }
  return out + tagged(roff_form(option_form(HELP_OPTION)), HELP_OPTION.help);
}

std::string examples() {
  std::string out = ".SH EXAMPLES\n";
  bool first = true;
  for (const Step& step : EXAMPLE_STEPS) {
    out += (first ? "" : ".PP\n") + roff_text(step.text) + "\n";
    first = false;
    if (step.commands.empty()) continue;
    out += ".PP\n.RS 4\n.nf\n";
    std::string_view lines = step.commands;
    while (!lines.empty()) {
      const std::size_t end = lines.find('\n');
      out += roff_text(lines.substr(0, end)) + "\n";
      lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
    out += ".fi\n.RE\n";
  }
  return out;
}

}  // namespace

std::string man_page(std::string_view version) {
  std::string out =
      ".\\\" The manual page of pak2bmp, made by tools/make_docs from the tables of the tool's\n"
      ".\\\" commands and options (src/app/options.h). Do not edit: edit those.\n";
  out += ".TH PAK2BMP 1 \"\" \"pak2bmp " + roff_text(version) + "\" \"User Commands\"\n";
  // Left-aligned and unhyphenated: the page is full of names and paths to be typed as shown.
  // The man macros hyphenate each paragraph anew as the register HY says, so it is set as well.
  out += ".ad l\n.nh\n.nr HY 0\n";
  out += ".SH NAME\npak2bmp \\- " + what_it_does() + "\n";

  out += ".SH SYNOPSIS\n";
  for (const CommandSpec& command : COMMANDS) {
    for (const std::string_view usage : command.usages) out += synopsis(usage);
  }
  out += synopsis(help_form());
  for (const UsageLine& line : OTHER_USAGES) out += synopsis(line.usage);

  out += ".SH DESCRIPTION\n" + paragraphs(OVERVIEW_TITLE) + ".PP\n" + paragraphs(OVERVIEW_SOURCES);
  for (const CommandSpec& command : COMMANDS) {
    // Every form of the command as a tag of its own (.TQ), what it does under them.
    std::string tags;
    for (const std::string_view usage : command.usages) {
      tags += (tags.empty() ? "" : "\n.TQ\n") + ("\\fBpak2bmp\\fR " + roff_form(usage));
    }
    out += tagged(tags, command.summary);
  }
  out += tagged("\\fBpak2bmp\\fR " + roff_form(help_form()), HELP_SUMMARY);
  for (const UsageLine& line : OTHER_USAGES) {
    out += tagged("\\fBpak2bmp\\fR " + roff_form(line.usage), line.summary);
  }

  for (const CommandSpec& command : COMMANDS) out += command_section(command);

  out += ".SH \"EXIT STATUS\"\n" + roff_text(EXIT_INTRO) + "\n";
  out += tagged("\\fB" + std::to_string(EXIT_COMPLETE) + "\\fR", EXIT_COMPLETE_TEXT);
  out += tagged("\\fB" + std::to_string(EXIT_FAILED) + "\\fR", EXIT_FAILED_TEXT);
  out += tagged("\\fB" + std::to_string(EXIT_USAGE) + "\\fR", EXIT_USAGE_TEXT);
  out += tagged("\\fB128 + \\fIN\\fR", EXIT_SIGNAL_TEXT);

  out += ".SH FILES\n";
  out += tagged("\\fIDIR\\fR/" + roff_text(MANIFEST_FILE_NAME), MANIFEST_TEXT);
  out += tagged("\\fIDIR\\fR/index.html", GALLERY_TEXT);
  out += tagged("share/doc/pak2bmp/README.md", README_TEXT);

  return out + examples();
}
