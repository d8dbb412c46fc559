#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <array>
#include <string>
#include <thread>
#include <vector>

#include "app/help.h"
#include "app/options.h"
#include "base/exit_status.h"
#include "base/version.h"
#include "commands/extract/extract.h"
#include "commands/list/list.h"
#include "commands/pack/pack_command.h"
#include "commands/pack/pack_request.h"
#include "commands/pack/page_name.h"
#include "commands/status/status.h"
#include "platform/text_output.h"
#include "texts/command_texts.h"
#include "texts/page_texts.h"

namespace {

constexpr std::array<std::string_view, 8> COMMAND_WORDS = {
    "extract", "list", "pack", "status", "help", "-h", "--help", "--version"};

// A usage error of `command`, whose hint points at its own help; of no command (an empty one),
// at the overview.
int usage(std::string_view command, std::string_view what) {
  write_text(TextStream::Error, usage_error(command, what));
  return EXIT_USAGE;
}

// CLI11 refuses a command line by an exception that carries an exit code of its own (105 for a
// value out of range, 106 for an unexpected argument, ...); every one of them is a usage error
// of this tool, of the command that was being parsed if there was one. Its help and version
// flags, the only ones that end with CLI11's "success", are not used: those texts are the
// tool's own.
int refused(std::string_view command, const CLI::ParseError& error) {
  return usage(command, error.what());
}

int print_help(std::string_view topic) {
  if (topic.empty()) {
    write_text(TextStream::Output, overview_help());
    return EXIT_COMPLETE;
  }
  const CommandSpec* command = find_command(topic);
  if (command == nullptr) return usage("", unknown_help_topic(topic));
  write_text(TextStream::Output, command_help(*command));
  return EXIT_COMPLETE;
}

int default_jobs() {
  const unsigned threads = std::thread::hardware_concurrency();
  return threads == 0 ? 1 : static_cast<int>(threads);
}

// What one command's options were given, one member for each OptionId, as CLI11 fills it in.
struct Values {
  bool help = false;
  bool version = false;
  std::string output;
  std::string image;
  std::string patch;
  std::string format = "png";
  bool half_width = false;
  std::string only;
  int jobs = default_jobs();
  bool quiet = false;
  bool no_gallery = false;
  bool json = false;
  bool dry_run = false;
  bool relocate = false;
  bool allow_resize = false;
  bool ignore_unknown = false;
  bool reduce_colours = false;
  bool dither = false;
  bool flatten = false;
  bool force = false;
  std::string report;
  std::vector<std::string> operands;
};

// Gives CLI11 one option of a table, bound to its member of `values`.
void define(CLI::App& app, const OptionSpec& option, Values& values) {
  const std::string names(option.names);
  switch (option.id) {
    case OptionId::Help:
      app.add_flag(names, values.help);
      return;
    case OptionId::Version:
      app.add_flag(names, values.version);
      return;
    case OptionId::Output:
      app.add_option(names, values.output);
      return;
    case OptionId::Image:
      app.add_option(names, values.image);
      return;
    case OptionId::Patch:
      app.add_option(names, values.patch);
      return;
    case OptionId::Format:
      // Any letter case; the value becomes the member's own spelling.
      app.add_option(names, values.format)
          ->transform(CLI::IsMember({"png", "bmp"}, CLI::ignore_case));
      return;
    case OptionId::HalfWidth:
      app.add_flag(names, values.half_width);
      return;
    case OptionId::Only:
      app.add_option(names, values.only);
      return;
    case OptionId::Jobs:
      app.add_option(names, values.jobs)->check(CLI::Range(1, 1024));
      return;
    case OptionId::Quiet:
      app.add_flag(names, values.quiet);
      return;
    case OptionId::NoGallery:
      app.add_flag(names, values.no_gallery);
      return;
    case OptionId::Json:
      app.add_flag(names, values.json);
      return;
    case OptionId::DryRun:
      app.add_flag(names, values.dry_run);
      return;
    case OptionId::AllowResize:
      app.add_flag(names, values.allow_resize);
      return;
    case OptionId::IgnoreUnknown:
      app.add_flag(names, values.ignore_unknown);
      return;
    case OptionId::Force:
      app.add_flag(names, values.force);
      return;
    case OptionId::Report:
      app.add_option(names, values.report);
      return;
    case OptionId::ReduceColours:
      app.add_flag(names, values.reduce_colours);
      return;
    case OptionId::Dither:
      app.add_flag(names, values.dither);
      return;
    case OptionId::Flatten:
      app.add_flag(names, values.flatten);
      return;
    case OptionId::Relocate:
      app.add_flag(names, values.relocate);
      return;
  }
}

// A command's subcommand: the help flag, its table's options and its operands.
CLI::App* define_command(CLI::App& app, const CommandSpec& command, Values& values) {
  CLI::App* sub = app.add_subcommand(std::string(command.name));
  sub->set_help_flag();  // the help texts are the tool's own
  define(*sub, HELP_OPTION, values);
  for (const OptionSpec& option : command.options) define(*sub, option, values);
  sub->add_option(std::string(command.operands), values.operands);
  return sub;
}

// The archives of --only; false after the usage error of `command` is told.
bool only_categories(std::string_view command, const Values& values, CategorySet& only) {
  only = ALL_CATEGORIES;
  if (values.only.empty()) return true;
  std::string bad;
  if (parse_categories(values.only, only, bad)) return true;
  (void)usage(command, "--only: " + not_a_category(bad));
  return false;
}

int extract_command(const Values& values) {
  CategorySet only;
  if (!only_categories("extract", values, only)) return EXIT_USAGE;
  if (values.help) return print_help("extract");
  if (values.operands.empty()) return usage("extract", "extract needs a SOURCE");
  ExtractOptions options;
  options.sources = values.operands;
  options.output = values.output;
  options.format = values.format == "bmp" ? PictureFormat::Bmp : PictureFormat::Png;
  options.half_width = values.half_width;
  options.only = only;
  options.jobs = values.jobs;
  options.quiet = values.quiet;
  options.gallery = !values.no_gallery;
  options.force = values.force;
  return run_extract(options);
}

int list_command(const Values& values) {
  CategorySet only;
  if (!only_categories("list", values, only)) return EXIT_USAGE;
  if (values.help) return print_help("list");
  if (values.operands.empty()) return usage("list", "list needs a SOURCE");
  ListOptions options;
  options.sources = values.operands;
  options.only = only;
  options.json = values.json;
  return run_list(options);
}

int pack_command(const Values& values) {
  if (values.help) return print_help("pack");
  if (values.operands.size() < 2) return usage("pack", "pack needs DISC and PICTURES");
  if (values.output.empty() && values.image.empty()) {
    return usage("pack", "pack needs -o NEW_DISC or --image NEW_IMAGE");
  }
  if (values.dither && !values.reduce_colours) {
    return usage("pack", "--dither needs --reduce-colours");
  }
  if (!values.patch.empty() && values.image.empty()) {
    return usage("pack", "--patch FILE needs --image NEW_IMAGE");
  }
  if (!values.report.empty() && !is_page_name(values.report)) {
    return usage("pack", report_not_a_page(values.report));
  }
  PackRequest request;
  request.disc = values.operands[0];
  request.pictures = values.operands[1];
  request.later.assign(values.operands.begin() + 2, values.operands.end());
  request.output = values.output;
  request.image = values.image;
  request.report = values.report;
  request.patch = values.patch;
  request.dry_run = values.dry_run;
  request.relocate = values.relocate;
  request.allow_resize = values.allow_resize;
  request.ignore_unknown = values.ignore_unknown;
  request.reduce_colours = values.reduce_colours;
  request.dither = values.dither;
  request.flatten = values.flatten;
  request.jobs = static_cast<std::size_t>(values.jobs);
  return run_pack(request);
}

int status_command(const Values& values) {
  if (values.help) return print_help("status");
  if (values.operands.empty()) return usage("status", "status needs PICTURES");
  StatusOptions options;
  options.pictures = values.operands;
  options.json = values.json;
  return run_status(options);
}

}  // namespace

bool is_command_word(std::string_view first) {
  for (const std::string_view word : COMMAND_WORDS) {
    if (first == word) return true;
  }
  return false;
}

int run_command(int argc, char** argv) {
  Values top;
  CLI::App app{"pak2bmp"};
  app.set_help_flag();  // the help texts are the tool's own
  // One command a run: a later command word is an argument (a topic of help, a SOURCE).
  app.require_subcommand(0, 1);
  for (const OptionSpec& option : TOP_OPTIONS) define(app, option, top);

  // Everything after "help" is its topic, even a command's name.
  CLI::App* help = app.add_subcommand("help");
  help->set_help_flag();
  help->prefix_command();

  std::array<Values, COMMANDS.size()> values;
  std::array<CLI::App*, COMMANDS.size()> commands{};
  for (std::size_t i = 0; i < COMMANDS.size(); ++i) {
    // extract writes into the current folder unless told otherwise
    if (COMMANDS[i].name == "extract") values[i].output = ".";
    commands[i] = define_command(app, COMMANDS[i], values[i]);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 counts a command as parsed as soon as its word is taken, before its arguments.
    std::string_view command;
    for (std::size_t i = 0; i < COMMANDS.size() && command.empty(); ++i) {
      if (commands[i]->parsed()) command = COMMANDS[i].name;
    }
    return refused(command, error);
  }

  if (top.version) {
    write_text(TextStream::Output, version_line(TOOL_VERSION));
    return EXIT_COMPLETE;
  }
  if (top.help) return print_help("");
  if (help->parsed()) {
    const std::vector<std::string> topic = help->remaining();
    if (topic.size() > 1) return usage("", unknown_help_topic(topic[0] + " " + topic[1]));
    return print_help(topic.empty() ? "" : topic[0]);
  }
  for (std::size_t i = 0; i < COMMANDS.size(); ++i) {
    if (!commands[i]->parsed()) continue;
    const std::string_view name = COMMANDS[i].name;
    if (name == "extract") return extract_command(values[i]);
    if (name == "list") return list_command(values[i]);
    if (name == "pack") return pack_command(values[i]);
    if (name == "status") return status_command(values[i]);
  }
  return print_help("");
}
