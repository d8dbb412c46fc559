#include "commands/pack/report_page.h"

#include <algorithm>
#include <vector>

#include "base/memory_source.h"
#include "base/sector.h"
#include "codec/decoder.h"
#include "output/byte_sink.h"
#include "output/html.h"
#include "output/png.h"
#include "pack/splice.h"
#include "platform/files.h"
#include "platform/system_error.h"
#include "texts/command_texts.h"
#include "texts/page_texts.h"

namespace {

// The pair of pictures side by side, scrolled sideways rather than wrapped on a narrow window.
constexpr std::string_view STYLE =
    "article { margin: 1.5em 0; }\n"
    "h3 { margin: 0.2em 0; font-size: 1em; }\n"
    "article p { margin: 0.2em 0; font-size: 0.9em; }\n"
    ".pair { display: flex; gap: 1em; overflow-x: auto; }\n"
    ".pair figure { margin: 0; }\n"
    ".summary p { margin: 0.2em 0; }\n";

constexpr std::string_view TIMES = " \xC3\x97 ";     // " × "
constexpr std::string_view DASH = " \xE2\x80\x94 ";  // " — "

// The text of a report line, without its line end.
std::string without_newline(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// A record as the game has it, decoded and written as a PNG.
Result<PageImage> image_of(const ByteSource& archive, const WalkedPicture& picture,
                           const std::string& name, RunState& state) {
  std::vector<std::uint8_t> record;
  if (!read_record(archive, picture, record)) return Error{ErrorCode::RecordNotRead, name};
  if (!decode_picture(state, record.data(), record.size())) {
    return Error{ErrorCode::NotVerified, name};
  }
  std::vector<std::uint8_t> png;
  ByteSink sink = vector_sink(png);
  switch (write_palette_png(state, sink)) {
    case PngWrite::Written:
      break;
    case PngWrite::NoPicture:
      return PageImage{state.width, state.height, {}};
    case PngWrite::Failed:
      return Error{ErrorCode::OutOfMemory, name};
  }
  return PageImage{state.width, state.height, data_uri("image/png", png)};
}

void append_figure(std::string& page, const PageImage& image, std::string_view caption,
                   const std::string& name) {
  page += "<figure>";
  if (!image.uri.empty()) {
    page += "<img src=\"" + image.uri + "\" width=\"" + std::to_string(image.width) +
            "\" height=\"" + std::to_string(image.height) + "\" alt=\"" + escape_html(name) +
            std::string(DASH) + escape_html(caption) + "\">";
  }
  page += "<figcaption>" + escape_html(caption) + std::string(DASH) +
          std::to_string(image.width) + std::string(TIMES) + std::to_string(image.height) +
          "</figcaption></figure>";
}

}  // namespace

std::int64_t sectors_longer(const ArchiveWork& w) {
  return (spliced_size(w.packed.rebuilt.spliced) - w.source.size) /
         static_cast<std::int64_t>(SECTOR_SIZE);
}

Result<PageArchive> page_archive(const ArchiveWork& w, const IndexBlock& new_index,
                                 RunState& state) {
  const SplicedView view = spliced_view(w.source, w.packed.rebuilt.spliced);
  const ByteSource rebuilt = spliced_source(view);
  const WalkedArchive now = walk_source(*w.row, new_index, rebuilt);
  PageArchive archive;
  archive.folder = w.manifest->folder;
  archive.line = without_newline(pack_archive_line(
      file_name_of(w.path), static_cast<std::int64_t>(w.packed.changed.size()),
      sectors_longer(w)));
  for (const ChangedPicture& c : w.packed.changed) {
    PagePicture& picture = archive.pictures.emplace_back();
    picture.name = w.manifest->folder + "/" + w.manifest->pictures[c.picture].stem;
    picture.facts = pack_picture_facts(
        static_cast<std::int64_t>(c.colours), static_cast<std::int64_t>(c.size_before),
        static_cast<std::int64_t>(c.size_after), c.placement.moved, c.placement.grown_sectors,
        static_cast<std::int64_t>(c.reduced_from), c.mean_error);
    if (c.picture >= now.pictures.size() || c.picture >= w.walked.pictures.size()) {
      return Error{ErrorCode::NotVerified, picture.name};
    }
    Result<PageImage> original = image_of(w.source, w.walked.pictures[c.picture], picture.name,
                                          state);
    if (!original) return std::move(original.error());
    picture.original = std::move(*original);
    Result<PageImage> shown = image_of(rebuilt, now.pictures[c.picture], picture.name, state);
    if (!shown) return std::move(shown.error());
    picture.shown = std::move(*shown);
  }
  return archive;
}

std::string report_page_html(const ReportPage& report) {
  std::string page = html_page_start(REPORT_TITLE, STYLE, PageSources::Embedded);
  page += "<h1>" + escape_html(REPORT_TITLE) + "</h1>\n<div class=\"summary\">\n";
  for (const std::string& line : report.summary) {
    page += "<p>" + escape_html(without_newline(line)) + "</p>\n";
  }
  for (const PageArchive& archive : report.archives) {
    page += "<p><a href=\"#" + html_id(archive.folder) + "\">" + escape_html(archive.line) +
            "</a></p>\n";
  }
  page += "</div>\n";
  for (const PageArchive& archive : report.archives) {
    page += "<section id=\"" + html_id(archive.folder) + "\">\n<h2>" +
            escape_html(archive.folder) + "</h2>\n";
    for (const PagePicture& picture : archive.pictures) {
      page += "<article>\n<h3>" + escape_html(picture.name) + "</h3>\n<p>" +
              escape_html(picture.facts) + "</p>\n<div class=\"pair\">";
      append_figure(page, picture.original, REPORT_ORIGINAL, picture.name);
      append_figure(page, picture.shown, REPORT_SHOWN, picture.name);
      page += "</div>\n</article>\n";
    }
    page += "</section>\n";
  }
  page += html_page_end();
  return page;
}

std::vector<std::string> report_summary(const std::string& done, const ImageChanges* changes) {
  std::vector<std::string> summary{without_newline(done)};
  if (changes == nullptr) return summary;
  const auto moved = std::count_if(changes->grown.begin(), changes->grown.end(),
                                   [](const GrownPlace& g) {
                                     return g.placement != FilePlacement::After;
                                   });
  summary.push_back(report_files_moved(moved));
  const std::string lines = pack_image_lines(*changes);
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = lines.find('\n', start);
    summary.push_back(lines.substr(start, end - start));
    start = end == std::string::npos ? lines.size() : end + 1;
  }
  return summary;
}

Result<std::string> make_report_page(const DiscWork& disc,
                                     const std::vector<std::uint8_t>& new_first_bin,
                                     std::vector<std::string> summary) {
  IndexBlock new_index;
  (void)load_index_block(memory_source(std::span<const std::uint8_t>(new_first_bin)), new_index);
  DecodeSpace space;
  ReportPage page;
  page.summary = std::move(summary);
  for (const ArchiveWork& w : disc.archives) {
    if (w.packed.changed.empty()) continue;
    Result<PageArchive> archive = page_archive(w, new_index, space.state);
    if (!archive) return std::move(archive.error());
    page.archives.push_back(std::move(*archive));
  }
  return report_page_html(page);
}

StagedPage::~StagedPage() {
  if (staged) discard_output_file(file);
}

Result<void> stage_report_page(const std::string& path, const DiscWork& disc,
                               const std::vector<std::uint8_t>& new_first_bin,
                               std::vector<std::string> summary, StagedPage& page) {
  const Result<std::string> made = make_report_page(disc, new_first_bin, std::move(summary));
  if (!made) return made.error();
  const std::string& html = *made;
  page.path = path;
  if (!create_temporary_file(path, page.file)) {
    return Error{ErrorCode::WriteFailed, path, {.reason = last_system_error()}};
  }
  page.staged = true;
  if (!write_output_file(page.file, html.data(), html.size())) {
    return Error{ErrorCode::WriteFailed, path, {.reason = last_system_error()}};
  }
  return {};
}

std::vector<SetFile> with_page(std::vector<SetFile> files, StagedPage& page) {
  if (page.staged) {
    files.push_back({&page.file, page.path});
    page.staged = false;  // the commit renames it, or removes it when it fails
  }
  return files;
}

Result<void> save_report_page(const std::string& path, const DiscWork& disc,
                              const std::vector<std::uint8_t>& new_first_bin,
                              std::vector<std::string> summary) {
  const Result<std::string> made = make_report_page(disc, new_first_bin, std::move(summary));
  if (!made) return made.error();
  const std::string& html = *made;
  std::string reason;
  const CommitResult result = save_file(path, html.data(), html.size(), reason);
  if (result == CommitResult::Committed) return {};
  return Error{ErrorCode::WriteFailed, path, {.reason = commit_failure_reason(result, reason)}};
}
