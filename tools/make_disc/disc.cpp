/*
 * Builds a whole sample disc in memory: the index file 1ST.BIN, six archives, and a JSON manifest
 * of the bitmaps they should yield. One Builder serves the categories in turn, and its generator,
 * picture counter and pixel store carry over between them, so the order of calls shapes the
 * output. A category plans its pictures, encodes them under a size limit, lays the records out in
 * sectors and notes the expected file names in a CategoryJson. Five categories put their start
 * sectors into tables in 1ST.BIN, while SSCG keeps a directory in its own first sector. An
 * inconsistency found on the way ends the process through fail.
 */
#include "disc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/big_endian.h"
#include "base/catalogue.h"
#include "base/index_block.h"
#include "base/run_state.h"
#include "codec/encoder.h"
#include "disc_kit/disc_files.h"
#include "disc_kit/painter.h"
#include "disc_kit/rng.h"
#include "walkers/bundle_format.h"
#include "walkers/directory_format.h"
#include "walkers/sector_table_format.h"

namespace {

// The manifest keeps its keys in the order they are written.
using Json = nlohmann::ordered_json;

constexpr std::size_t MAX_PIXELS = MASK_SIZE - 1;  // the mask buffer also holds the sentinel

// The PORT bundle ends at the sector that the index fix-up gives; the byte on the disc says
// an earlier one, so a conversion without the fix-up loses the items behind it.
constexpr std::uint32_t PORT_END_SECTOR = 0 * 256 + INDEX_FIXUP_VALUE;

// Never returns, so callers carry no error path. Status 2 is also what main gives for a bad
// command line.
[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "make_disc: %s\n", why.c_str());
  std::exit(2);
}

// The names a conversion gives, worked out here on their own rather than with the tool's
// code, so that the tests compare two independent answers.
std::string output_name(std::string_view prefix, std::int32_t number) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string name(prefix);
  // From 4096 up a third digit leads, and the bit worth 4096 itself is not shown: 0x1023 gives
  // "023". Below that, two digits are written.
  if (number >= 4096) name += HEX[(number >> 8) & 15];
  // A negative number adds no digits, which leaves the prefix alone before ".BMP".
  if (number >= 0) {
    name += HEX[(number >> 4) & 15];
    name += HEX[number & 15];
  }
  return name + ".BMP";
}

// Keeps the low 12 bits and always gives three digits: 26 becomes "01A".
std::string hex3(std::int32_t n) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  return {HEX[(n >> 8) & 15], HEX[(n >> 4) & 15], HEX[n & 15]};
}

// The bytes as lower-case hexadecimal digits, two a byte.
std::string hex_of(std::string_view bytes) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  for (const char ch : bytes) {
    // char may be signed; without the cast a byte such as 0x95 would turn negative and index
    // outside HEX.
    const auto b = static_cast<unsigned char>(ch);
    out += HEX[b >> 4];
    out += HEX[b & 15];
  }
  return out;
}

struct PicturePlan {
  Scene scene;
  std::int32_t width;
  std::int32_t height;
  std::string label;
};

struct Encoded {
  std::int32_t picture;  // index into the manifest's pictures
  std::vector<std::uint8_t> record;
};

// State shared by all categories. A picture's number is its position in `pictures`, and
// pictures_bin only grows, so numbers and offsets already handed out stay valid.
struct Builder {
  Rng rng;
  std::vector<std::uint8_t> pictures_bin;
  Json pictures = Json::array();
  std::int32_t picture_count = 0;

  // Paints and encodes a picture, lowering it until its record fits `limit` bytes. Varies the
  // encoder's stream layout from picture to picture, within what the decoder accepts.
  Encoded picture(PicturePlan plan, std::size_t limit) {
    // The cast widens the product to std::size_t before it is compared.
    if (static_cast<std::size_t>(plan.width) * plan.height > MAX_PIXELS) {
      fail("picture too large: " + plan.label);
    }
    for (;;) {
      // Every try draws a new paint seed and, below, two header bytes. A picture that needs more
      // tries therefore shifts the random values of all later ones.
      Rng paint_rng{rng.next()};
      const Picture picture = paint(plan.scene, plan.width, plan.height, plan.label, paint_rng);
      EncodeOptions options;
      // The count moves on only in remember, so retries of one picture keep the same layout
      // choices. Picture 5, for example, has no chains, colour before chain, gaps of 2 and 3, and
      // an overshoot of 1.
      const std::int32_t k = picture_count;
      options.chains = k % 11 != 5;
      options.order = k % 2 ? StreamOrder::ColourThenChain : StreamOrder::ChainThenColour;
      options.gap_after_mask = static_cast<std::uint32_t>(k % 3);
      options.gap_between = k % 5 == 0 ? 3 : 0;
      options.gap_fill = 0xA5;
      options.header_byte4 = static_cast<std::uint8_t>(rng.next());
      options.header_byte8 = static_cast<std::uint8_t>(rng.next());
      options.overshoot = static_cast<std::uint32_t>(k % 4);
      std::vector<std::uint8_t> record = encode_picture(picture, options);
      // Only the try that fits is remembered; rejected ones leave nothing in the manifest or
      // pictures_bin.
      if (record.size() <= limit) return {remember(picture), std::move(record)};
      if (plan.height < 8) fail("cannot fit picture " + plan.label);
      // Integer steps of a tenth: 240, 216, 194 and so on. A height of 8 still falls to 7, where
      // the check above stops the next failure, so the loop ends.
      plan.height = plan.height * 9 / 10;
    }
  }

  // Appends the expected pixels to pictures_bin: 768 bytes of palette, three for each of 256
  // colours, then the indices. The manifest's offset points at the palette.
  std::int32_t remember(const Picture& picture) {
    const std::size_t offset = pictures_bin.size();
    for (int i = 0; i < 256; ++i) {
      // A palette entry is a big-endian word of three 5-bit parts, written out lowest part first
      // and scaled by 8. 0x7FFF gives 248, 248, 248, as 31 * 8 is the highest value reached.
      const std::uint32_t word =
          static_cast<std::uint32_t>(picture.palette[2 * i]) << 8 | picture.palette[2 * i + 1];
      pictures_bin.push_back(static_cast<std::uint8_t>((word & 31) * 8));
      pictures_bin.push_back(static_cast<std::uint8_t>(((word >> 5) & 31) * 8));
      pictures_bin.push_back(static_cast<std::uint8_t>(((word >> 10) & 31) * 8));
    }
    pictures_bin.insert(pictures_bin.end(), picture.indices.begin(), picture.indices.end());
    pictures.push_back({{"width", picture.width}, {"height", picture.height}, {"offset", offset}});
    // Returns the count before the increment, which is the index of the entry just pushed.
    return picture_count++;
  }
};

// The manifest section of one category, built while its archive is laid out.
struct CategoryJson {
  Json layout = Json::array();                              // ranges, bundles or entries
  std::vector<std::pair<std::string, std::int32_t>> files;  // name, picture; later replaces

  // A repeated name keeps its place in the list but takes the newer picture, just as a later
  // bitmap overwrites an earlier file of that name. Calls must therefore come in the order of
  // conversion.
  void output(const std::string& name, std::int32_t picture) {
    for (auto& file : files) {
      if (file.first == name) {
        file.second = picture;
        return;
      }
    }
    files.emplace_back(name, picture);
  }

  // The section, its layout under `layout_key`; `extra` adds its members before the layout.
  Json finish(const std::string& base_name, const char* walker,
              const std::vector<std::int32_t>& countdown, const char* layout_key,
              const Json& extra) const {
    Json outputs = Json::array();
    for (const auto& [name, picture] : files) {
      outputs.push_back({{"name", name}, {"picture", picture}});
    }
    Json section = {{"archive", base_name + ".PAK"},
                    {"walker", walker},
                    {"countdown", countdown},
                    {"outputs", std::move(outputs)}};
    // Json keeps insertion order, so these members land between the outputs and the layout.
    for (const auto& [key, value] : extra.items()) section[key] = value;
    section[layout_key] = layout;
    return section;
  }
};

// Counts from units - 1 down to 0: three units give 2, 1, 0, and zero units give an empty list.
std::vector<std::int32_t> countdown_of(std::int32_t units) {
  std::vector<std::int32_t> values;
  for (std::int32_t v = units - 1; v >= 0; --v) values.push_back(v);
  return values;
}

// `sectors` holds the start of each unit and then one closing value, the end of the last, so it is
// one longer than the number of units.
void write_table(std::vector<std::uint8_t>& first_bin, const CatalogueRow& row,
                 const std::vector<std::uint32_t>& sectors) {
  if (!write_sector_table(first_bin, row, sectors)) {
    fail("wrong table length for " + std::string(row.base_name));
  }
}

// Used in rotation by the full-scale sector tables and SSCG. Each size has to stay within
// MAX_PIXELS or Builder::picture ends the run; the largest here is 491 x 317, or 155647 pixels.
const std::int32_t FULL_SIZES[][2] = {{640, 240}, {640, 243}, {512, 300}, {512, 303}, {491, 317},
                                      {480, 320}, {400, 300}, {320, 240}, {560, 270}, {600, 259}};

// BGCG and EVENTCG: one picture record per range, each in sectors of its own.
Json sector_table_category(Builder& b, Scale scale, const CatalogueRow& row,
                           std::vector<std::uint8_t>& first_bin, DiscFile& archive) {
  const std::int32_t ranges = table_ranges(row);
  CategoryJson json;
  std::vector<std::uint32_t> sectors;
  // Two sectors that no range names come first, so that no range starts at 0.
  archive.bytes.assign(2 * SECTOR_SIZE, 0x5A);
  for (std::int32_t i = 0; i < ranges; ++i) {
    const std::string label = std::string(row.prefix) + " " + hex3(i);
    // The thumbnail that a small disc uses for ranges not singled out below. It carries just the
    // three digits, without the prefix.
    PicturePlan plan{Scene::Tile, 32, 20, hex3(i)};
    if (scale == Scale::Full) {
      const auto& size = FULL_SIZES[i % 10];
      plan = {i % 2 ? Scene::Abstract : Scene::Landscape, size[0], size[1], label};
    } else if (i == 0) {
      plan = {Scene::Landscape, 640, 240, label};
    } else if (i == 1) {
      plan = {Scene::Abstract, 512, row.base_name == "BGCG" ? 200 : 303, label};
    } else if (i == 2) {
      plan = {Scene::Landscape, 320, 180, label};
    } else if (i == ranges - 1) {
      plan = {Scene::Abstract, 640, 64, label};
    }
    const Encoded encoded = b.picture(plan, CHUNK_SIZE);
    // The end is taken from the archive's length after the append, so the division relies on the
    // archive being whole sectors long at this point.
    const std::uint32_t start = append_in_sectors(archive.bytes, encoded.record);
    const std::uint32_t end = static_cast<std::uint32_t>(archive.bytes.size() / SECTOR_SIZE);
    sectors.push_back(start);
    // The file number is the range's index plus the row's base, so a base of 4096 turns on the
    // third digit in output_name.
    json.output(output_name(row.prefix, i + row.numbering_base), encoded.picture);
    json.layout.push_back({{"start_sector", start},
                           {"end_sector", end},
                           {"record_size", encoded.record.size()},
                           {"picture", encoded.picture}});
  }
  // The closing value, without which the last range would have no end in the table.
  sectors.push_back(static_cast<std::uint32_t>(archive.bytes.size() / SECTOR_SIZE));
  write_table(first_bin, row, sectors);
  return json.finish(std::string(row.base_name), "sector_table", countdown_of(ranges), "ranges",
                     Json::object());
}

// One item of a bundle as planned: its record (or other bytes), the size its entry gives, and
// whether it is a picture.
struct PlannedItem {
  // bundle_category judges an item by size_field, not by `picture`: a size of MIN_PICTURE_ITEM or
  // more must come with a picture, or the run ends.
  std::vector<std::uint8_t> bytes;
  std::uint32_t size_field;
  std::optional<std::int32_t> picture;
};

// The defaults place items front to back in entry order. The fields change where the bytes lie,
// not the order of the entries, so file numbers are unaffected.
struct PlannedBundle {
  std::vector<PlannedItem> items;
  bool reverse_offsets = false;  // items lie in the bundle in the reverse order of their entries
  std::size_t tail_items = 0;    // the last items lie at the very end of a bundle this long
  std::size_t fixed_length = 0;  // bytes, or 0 for as long as the items need
};

PlannedItem picture_item(Builder& b, const PicturePlan& plan) {
  Encoded e = b.picture(plan, ITEM_SIZE);
  // Read before the record is moved from: the members of the returned braces are evaluated left to
  // right, so a size() call there would come too late.
  const auto size = static_cast<std::uint32_t>(e.record.size());
  return {std::move(e.record), size, e.picture};
}

// A record that is not taken for a picture because its entry says it is too small.
PlannedItem small_item(std::uint32_t size_field) {
  Picture tiny;
  tiny.width = 1;
  tiny.height = 1;
  tiny.palette[0] = 0x7F;
  tiny.palette[1] = 0xFF;
  tiny.indices = {0};
  std::vector<std::uint8_t> record = encode_picture(tiny);
  // Pads the record up to the stated size but never cuts it. small_item(0) still stores the whole
  // 1 x 1 record under an entry that says 0.
  record.resize(std::max<std::size_t>(record.size(), size_field), 0);
  return {std::move(record), size_field, std::nullopt};
}

// A picture record in an item whose entry gives exactly MIN_PICTURE_ITEM bytes: a picture
// of 2 x 2 pixels in the encoder's plainest layout, padded to that size.
PlannedItem least_picture_item(Builder& b) {
  // Goes round Builder::picture, whose varying gaps and overshoot could make the record larger,
  // and so has to call remember itself.
  Rng paint_rng{b.rng.next()};
  const Picture picture = paint(Scene::Tile, 2, 2, "", paint_rng);
  std::vector<std::uint8_t> record = encode_picture(picture);
  // Checked first because the resize below would silently cut off a longer record.
  if (record.size() > MIN_PICTURE_ITEM) fail("the least picture item does not fit");
  record.resize(MIN_PICTURE_ITEM, 0);
  return {std::move(record), MIN_PICTURE_ITEM, b.remember(picture)};
}

// Lays out the header and entry table, then the items on 4-byte boundaries, and pads the result to
// whole sectors. Items fill from the front, except tail items, which are stacked downwards from
// the end.
std::vector<std::uint8_t> lay_out_bundle(const PlannedBundle& plan) {
  const std::size_t n = plan.items.size();
  const std::size_t table_end = bundle_entry_offset(n);
  std::size_t needed = table_end;
  // Each item counts rounded up to a multiple of 4, so 5 bytes take 8.
  for (const auto& item : plan.items) needed += (item.bytes.size() + 3) / 4 * 4;
  // fixed_length is a minimum: items that need more make the bundle longer, and build_disc checks
  // PORT's final size for that reason.
  std::size_t length = std::max(plan.fixed_length, needed);
  std::vector<std::uint8_t> bytes(length, 0);
  write_be16(bytes.data(), 0xB0B0);  // not read
  write_be16(bytes.data() + BUNDLE_COUNT_FIELD, static_cast<std::uint32_t>(n));
  std::vector<std::size_t> order(n);
  // The order in which items are given their places. With three items reversed it is 2, 1, 0, so
  // entry 2 gets the lowest offset.
  for (std::size_t i = 0; i < n; ++i) order[i] = plan.reverse_offsets ? n - 1 - i : i;
  std::size_t front = table_end;
  std::size_t back = length;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = order[k];
    const PlannedItem& item = plan.items[i];
    std::size_t at;
    // Tests the entry's own index: with 7 items and 2 tail items, entries 5 and 6 go to the back.
    // Entry 5 is placed first there, so entry 6 lies below it.
    if (i + plan.tail_items >= n && plan.tail_items) {
      // Rounds down so that the item starts on a multiple of 4: with `back` at 1000, 10 bytes
      // start at 988.
      back = (back - item.bytes.size()) / 4 * 4;
      at = back;
    } else {
      at = front;
      front += (item.bytes.size() + 3) / 4 * 4;
    }
    std::copy(item.bytes.begin(), item.bytes.end(), bytes.begin() + static_cast<long>(at));
    // Uses i rather than k, so an entry keeps its place in the table wherever its bytes went.
    const std::size_t entry = bundle_entry_offset(i);
    bytes[entry] = 0xE0;  // not read
    write_be24(bytes.data() + entry + BUNDLE_ITEM_OFFSET_FIELD, static_cast<std::uint32_t>(at));
    bytes[entry + 4] = 0xE4;  // not read
    write_be24(bytes.data() + entry + BUNDLE_ITEM_SIZE_FIELD, item.size_field);
  }
  // The two regions grow towards each other and may meet but not cross.
  if (front > back) fail("bundle items overlap");
  pad_to_sector(bytes);
  // Tested after padding, because the padded length is what the archive stores.
  if (bytes.size() > CHUNK_SIZE) fail("bundle longer than the chunk buffer");
  return bytes;
}

// CHARCG, PORT, TELOPCG: bundles of items, one after another.
Json bundle_category(const CatalogueRow& row, std::uint32_t first_sector,
                     std::vector<PlannedBundle> plans, std::vector<std::uint8_t>& first_bin,
                     DiscFile& archive, const Json& extra) {
  CategoryJson json;
  std::vector<std::uint32_t> sectors;
  archive.bytes.assign(static_cast<std::size_t>(first_sector) * SECTOR_SIZE, 0x5A);
  // Runs on across bundles and counts pictures only, so a small item between two pictures leaves
  // no hole in the file numbers.
  std::int32_t number = 0;
  for (std::size_t k = 0; k < plans.size(); ++k) {
    const std::vector<std::uint8_t> bundle = lay_out_bundle(plans[k]);
    const std::uint32_t start = static_cast<std::uint32_t>(archive.bytes.size() / SECTOR_SIZE);
    archive.bytes.insert(archive.bytes.end(), bundle.begin(), bundle.end());
    sectors.push_back(start);
    Json items = Json::array();
    for (std::size_t i = 0; i < plans[k].items.size(); ++i) {
      const PlannedItem& item = plans[k].items[i];
      // Read back from the finished bundle, so the manifest states the offset that the entry
      // really holds.
      const std::uint32_t offset =
          read_be24(bundle.data() + bundle_entry_offset(i) + BUNDLE_ITEM_OFFSET_FIELD);
      // Both stay null in the manifest for an item too small to be a picture.
      Json picture = nullptr;
      Json name = nullptr;
      if (item.size_field >= MIN_PICTURE_ITEM) {
        if (!item.picture) fail("a picture-sized item without a picture");
        picture = *item.picture;
        const std::string file = output_name(row.prefix, number + row.numbering_base);
        name = file;
        json.output(file, *item.picture);
        ++number;
      }
      items.push_back(
          {{"offset", offset}, {"size", item.size_field}, {"picture", picture}, {"name", name}});
    }
    json.layout.push_back({{"start_sector", start},
                           {"end_sector", archive.bytes.size() / SECTOR_SIZE},
                           {"items", std::move(items)}});
  }
  // The end of the last bundle closes the table. An empty bundle also has its own start sector and
  // manifest entry.
  sectors.push_back(static_cast<std::uint32_t>(archive.bytes.size() / SECTOR_SIZE));
  write_table(first_bin, row, sectors);
  return json.finish(std::string(row.base_name), "bundle",
                     countdown_of(static_cast<std::int32_t>(plans.size())), "bundles", extra);
}

const std::int32_t PORTRAIT_SIZES[][2] = {{256, 400}, {200, 320}, {160, 240},
                                          {640, 160}, {512, 200}, {240, 360}};

std::vector<PlannedBundle> charcg_plans(Builder& b, Scale scale) {
  std::vector<PlannedBundle> plans(36);
  // Numbers the labels painted into the pictures; the file names come from bundle_category's own
  // count.
  std::int32_t number = 0;
  auto portrait = [&](std::int32_t w, std::int32_t h) {
    const std::string label = "CHAR " + hex3(number++);
    return picture_item(b, {w == 640 || w == 512 ? Scene::Banner : Scene::Portrait, w, h, label});
  };
  if (scale == Scale::Full) {
    for (std::size_t k = 0; k < plans.size(); ++k) {
      std::size_t length = 4;
      // Between 4 and 8 portraits are wanted: bundle 7 asks for 4 + 2 = 6.
      const int wanted = 4 + static_cast<int>(k % 5);
      for (int i = 0; i < wanted; ++i) {
        const auto& size = PORTRAIT_SIZES[(k + static_cast<std::size_t>(i)) % 6];
        // Sizes run from 16 to 51 over the 36 bundles and must stay below MIN_PICTURE_ITEM, since
        // these items have no picture.
        if (i == 2) plans[k].items.push_back(small_item(16 + static_cast<std::uint32_t>(k)));
        PlannedItem item = portrait(size[0], size[1]);
        length += 8 + (item.bytes.size() + 3) / 4 * 4;
        // The first portrait that would not fit ends the bundle. It has been remembered by then,
        // so the manifest's pictures can include one that no output names.
        if (length + 16 > CHUNK_SIZE) break;
        plans[k].items.push_back(std::move(item));
      }
      plans[k].reverse_offsets = k % 3 == 1;
    }
    return plans;
  }
  // Bundle 0: pictures among items too small to be pictures, the least picture item, and an
  // item of one byte less.
  plans[0].items.push_back(portrait(160, 240));
  plans[0].items.push_back(small_item(MIN_PICTURE_ITEM - 1));
  plans[0].items.push_back(portrait(640, 120));
  plans[0].items.push_back(small_item(0));
  plans[0].items.push_back(portrait(96, 128));
  plans[0].items.push_back(least_picture_item(b));
  // The least picture has no label but does take a file number, so the count skips one to keep
  // later labels in step with the names.
  ++number;
  // Bundle 1 holds no items. Bundle 2's items lie in the reverse order of their entries.
  plans[2].items.push_back(portrait(512, 96));
  plans[2].items.push_back(portrait(120, 160));
  plans[2].items.push_back(portrait(80, 120));
  plans[2].reverse_offsets = true;
  for (std::size_t k = 3; k < plans.size(); ++k) {
    // Fills bundles 5, 10 and so on up to 35; the others from 3 on stay empty.
    if (k % 5 == 0) plans[k].items.push_back(portrait(64, 96));
  }
  return plans;
}

std::vector<PlannedBundle> port_plans(Builder& b, Scale scale, std::uint32_t first_sector) {
  PlannedBundle plan;
  // Stretches the single bundle from first_sector to PORT_END_SECTOR. The subtraction is unsigned,
  // so first_sector must not lie beyond that end.
  plan.fixed_length = (PORT_END_SECTOR - first_sector) * SECTOR_SIZE;
  const int count = scale == Scale::Full ? 14 : 6;
  for (int i = 0; i < count; ++i) {
    const std::int32_t w = scale == Scale::Full ? 128 + 16 * (i % 4) : 96;
    const std::int32_t h = scale == Scale::Full ? 176 + 8 * (i % 3) : 128;
    // Becomes entry 1, which makes one entry more than `count` and leaves the last two entries as
    // pictures for tail_items.
    if (i == 1) plan.items.push_back(small_item(100));
    static constexpr char HEX[] = "0123456789ABCDEF";
    // One digit labels each picture, so `count` must not exceed 16.
    plan.items.push_back(picture_item(b, {Scene::Portrait, w, h, std::string("PORT ") + HEX[i]}));
  }
  plan.tail_items = 2;  // past the sector that the stored byte gives
  return {plan};
}

std::vector<PlannedBundle> telop_plans(Builder& b, Scale scale) {
  std::vector<PlannedBundle> plans(12);
  std::int32_t number = 0;
  auto banner = [&](std::int32_t w, std::int32_t h) {
    return picture_item(b, {Scene::Banner, w, h, "TELOP " + hex3(number++)});
  };
  if (scale == Scale::Full) {
    const std::int32_t sizes[][2] = {{640, 64}, {512, 48}, {320, 40}, {640, 96}, {512, 72}};
    for (std::size_t k = 0; k < plans.size(); ++k) {
      // Gives 3 to 6 banners a bundle; a small disc instead fills only bundles 0, 1 and 6.
      for (std::size_t i = 0; i < 3 + k % 4; ++i) {
        const auto& size = sizes[(k + i) % 5];
        plans[k].items.push_back(banner(size[0], size[1]));
      }
    }
    return plans;
  }
  plans[0].items.push_back(banner(640, 48));
  plans[0].items.push_back(banner(512, 40));
  plans[1].items.push_back(banner(320, 32));
  plans[6].items.push_back(banner(256, 24));
  return plans;
}

// A negative `shares` means the entry has a record of its own, encoded from `plan`. Otherwise
// `plan` is ignored.
struct SscgEntry {
  std::string name_field;  // the stored bytes, Shift-JIS
  std::string output;      // the file name a conversion writes, UTF-8
  PicturePlan plan;
  // An entry that names the record of entry `shares` (with `extra` bytes more in its stated
  // size, in the same sectors) instead of one of its own.
  std::int32_t shares = -1;
  std::uint32_t extra = 0;
};

// "表紙" (its second byte is 0x5C, a backslash on its own), "ソフト", "夕焼け".
const char* const COVER_SJIS = "\x95\x5C\x8E\x86";
const char* const COVER_UTF8 = "\xE8\xA1\xA8\xE7\xB4\x99";
const char* const SOFT_SJIS = "\x83\x5C\x83\x74\x83\x67";
const char* const SOFT_UTF8 = "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88";
const char* const SUNSET_SJIS = "\x97\x5B\x8F\xC4\x82\xAF";
const char* const SUNSET_UTF8 = "\xE5\xA4\x95\xE7\x84\xBC\xE3\x81\x91";
// "デ表01" (表 again ends in 0x5C).
const char* const DE_TABLE_SJIS = "\x83\x66\x95\x5C" "01";
// The literal is split before "01" because a hexadecimal escape takes in every hex digit that
// follows it.
const char* const DE_TABLE_UTF8 = "\xE3\x83\x87\xE8\xA1\xA8" "01";

// Three entries on the records of others: two more on A's record, one on lower's.
void add_shared_entries(std::vector<SscgEntry>& entries) {
  // The hosts are positions in the list from sscg_entries, so reordering that list changes whose
  // record is shared. At full scale entry 38 also gives SS38.BMP, and this later entry replaces
  // its picture.
  entries.push_back({"SS38.PIC", "SS38.BMP", {}, 2, 3});
  entries.push_back({DE_TABLE_SJIS, std::string(DE_TABLE_UTF8) + ".BMP", {}, 2, 0});
  entries.push_back({"bg01", "bg01.BMP", {}, 1, 1});
}

std::vector<SscgEntry> sscg_entries(Scale scale) {
  // The output name keeps the stem up to the first dot, so "A.B.C" gives A.BMP. Title.PIC and
  // Title.OLD share one output, and the later entry's picture is the one expected.
  if (scale == Scale::Small) {
    return {
        {"Title.PIC", "Title.BMP", {Scene::Landscape, 640, 240, "TITLE"}},
        {"lower.pic", "lower.BMP", {Scene::Abstract, 200, 150, "LOWER"}},
        {"A.B.C", "A.BMP", {Scene::Tile, 48, 32, "ABC"}},
        {std::string(COVER_SJIS) + ".PIC",
         std::string(COVER_UTF8) + ".BMP",
         {Scene::Portrait, 128, 160, "COVER"}},
        {"Title.OLD", "Title.BMP", {Scene::Abstract, 512, 200, "TITLE 2"}},
        {std::string(SOFT_SJIS) + ".X",
         std::string(SOFT_UTF8) + ".BMP",
         {Scene::Tile, 40, 30, "SOFT"}},
        {"Ev_01.CG", "Ev_01.BMP", {Scene::Landscape, 640, 180, "EV 01"}},
    };
  }
  std::vector<SscgEntry> entries;
  for (int i = 0; i < 53; ++i) {
    const auto& size = FULL_SIZES[i % 10];
    // Adding 100 and dropping the first digit pads to two places: 7 becomes "107", then "07".
    const std::string digits = std::to_string(100 + i).substr(1);
    std::string stem = (i % 4 == 1 ? "ss" : "SS") + digits;
    std::string utf8 = stem;
    if (i % 9 == 4) {
      stem = std::string(SUNSET_SJIS) + digits;
      utf8 = std::string(SUNSET_UTF8) + digits;
    }
    entries.push_back(
        {stem + ".PIC",
         utf8 + ".BMP",
         {i % 2 ? Scene::Abstract : Scene::Landscape, size[0], size[1], "SS " + digits}});
  }
  entries.push_back({"SS00.NEW", "SS00.BMP", {Scene::Abstract, 640, 243, "SS 00 NEW"}});
  // The list holds 54 entries here; index 52 is the last one from the loop, so SS00.NEW moves into
  // its place.
  entries.erase(entries.begin() + 52);  // 53 entries, the last replacing the first
  return entries;
}

Json sscg_category(Builder& b, Scale scale, bool shared_records, DiscFile& archive) {
  std::vector<SscgEntry> entries = sscg_entries(scale);
  if (shared_records) add_shared_entries(entries);
  CategoryJson json;
  // Pictures lie in the reverse order of their entries, after the directory's sector.
  std::vector<Encoded> encoded(entries.size());
  for (std::size_t k = 0; k < entries.size(); ++k) {
    // Encoded in entry order although the records are laid out backwards, so picture numbers
    // follow the directory.
    if (entries[k].shares < 0) encoded[k] = b.picture(entries[k].plan, CHUNK_SIZE);
  }
  // Reserves the directory's sector before any record is appended. Its zeros also fill the rest of
  // a name field shorter than NAME_FIELD_SIZE.
  archive.bytes.assign(SECTOR_SIZE, 0);
  std::vector<std::uint32_t> starts(entries.size());
  std::vector<std::uint32_t> sizes(entries.size());
  // The decrement sits in the test because k is unsigned: the body sees the last index down to 0.
  for (std::size_t k = entries.size(); k-- > 0;) {
    if (entries[k].shares >= 0) continue;
    starts[k] = append_in_sectors(archive.bytes, encoded[k].record);
    sizes[k] = static_cast<std::uint32_t>(encoded[k].record.size());
  }
  // A second pass, since a host's start and size are known only once all the records are placed. A
  // host must have its own record, not share another's.
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].shares < 0) continue;
    const auto host = static_cast<std::size_t>(entries[k].shares);
    starts[k] = starts[host];
    sizes[k] = sizes[host] + entries[k].extra;
    // Compares the sizes rounded up to sectors. A host that exactly fills its last sector leaves
    // no room for even one extra byte.
    if ((sizes[k] + SECTOR_SIZE - 1) / SECTOR_SIZE != (sizes[host] + SECTOR_SIZE - 1) / SECTOR_SIZE) {
      fail("a shared record's size reaches another sector");
    }
    encoded[k].picture = encoded[host].picture;
  }
  write_be16(archive.bytes.data(), 0x5353);  // not read
  write_be16(archive.bytes.data() + DIRECTORY_COUNT_FIELD,
             static_cast<std::uint32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t at = directory_entry_offset(i);
    if (at + DIRECTORY_ENTRY_SIZE > DIRECTORY_SIZE) fail("too many SSCG entries");
    write_be16(archive.bytes.data() + at, 0x0101);  // not read
    write_be16(archive.bytes.data() + at + DIRECTORY_START_FIELD, starts[i]);
    archive.bytes[at + 4] = 0x44;  // not read
    write_be24(archive.bytes.data() + at + DIRECTORY_RECORD_SIZE_FIELD, sizes[i]);
    const std::string& field = entries[i].name_field;
    if (field.size() > NAME_FIELD_SIZE) fail("name field too long");
    std::copy(field.begin(), field.end(),
              archive.bytes.begin() + static_cast<long>(at + DIRECTORY_NAME_FIELD));
    json.output(entries[i].output, encoded[i].picture);
    // The stored name goes in as hexadecimal because Shift-JIS bytes are generally not valid
    // UTF-8, which the JSON library insists on when it writes strings out.
    json.layout.push_back({{"start_sector", starts[i]},
                           {"size", sizes[i]},
                           {"name_field", hex_of(field)},
                           {"name", entries[i].output},
                           {"picture", encoded[i].picture}});
  }
  return json.finish("SSCG", "directory", countdown_of(static_cast<std::int32_t>(entries.size())),
                     "entries", Json::object());
}

}  // namespace

// Touches no files; the caller writes the returned Disc. The random draws come from generators
// seeded with `seed`, and moving a category changes the draws of those after it.
Disc build_disc(Scale scale, std::uint64_t seed, bool shared_records) {
  Builder b{Rng{seed}, {}, Json::array(), 0};
  Disc disc;
  std::vector<std::uint8_t> first_bin(FIRST_BIN_SIZE);
  // Bytes that no table covers: noise, which the tool must never interpret.
  Rng noise{seed ^ 0x1571B1Aull};
  // Must come before the tables are written, as it covers the whole buffer. Its separate generator
  // keeps FIRST_BIN_SIZE from affecting the pictures.
  for (auto& byte : first_bin) byte = static_cast<std::uint8_t>(noise.next());

  std::vector<DiscFile> archives;
  Json categories = Json::object();
  auto add = [&](const std::string& base_name, Json section) {
    categories[base_name] = std::move(section);
  };
  for (const Category c : {Category::BGCG, Category::EVENTCG}) {
    DiscFile archive{std::string(catalogue_row(c).base_name) + ".PAK", {}};
    add(std::string(catalogue_row(c).base_name),
        sector_table_category(b, scale, catalogue_row(c), first_bin, archive));
    archives.push_back(std::move(archive));
  }
  {
    DiscFile archive{"CHARCG.PAK", {}};
    add("CHARCG", bundle_category(catalogue_row(Category::CHARCG), 1, charcg_plans(b, scale),
                                  first_bin, archive, Json::object()));
    archives.push_back(std::move(archive));
  }
  {
    // The small disc starts the bundle at sector 60, which shortens it, as its end is fixed.
    const std::uint32_t first = scale == Scale::Full ? 0 : 60;
    const std::uint8_t stored_low = scale == Scale::Full ? 40 : 80;
    DiscFile archive{"PORT.PAK", {}};
    const Json extra = {{"closing_entry",
                         {{"stored_sector", (PORT_END_SECTOR & 0xFF00) | stored_low},
                          {"fixed_sector", PORT_END_SECTOR}}}};
    add("PORT", bundle_category(catalogue_row(Category::PORT), first, port_plans(b, scale, first),
                                first_bin, archive, extra));
    // Has to follow bundle_category, whose table write stores the true closing sector; done
    // earlier, this byte would be overwritten.
    first_bin[INDEX_BLOCK_OFFSET + INDEX_FIXUP_OFFSET] = stored_low;
    // Catches a bundle that outgrew fixed_length and so no longer ends at the fixed-up sector.
    if (archive.bytes.size() != PORT_END_SECTOR * SECTOR_SIZE) fail("PORT bundle too long");
    archives.push_back(std::move(archive));
  }
  {
    DiscFile archive{"TELOPCG.PAK", {}};
    add("TELOPCG", bundle_category(catalogue_row(Category::TELOPCG), 3, telop_plans(b, scale),
                                   first_bin, archive, Json::object()));
    archives.push_back(std::move(archive));
  }
  {
    DiscFile archive{"SSCG.PAK", {}};
    add("SSCG", sscg_category(b, scale, shared_records, archive));
    archives.push_back(std::move(archive));
  }

  // Moved only now, after the last category has written its table into it.
  disc.files.push_back({"1ST.BIN", std::move(first_bin)});
  for (auto& a : archives) disc.files.push_back(std::move(a));
  const Json manifest = {{"scale", scale == Scale::Full ? "full" : "small"},
                         {"seed", seed},
                         {"pictures_file", "pictures.bin"},
                         {"pictures", std::move(b.pictures)},
                         {"categories", std::move(categories)}};
  disc.manifest_json = manifest.dump(2) + "\n";
  disc.pictures_bin = std::move(b.pictures_bin);
  disc.picture_count = b.picture_count;
  return disc;
}
