#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <array>
#include <string>
#include <thread>
#include <vector>

#include "base/exit_status.h"
#include "base/version.h"
#include "commands/extract/extract.h"
#include "commands/list/list.h"
#include "commands/pack/pack_command.h"
#include "platform/text_output.h"
#include "texts/command_texts.h"

namespace {

constexpr std::array<std::string_view, 7> COMMAND_WORDS = {"extract", "list",   "pack",     "help",
                                                           "-h",      "--help", "--version"};

int usage(std::string_view what) {
  write_text(TextStream::Error, usage_error(what));
  return EXIT_USAGE;
}

int print_help(std::string_view topic) {
  if (topic.empty()) {
    write_text(TextStream::Output, HELP_OVERVIEW);
  } else if (topic == "extract") {
    write_text(TextStream::Output, HELP_EXTRACT);
  } else if (topic == "list") {
    write_text(TextStream::Output, HELP_LIST);
  } else if (topic == "pack") {
    write_text(TextStream::Output, HELP_PACK);
  } else {
    return usage(unknown_help_topic(topic));
  }
  return EXIT_COMPLETE;
}

int default_jobs() {
  const unsigned threads = std::thread::hardware_concurrency();
  return threads == 0 ? 1 : static_cast<int>(threads);
}

// What the command line asked for, as CLI11 fills it in.
struct Parsed {
  bool help = false;
  bool version = false;
  bool extract_help = false;
  bool list_help = false;
  std::string format = "png";
  std::string only;
  ExtractOptions extract;
  ListOptions list;
};

}  // namespace

bool is_command_word(std::string_view first) {
  for (const std::string_view word : COMMAND_WORDS) {
    if (first == word) return true;
  }
  return false;
}

int run_command(int argc, char** argv) {
  Parsed p;
  p.extract.jobs = default_jobs();

  CLI::App app{"pak2bmp"};
  app.set_help_flag();  // the help texts are the tool's own
  // One command a run: a later command word is an argument (a topic of help, a SOURCE).
  app.require_subcommand(0, 1);
  app.add_flag("-h,--help", p.help);
  app.add_flag("--version", p.version);

  // Everything after "help" is its topic, even a command's name.
  CLI::App* help = app.add_subcommand("help");
  help->set_help_flag();
  help->prefix_command();

  CLI::App* extract = app.add_subcommand("extract");
  extract->set_help_flag();
  extract->add_flag("-h,--help", p.extract_help);
  extract->add_option("-o,--output", p.extract.output);
  // Any letter case; the value becomes the member's own spelling.
  extract->add_option("--format", p.format)
      ->transform(CLI::IsMember({"png", "bmp"}, CLI::ignore_case));
  extract->add_flag("-x,--half-width", p.extract.half_width);
  extract->add_option("--only", p.only);
  extract->add_option("-j,--jobs", p.extract.jobs)->check(CLI::Range(1, 1024));
  extract->add_flag("-q,--quiet", p.extract.quiet);
  bool no_gallery = false;
  extract->add_flag("--no-gallery", no_gallery);
  extract->add_option("SOURCE", p.extract.sources);

  CLI::App* list = app.add_subcommand("list");
  list->set_help_flag();
  list->add_flag("-h,--help", p.list_help);
  list->add_flag("--json", p.list.json);
  list->add_option("--only", p.only);
  list->add_option("SOURCE", p.list.sources);

  // pack parses its own arguments.
  CLI::App* pack = app.add_subcommand("pack");
  pack->set_help_flag();
  pack->prefix_command();

  // CLI11 reports a command line it can't take by exception; it ends here.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return usage(error.what());
  }

  if (p.version) {
    write_text(TextStream::Output, version_line(TOOL_VERSION));
    return EXIT_COMPLETE;
  }
  if (p.help) return print_help("");
  if (help->parsed()) {
    const std::vector<std::string> topic = help->remaining();
    if (topic.size() > 1) return usage(unknown_help_topic(topic[0] + " " + topic[1]));
    return print_help(topic.empty() ? "" : topic[0]);
  }
  if (pack->parsed()) return run_pack(pack->remaining());

  CategorySet only = ALL_CATEGORIES;
  if (!p.only.empty()) {
    std::string bad;
    if (!parse_categories(p.only, only, bad)) return usage("--only: " + not_a_category(bad));
  }
  if (extract->parsed()) {
    if (p.extract_help) return print_help("extract");
    if (p.extract.sources.empty()) return usage("extract needs a SOURCE");
    p.extract.format = p.format == "bmp" ? PictureFormat::Bmp : PictureFormat::Png;
    p.extract.only = only;
    p.extract.gallery = !no_gallery;
    return run_extract(p.extract);
  }
  if (list->parsed()) {
    if (p.list_help) return print_help("list");
    if (p.list.sources.empty()) return usage("list needs a SOURCE");
    p.list.only = only;
    return run_list(p.list);
  }
  return print_help("");
}
