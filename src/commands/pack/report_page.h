// `pack --report PAGE`: one static HTML page of what a pack changed, to look at and to hand on.
// At the top, the counts (pictures re-encoded, archives rebuilt, and where known the files moved
// in the image and the patch's size); then, for each re-encoded picture, its name, colours,
// record size before and after and where the record went, and side by side at their own size
// the original and the picture as the game will show it (5 bits a channel, after any
// reduction), each as the disc's record decodes, embedded as a PNG data: URI, so that the page
// is a single file that loads nothing from elsewhere and is written with the pack's other files
// or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/index_block.h"
#include "base/result.h"
#include "commands/pack/pack_inputs.h"
#include "disc/image_writer.h"
#include "platform/file_set.h"
#include "platform/output_file.h"

// A picture on the page: its size and its PNG as a data: URI.
struct PageImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::string uri;
};

// The words are those of pack's report lines (texts/command_texts.h), so the page and the
// report say the same.
struct PagePicture {
  std::string name;    // "BGCG/BGCG000"
  std::string facts;   // its colours, its record's size before and after, where it went
  PageImage original;  // the record that was on the disc
  PageImage shown;     // the new record
};

struct PageArchive {
  std::string folder;  // of the extract: the section's name and its id
  std::string line;    // "BGCG.PAK: rebuilt, 3 pictures re-encoded, 1 sector longer"
  std::vector<PagePicture> pictures;
};

struct ReportPage {
  std::vector<std::string> summary;   // the report's closing lines (the counts, where it went)
  std::vector<PageArchive> archives;  // those rebuilt, in the order of the disc
};

// How many sectors longer a rebuilt archive is than its original (negative: shorter).
[[nodiscard]] std::int64_t sectors_longer(const ArchiveWork& w);

// The sections of the rebuilt archives: their changed pictures, the original records read from
// each archive's source, the new ones from the archive as rebuilt (walked again under
// `new_index`), each decoded and written as PNG by the same writer as extract's, on up to `jobs`
// threads. Fails with RecordNotRead, or NotVerified when a record does not decode, naming the
// picture.
[[nodiscard]] Result<std::vector<PageArchive>> page_archives(const DiscWork& disc,
                                                             const IndexBlock& new_index,
                                                             std::size_t jobs);

// The whole page.
[[nodiscard]] std::string report_page_html(const ReportPage& page);

// The page's summary: the report's closing line (pack_done); with a new image, how many files
// moved in it and the report's lines on each grown file and the track.
[[nodiscard]] std::vector<std::string> report_summary(const std::string& done,
                                                      const ImageChanges* changes);

// The page of a pack whose rebuilt archives are verified against `new_first_bin`; `summary`
// the lines of report_summary (and the patch's line). Fails as page_archives does.
[[nodiscard]] Result<std::string> make_report_page(const DiscWork& disc,
                                                   const std::vector<std::uint8_t>& new_first_bin,
                                                   std::vector<std::string> summary,
                                                   std::size_t jobs);

// The page written under a temporary name beside PAGE, to take its name in one set with the
// pack's other files; what is left of it is removed when it ends.
struct StagedPage {
  OutputFile file;
  std::string path;
  bool staged = false;  // false again once a commit has taken it (or removed it)

  StagedPage() = default;
  StagedPage(const StagedPage&) = delete;
  StagedPage& operator=(const StagedPage&) = delete;
  ~StagedPage();
};

// The page made and written for PAGE at `path` under a temporary name. Fails as
// make_report_page does, or with WriteFailed, PAGE its subject.
[[nodiscard]] Result<void> stage_report_page(const std::string& path, const DiscWork& disc,
                                             const std::vector<std::uint8_t>& new_first_bin,
                                             std::vector<std::string> summary, std::size_t jobs,
                                             StagedPage& page);

// The set's files and the page's, if it is staged.
[[nodiscard]] std::vector<SetFile> with_page(std::vector<SetFile> files, StagedPage& page);

// The page made and written to PAGE at once (a dry run writes nothing else). Fails as
// stage_report_page does.
[[nodiscard]] Result<void> save_report_page(const std::string& path, const DiscWork& disc,
                                            const std::vector<std::uint8_t>& new_first_bin,
                                            std::vector<std::string> summary, std::size_t jobs);
