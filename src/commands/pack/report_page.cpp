/*
 * Builds one HTML page that shows re-encoded pictures before and after, and puts it on disk either
 * staged or at once. page_archives walks each rebuilt archive again and lists its changed
 * pictures, then workers decode both records of each into embedded PNGs; report_page_html turns
 * the result into markup. stage_report_page writes the page under a temporary name, and with_page
 * must then hand it to the caller's set, or StagedPage's destructor removes it. save_report_page
 * writes the same page straight to its path. In both, the page is made in full before a file is
 * created.
 */
#include "commands/pack/report_page.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "base/memory_source.h"
#include "base/sector.h"
#include "codec/decoder.h"
#include "output/byte_sink.h"
#include "output/html.h"
#include "output/png.h"
#include "pack/parallel.h"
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

// The text of a report line, without its line end.
std::string without_newline(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Trailing line ends of either kind are gone by now, so "a\r\n" gives "a"; those inside the text
  // stay.
  return text;
}

// A record as the game has it, decoded and written as a PNG.
Result<PageImage> image_of(const ByteSource& archive, const WalkedPicture& picture,
                           const std::string& name, RunState& state, PngDeflater& deflater) {
  // state and deflater are the worker's and are used again by the next call, so the image returned
  // holds its own copy of the size and the PNG text.
  std::vector<std::uint8_t> record;
  if (!read_record(archive, picture, record)) return Error{ErrorCode::RecordNotRead, name};
  // Decoding leaves the picture in state, and write_palette_png below reads it from there.
  if (!decode_picture(state, record.data(), record.size())) {
    return Error{ErrorCode::NotVerified, name};
  }
  std::vector<std::uint8_t> png;
  ByteSink sink = vector_sink(png);
  switch (write_palette_png(state, sink, deflater)) {
    case PngWrite::Written:
      break;
    case PngWrite::NoPicture:
      // An empty uri marks a picture with nothing to draw: append_figure then leaves out the img
      // and still gives the size in the caption.
      return PageImage{state.width, state.height, {}};
    case PngWrite::Failed:
      // The sink is a vector, so a failed write is reported as a lack of memory and not as a file
      // error.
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
            std::string(HTML_DASH) + escape_html(caption) + "\">";
  }
  page += "<figcaption>" + escape_html(caption) + std::string(HTML_DASH) +
          std::to_string(image.width) + std::string(HTML_TIMES) + std::to_string(image.height) +
          "</figcaption></figure>";
}

}  // namespace

std::int64_t sectors_longer(const ArchiveWork& w) {
  // Negative when the archive shrank; the cast keeps the division signed, so an archive three
  // sectors shorter gives -3.
  return (spliced_size(w.packed.rebuilt.spliced) - w.source.size) /
         static_cast<std::int64_t>(SECTOR_SIZE);
}

namespace {

// One picture's pair of records: the original's in the archive as it was, the new one's in the
// archive as rebuilt.
struct PictureWork {
  // Points into the vector page_archives returns; each picture has one job, so workers write to
  // separate ones.
  PagePicture* picture;
  const ByteSource* original;
  const WalkedPicture* before;
  const ByteSource* rebuilt;
  const WalkedPicture* after;
};

// What one worker decodes and compresses with: its own, destroyed by the thread that made it.
struct WorkerSpace {
  DecodeSpace decode;
  PngDeflater deflater;
};

// A rebuilt archive as the walk finds it again, its source over the splicing.
struct RebuiltWalk {
  // Filled in this order, as each is made from the one before: bytes from view, walked from bytes.
  SplicedView view;
  ByteSource bytes;
  WalkedArchive walked;
};

}  // namespace

// Works in two passes: the first fills archives and walks and checks the picture numbers, the
// second takes pointers into them for the workers. Pointers taken in the first pass would dangle
// when archives or pictures grew.
Result<std::vector<PageArchive>> page_archives(const DiscWork& disc, const IndexBlock& new_index,
                                               std::size_t jobs) {
  std::vector<PageArchive> archives;
  std::vector<std::unique_ptr<RebuiltWalk>> walks;
  for (const ArchiveWork& w : disc.archives) {
    if (w.packed.changed.empty()) continue;
    // Held by pointer so that the walk stays at one address while walks grows, since bytes is made
    // from the view beside it.
    auto& walk = *walks.emplace_back(std::make_unique<RebuiltWalk>());
    walk.view = spliced_view(w.source, w.packed.rebuilt.spliced);
    walk.bytes = spliced_source(walk.view);
    walk.walked = walk_source(*w.row, new_index, walk.bytes);
    PageArchive& archive = archives.emplace_back();
    archive.folder = w.manifest->folder;
    archive.line = without_newline(
        pack_archive_line(file_name_of(w.path), static_cast<std::int64_t>(w.packed.changed.size()),
                          sectors_longer(w)));
    for (const ChangedPicture& c : w.packed.changed) {
      PagePicture& picture = archive.pictures.emplace_back();
      picture.name = w.manifest->folder + "/" + w.manifest->pictures[c.picture].stem;
      picture.facts = pack_picture_facts(
          static_cast<std::int64_t>(c.colours), static_cast<std::int64_t>(c.size_before),
          static_cast<std::int64_t>(c.size_after), c.placement.moved, c.placement.grown_sectors,
          static_cast<std::int64_t>(c.reduced_from), c.mean_error);
      // The second pass uses this number as an index into both walks without a check of its own.
      // If the new walk found 5 pictures, number 5 stops here as NotVerified.
      if (c.picture >= walk.walked.pictures.size() || c.picture >= w.walked.pictures.size()) {
        return Error{ErrorCode::NotVerified, picture.name};
      }
    }
  }
  // The pictures, decoded and written as PNG on the workers, each with buffers of its own.
  std::vector<PictureWork> work;
  // Counts the changed archives only, and must skip by the same test as the first pass. With 2, 0
  // and 1 changed pictures in three archives, the third one's are at archives[1] and walks[1].
  std::size_t a = 0;
  for (const ArchiveWork& w : disc.archives) {
    if (w.packed.changed.empty()) continue;
    for (std::size_t i = 0; i < w.packed.changed.size(); ++i) {
      const std::size_t index = w.packed.changed[i].picture;
      work.push_back({&archives[a].pictures[i], &w.source, &w.walked.pictures[index],
                      &walks[a]->bytes, &walks[a]->walked.pictures[index]});
    }
    ++a;
  }
  // No more workers than pictures, and at least one: 8 jobs for 3 pictures become 3, and 0 jobs
  // become 1. Each worker number indexes spaces, so there must be as many spaces as jobs.
  jobs = std::max<std::size_t>(1, std::min(jobs, work.size()));
  std::vector<std::unique_ptr<WorkerSpace>> spaces;
  for (std::size_t j = 0; j < jobs; ++j) spaces.push_back(std::make_unique<WorkerSpace>());
  // One slot for each picture, so workers can record failures without a lock.
  std::vector<std::optional<Error>> failures(work.size());
  for_each_index(work.size(), jobs, [&](std::size_t i, std::size_t worker) {
    PictureWork& job = work[i];
    RunState& state = spaces[worker]->decode.state;
    PngDeflater& deflater = spaces[worker]->deflater;
    Result<PageImage> original =
        image_of(*job.original, *job.before, job.picture->name, state, deflater);
    // Decodes into the same state as the original did, which is why that one had to be a finished
    // PNG first. When both fail, the original's error is kept.
    Result<PageImage> shown =
        image_of(*job.rebuilt, *job.after, job.picture->name, state, deflater);
    if (!original) {
      failures[i] = std::move(original.error());
    } else if (!shown) {
      failures[i] = std::move(shown.error());
    } else {
      job.picture->original = std::move(*original);
      job.picture->shown = std::move(*shown);
    }
  });
  // Taken in the order of work, so the error returned does not depend on which thread failed
  // first: if pictures 4 and 2 both fail, 2 is named.
  for (std::optional<Error>& failure : failures) {
    if (failure) return std::move(*failure);
  }
  return archives;
}

std::string report_page_html(const ReportPage& report) {
  std::string page = html_page_start(REPORT_TITLE, STYLE, PageSources::Embedded);
  page += "<h1>" + escape_html(REPORT_TITLE) + "</h1>\n<div class=\"summary\">\n";
  for (const std::string& line : report.summary) {
    page += "<p>" + escape_html(without_newline(line)) + "</p>\n";
  }
  for (const PageArchive& archive : report.archives) {
    // The link and the section's id below both come from html_id of the folder; change one and the
    // link leads nowhere.
    page += "<p><a href=\"#" + html_id(archive.folder) + "\">" + escape_html(archive.line) +
            "</a></p>\n";
  }
  page += "</div>\n";
  for (const PageArchive& archive : report.archives) {
    page += "<section id=\"" + html_id(archive.folder) + "\">\n<h2>" + escape_html(archive.folder) +
            "</h2>\n";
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

// Without changes, as when no new image was made, the summary is the closing line alone.
std::vector<std::string> report_summary(const std::string& done, const ImageChanges* changes) {
  std::vector<std::string> summary{without_newline(done)};
  if (changes == nullptr) return summary;
  const auto moved =
      std::count_if(changes->grown.begin(), changes->grown.end(),
                    [](const GrownPlace& g) { return g.placement != FilePlacement::After; });
  summary.push_back(report_files_moved(moved));
  const std::string lines = pack_image_lines(*changes);
  // Splits at line ends with no empty last line: for "a\nb\n", start goes 0, 2, 4 and the loop
  // ends at the size, having pushed "a" and "b". If the last line has no line end, substr cuts the
  // overlong count to what is left.
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = lines.find('\n', start);
    summary.push_back(lines.substr(start, end - start));
    start = end == std::string::npos ? lines.size() : end + 1;
  }
  return summary;
}

Result<std::string> make_report_page(const DiscWork& disc,
                                     const std::vector<std::uint8_t>& new_first_bin,
                                     std::vector<std::string> summary, std::size_t jobs) {
  // The rebuilt archives are walked under this new index. A walk that finds too few pictures for a
  // changed one comes back from page_archives as NotVerified.
  IndexBlock new_index;
  (void)load_index_block(memory_source(std::span<const std::uint8_t>(new_first_bin)), new_index);
  Result<std::vector<PageArchive>> archives = page_archives(disc, new_index, jobs);
  if (!archives) return std::move(archives.error());
  return report_page_html({std::move(summary), std::move(*archives)});
}

StagedPage::~StagedPage() {
  // Also covers an early return by the caller between staging and with_page.
  if (staged) discard_output_file(file);
}

Result<void> stage_report_page(const std::string& path, const DiscWork& disc,
                               const std::vector<std::uint8_t>& new_first_bin,
                               std::vector<std::string> summary, std::size_t jobs,
                               StagedPage& page) {
  const Result<std::string> made = make_report_page(disc, new_first_bin, std::move(summary), jobs);
  if (!made) return made.error();
  const std::string& html = *made;
  page.path = path;
  if (!create_temporary_file(path, page.file)) {
    return Error{ErrorCode::WriteFailed, path, {.reason = last_system_error()}};
  }
  // Set before the write, so that when the write fails the destructor still removes the temporary
  // file.
  page.staged = true;
  if (!write_output_file(page.file, html.data(), html.size())) {
    return Error{ErrorCode::WriteFailed, path, {.reason = last_system_error()}};
  }
  return {};
}

// Passes the duty to remove the file from the page to the set. The set keeps the address of
// page.file, so page must outlive the commit. A page that was not staged leaves the files as they
// came.
std::vector<SetFile> with_page(std::vector<SetFile> files, StagedPage& page) {
  if (page.staged) {
    files.push_back({&page.file, page.path});
    page.staged = false;  // the commit renames it, or removes it when it fails
  }
  return files;
}

Result<void> save_report_page(const std::string& path, const DiscWork& disc,
                              const std::vector<std::uint8_t>& new_first_bin,
                              std::vector<std::string> summary, std::size_t jobs) {
  const Result<std::string> made = make_report_page(disc, new_first_bin, std::move(summary), jobs);
  if (!made) return made.error();
  const std::string& html = *made;
  std::string reason;
  // Creates and commits in one call, so no StagedPage is needed; the error's reason is drawn from
  // both the result and the text save_file leaves in reason.
  const CommitResult result = save_file(path, html.data(), html.size(), reason);
  if (result == CommitResult::Committed) return {};
  return Error{ErrorCode::WriteFailed, path, {.reason = commit_failure_reason(result, reason)}};
}
