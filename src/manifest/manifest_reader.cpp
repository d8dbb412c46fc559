// manifest_from_json: the records are filled straight from the JSON parser's events, with no
// JSON tree in between (a full disc's manifest is some 400 kB, and `pack` reads it first).
//
// The reader keeps a stack of what each open object or array is (a Node) and, in an object,
// which of its keys it is on. One table per record says which key goes into which member; a
// member that is not std::optional, and every array and object but "image", must be there.
// Unknown keys are passed over with whatever they hold, keys may come in any order, and a key
// given twice keeps its last value, as a JSON tree would.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "manifest/manifest.h"

namespace {

using nlohmann::json;

// The one thing a tool other than this one writes as "tool" is refused for.
constexpr std::string_view TOOL = "pak2bmp";
// "not a manifest of pak2bmp"
constexpr std::string_view NOT_OURS = "not a manifest of pak2bmp";

// What an open object or array is. Skip: anything under a key the reader doesn't know, or
// what it refused.
enum class Node : std::uint8_t {
  Skip,
  Top,
  Sources,
  Source,
  Options,
  Only,
  Archives,
  Archive,
  Image,
  Pictures,
  Picture,
  SkippedUnits,
  SkippedUnit,
};

bool is_array(Node n) {
  return n == Node::Sources || n == Node::Only || n == Node::Archives || n == Node::Pictures ||
         n == Node::SkippedUnits;
}

// The record each entry of an array is; Skip for "only", whose entries are strings.
Node entry_of(Node array) {
  switch (array) {
    case Node::Sources:
      return Node::Source;
    case Node::Archives:
      return Node::Archive;
    case Node::Pictures:
      return Node::Picture;
    case Node::SkippedUnits:
      return Node::SkippedUnit;
    default:
      return Node::Skip;
  }
}

// Where a key's value goes: a member of the record, or an array or object of its own.
template <typename Record>
using Target = std::variant<std::string Record::*, std::optional<std::string> Record::*,
                            std::int32_t Record::*, std::optional<std::int32_t> Record::*,
                            std::int64_t Record::*, std::uint32_t Record::*, bool Record::*, Node>;

template <typename Record>
struct Field {
  std::string_view key;
  Target<Record> target;
};

constexpr Field<Manifest> TOP_FIELDS[] = {{"tool", &Manifest::tool},
                                          {"version", &Manifest::version},
                                          {"sources", Node::Sources},
                                          {"options", Node::Options},
                                          {"archives", Node::Archives}};

constexpr Field<ManifestSource> SOURCE_FIELDS[] = {{"path", &ManifestSource::path},
                                                   {"kind", &ManifestSource::kind}};

constexpr Field<ManifestOptions> OPTION_FIELDS[] = {{"format", &ManifestOptions::format},
                                                    {"half_width", &ManifestOptions::half_width},
                                                    {"only", Node::Only}};

constexpr Field<ManifestArchive> ARCHIVE_FIELDS[] = {{"name", &ManifestArchive::name},
                                                     {"source", &ManifestArchive::source},
                                                     {"path", &ManifestArchive::path},
                                                     {"folder", &ManifestArchive::folder},
                                                     {"size", &ManifestArchive::size},
                                                     {"crc32", &ManifestArchive::crc32},
                                                     {"image", Node::Image},
                                                     {"pictures", Node::Pictures},
                                                     {"skipped_units", Node::SkippedUnits}};

constexpr Field<ManifestImageExtent> IMAGE_FIELDS[] = {
    {"path", &ManifestImageExtent::path},
    {"data_file", &ManifestImageExtent::data_file},
    {"track", &ManifestImageExtent::track},
    {"mode", &ManifestImageExtent::mode},
    {"extent_sector", &ManifestImageExtent::extent_sector},
    {"size", &ManifestImageExtent::size}};

constexpr Field<ManifestPicture> PICTURE_FIELDS[] = {
    {"file", &ManifestPicture::file},
    {"stem", &ManifestPicture::stem},
    {"renamed_from", &ManifestPicture::renamed_from},
    {"unit", &ManifestPicture::unit},
    {"item", &ManifestPicture::item},
    {"offset", &ManifestPicture::offset},
    {"length", &ManifestPicture::length},
    {"crc32", &ManifestPicture::crc32},
    {"width", &ManifestPicture::width},
    {"height", &ManifestPicture::height},
    {"status", &ManifestPicture::status},
    {"reason", &ManifestPicture::reason}};

constexpr Field<ManifestSkippedUnit> SKIPPED_UNIT_FIELDS[] = {
    {"label", &ManifestSkippedUnit::label},
    {"unit", &ManifestSkippedUnit::unit},
    {"reason", &ManifestSkippedUnit::reason}};

template <typename Record, std::size_t N>
std::span<const Field<Record>> fields_of(const Field<Record> (&table)[N]) {
  return table;
}

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};

template <typename Record, typename T>
constexpr bool is_optional_member(T Record::*) {
  return is_optional<T>::value;
}

template <typename Record>
bool required(const Target<Record>& target) {
  return std::visit(
      [](auto member) {
        if constexpr (std::is_same_v<decltype(member), Node>) {
          return member != Node::Image;
        } else {
          return !is_optional_member(member);
        }
      },
      target);
}

// One value that is not an object or array, as the parser reports it.
struct Scalar {
  enum class Kind : std::uint8_t { Null, Boolean, Signed, Unsigned, Fraction, String } kind;
  bool boolean = false;
  std::int64_t signed_value = 0;      // Signed: the parser's, below zero (or -0)
  std::uint64_t unsigned_value = 0;   // Unsigned
  const std::string* text = nullptr;  // String: the string; Fraction: the number as written
};

const char* described(const Scalar& v) {
  switch (v.kind) {
    case Scalar::Kind::Null:
      return "null";
    case Scalar::Kind::Boolean:
      return "a boolean";
    case Scalar::Kind::Signed:
    case Scalar::Kind::Unsigned:
      return "an integer";
    case Scalar::Kind::Fraction:
      return "a number with a fraction or exponent";
    case Scalar::Kind::String:
      return "a string";
  }
  return "a value";
}

const char* described(Node n) {
  if (n == Node::Image) return "an object or null";
  return is_array(n) ? "an array" : "an object";
}

// What each member takes, for the message when it gets something else.
template <typename T>
constexpr const char* WANTED = "an integer";
template <>
constexpr const char* WANTED<std::optional<std::int32_t>> = "an integer or null";
template <>
constexpr const char* WANTED<std::string> = "a string";
template <>
constexpr const char* WANTED<std::optional<std::string>> = "a string or null";
template <>
constexpr const char* WANTED<bool> = "a boolean";

enum class Fit : std::uint8_t { Taken, WrongType, OutOfRange };

Fit assign(std::string& to, const Scalar& v) {
  if (v.kind != Scalar::Kind::String) return Fit::WrongType;
  to = *v.text;
  return Fit::Taken;
}

Fit assign(bool& to, const Scalar& v) {
  if (v.kind != Scalar::Kind::Boolean) return Fit::WrongType;
  to = v.boolean;
  return Fit::Taken;
}

// A number the parser could not hold as a 64-bit integer comes as a fraction; written without
// a point or exponent it is an integer, only out of every member's range.
bool written_as_integer(const std::string& text) {
  return text.find_first_of(".eE") == std::string::npos;
}

template <std::integral Int>
Fit assign(Int& to, const Scalar& v) {
  if (v.kind == Scalar::Kind::Signed) {
    if (!std::in_range<Int>(v.signed_value)) return Fit::OutOfRange;
    to = static_cast<Int>(v.signed_value);
    return Fit::Taken;
  }
  if (v.kind == Scalar::Kind::Unsigned) {
    if (!std::in_range<Int>(v.unsigned_value)) return Fit::OutOfRange;
    to = static_cast<Int>(v.unsigned_value);
    return Fit::Taken;
  }
  if (v.kind == Scalar::Kind::Fraction && written_as_integer(*v.text)) return Fit::OutOfRange;
  return Fit::WrongType;
}

template <typename T>
Fit assign(std::optional<T>& to, const Scalar& v) {
  if (v.kind == Scalar::Kind::Null) {
    to.reset();
    return Fit::Taken;
  }
  T value{};
  const Fit fit = assign(value, v);
  if (fit == Fit::Taken) to = std::move(value);
  return fit;
}

std::string number_text(const Scalar& v) {
  if (v.kind == Scalar::Kind::Signed) return std::to_string(v.signed_value);
  if (v.kind == Scalar::Kind::Unsigned) return std::to_string(v.unsigned_value);
  return *v.text;
}

// The reader of one manifest: the events of json::sax_parse in, the records out.
class ManifestReader {
 public:
  // The parser's events. Each returns true to read on; a refused value is noted and passed over
  // so that a wrong "tool" further on can still be told.
  bool null() { return value({Scalar::Kind::Null}); }
  bool boolean(bool b) { return value({Scalar::Kind::Boolean, b}); }
  bool number_integer(std::int64_t n) { return value({Scalar::Kind::Signed, false, n}); }
  bool number_unsigned(std::uint64_t n) { return value({Scalar::Kind::Unsigned, false, 0, n}); }
  bool number_float(double, const std::string& text) {
    return value({Scalar::Kind::Fraction, false, 0, 0, &text});
  }
  bool string(std::string& s) { return value({Scalar::Kind::String, false, 0, 0, &s}); }
  bool binary(json::binary_t&) { return true; }  // JSON text has none
  bool start_object(std::size_t) { return open(false); }
  bool start_array(std::size_t) { return open(true); }
  bool key(std::string& name);
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    syntax_error_ = e.what();
    return false;
  }

  // The reason the text is not a manifest: the syntax error, else what is wrong with "tool",
  // else the first thing refused. Empty when it is one.
  const std::string& error() const { return syntax_error_.empty() ? error_ : syntax_error_; }
  Manifest& manifest() { return read_; }

 private:
  struct Frame {
    Node node;
    std::string_view name;    // the key it is under, for the path in a message
    int field = -1;           // object: the index of the current key in its table, -1: unknown
    std::uint32_t seen = 0;   // object: the keys of its table met so far
    std::size_t entries = 0;  // array: entries begun so far
  };

  // How much a reason counts: one about "tool" says the file is someone else's, which explains
  // whatever else is wrong with it.
  enum class Weight : std::uint8_t { Content, Tool };

  bool value(const Scalar& v);
  bool open(bool array);
  bool close();
  void open_child(Node child);
  void take_entry(Frame& array, const Scalar& v);
  Node begin_entry(Frame& array, bool is_array_value);

  template <typename Record>
  void take(Record& record, const Field<Record>& field, const Scalar& v);
  template <typename Record>
  Node child_of(const Field<Record>& field, bool array);
  template <typename Record>
  void check_complete(const Frame& frame, std::span<const Field<Record>> fields);
  template <typename Fn>
  void with_record(Node node, Fn&& fn);

  ManifestArchive& archive() { return read_.archives.back(); }
  std::string where(std::size_t depth) const;
  void refuse(std::string_view key, const std::string& what);
  void note(std::string reason, Weight weight);

  Manifest read_;
  std::vector<Frame> frames_;
  std::string error_;
  Weight error_weight_ = Weight::Content;
  std::string syntax_error_;
};

// Calls fn(record, its fields) for the record an object node is.
template <typename Fn>
void ManifestReader::with_record(Node node, Fn&& fn) {
  switch (node) {
    case Node::Top:
      return fn(read_, fields_of(TOP_FIELDS));
    case Node::Source:
      return fn(read_.sources.back(), fields_of(SOURCE_FIELDS));
    case Node::Options:
      return fn(read_.options, fields_of(OPTION_FIELDS));
    case Node::Archive:
      return fn(archive(), fields_of(ARCHIVE_FIELDS));
    case Node::Image:
      return fn(*archive().image, fields_of(IMAGE_FIELDS));
    case Node::Picture:
      return fn(archive().pictures.back(), fields_of(PICTURE_FIELDS));
    case Node::SkippedUnit:
      return fn(archive().skipped_units.back(), fields_of(SKIPPED_UNIT_FIELDS));
    default:
      return;
  }
}

bool ManifestReader::key(std::string& name) {
  Frame& frame = frames_.back();
  with_record(frame.node, [&](auto&, auto fields) {
    frame.field = -1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key == name) {
        frame.field = static_cast<int>(i);
        frame.seen |= std::uint32_t{1} << i;
        return;
      }
    }
  });
  return true;
}

bool ManifestReader::value(const Scalar& v) {
  if (frames_.empty()) {
    note(std::string("the manifest must be a JSON object, not ") + described(v), Weight::Tool);
    return true;
  }
  Frame& frame = frames_.back();
  if (is_array(frame.node)) {
    take_entry(frame, v);
  } else if (frame.field >= 0) {
    with_record(frame.node, [&](auto& record, auto fields) {
      take(record, fields[static_cast<std::size_t>(frame.field)], v);
    });
  }
  return true;
}

template <typename Record>
void ManifestReader::take(Record& record, const Field<Record>& field, const Scalar& v) {
  std::visit(
      [&](auto member) {
        if constexpr (std::is_same_v<decltype(member), Node>) {
          if (member == Node::Image && v.kind == Scalar::Kind::Null) {
            archive().image.reset();
          } else {
            refuse(field.key,
                   std::string("must be ") + described(member) + ", not " + described(v));
          }
        } else {
          using Member = std::remove_cvref_t<decltype(record.*member)>;
          const Fit fit = assign(record.*member, v);
          if (fit == Fit::WrongType) {
            refuse(field.key, std::string("must be ") + WANTED<Member> + ", not " + described(v));
          } else if (fit == Fit::OutOfRange) {
            refuse(field.key, "is out of range: " + number_text(v));
          }
        }
      },
      field.target);
}

void ManifestReader::take_entry(Frame& array, const Scalar& v) {
  ++array.entries;
  if (array.node == Node::Only && v.kind == Scalar::Kind::String) {
    read_.options.only.push_back(*v.text);
    return;
  }
  const char* wanted = array.node == Node::Only ? "a string" : "an object";
  note(where(frames_.size()) + "[" + std::to_string(array.entries - 1) + "] must be " + wanted +
           ", not " + described(v),
       Weight::Content);
}

bool ManifestReader::open(bool array) {
  if (frames_.empty()) {
    if (array) note("the manifest must be a JSON object, not an array", Weight::Tool);
    frames_.push_back({array ? Node::Skip : Node::Top, {}});
    return true;
  }
  Frame& parent = frames_.back();
  Node child = Node::Skip;
  std::string_view name;
  if (is_array(parent.node)) {
    child = begin_entry(parent, array);
  } else if (parent.field >= 0) {
    with_record(parent.node, [&](auto&, auto fields) {
      const auto& field = fields[static_cast<std::size_t>(parent.field)];
      name = field.key;
      child = child_of(field, array);
    });
  }
  open_child(child);
  frames_.push_back({child, name});
  return true;
}

// The node an array or object under a known key opens, or Skip when the key wants something
// else.
template <typename Record>
Node ManifestReader::child_of(const Field<Record>& field, bool array) {
  const Node* child = std::get_if<Node>(&field.target);
  if (child != nullptr && is_array(*child) == array) return *child;
  std::visit(
      [&](auto member) {
        const char* wanted = nullptr;
        if constexpr (std::is_same_v<decltype(member), Node>) {
          wanted = described(member);
        } else {
          wanted = WANTED<std::remove_cvref_t<decltype(std::declval<Record&>().*member)>>;
        }
        refuse(field.key,
               std::string("must be ") + wanted + ", not " + (array ? "an array" : "an object"));
      },
      field.target);
  return Node::Skip;
}

// The record an entry of an array opens, made room for.
Node ManifestReader::begin_entry(Frame& array, bool is_array_value) {
  ++array.entries;
  const Node entry = entry_of(array.node);
  if (entry == Node::Skip || is_array_value) {
    note(where(frames_.size()) + "[" + std::to_string(array.entries - 1) + "] must be " +
             (entry == Node::Skip ? "a string" : "an object") + ", not " +
             (is_array_value ? "an array" : "an object"),
         Weight::Content);
    return Node::Skip;
  }
  switch (entry) {
    case Node::Source:
      read_.sources.emplace_back();
      break;
    case Node::Archive:
      read_.archives.emplace_back();
      break;
    case Node::Picture:
      archive().pictures.emplace_back();
      break;
    case Node::SkippedUnit:
      archive().skipped_units.emplace_back();
      break;
    default:
      break;
  }
  return entry;
}

// An array or object under a known key starts afresh (a key given twice keeps the last).
void ManifestReader::open_child(Node child) {
  switch (child) {
    case Node::Sources:
      read_.sources.clear();
      break;
    case Node::Options:
      read_.options = ManifestOptions{};
      break;
    case Node::Only:
      read_.options.only.clear();
      break;
    case Node::Archives:
      read_.archives.clear();
      break;
    case Node::Image:
      archive().image.emplace();
      break;
    case Node::Pictures:
      archive().pictures.clear();
      break;
    case Node::SkippedUnits:
      archive().skipped_units.clear();
      break;
    default:
      break;
  }
}

bool ManifestReader::close() {
  const Frame& frame = frames_.back();
  with_record(frame.node, [&](auto&, auto fields) { check_complete(frame, fields); });
  if (frame.node == Node::Top && read_.tool != TOOL) note(std::string(NOT_OURS), Weight::Tool);
  frames_.pop_back();
  return true;
}

template <typename Record>
void ManifestReader::check_complete(const Frame& frame, std::span<const Field<Record>> fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if ((frame.seen & (std::uint32_t{1} << i)) == 0 && required(fields[i].target)) {
      refuse(fields[i].key, "is missing");
      return;
    }
  }
}

// The path of the record open at `depth` frames, as "archives[0].pictures[12]"; empty for the
// top object.
std::string ManifestReader::where(std::size_t depth) const {
  std::string path;
  for (std::size_t i = 1; i < depth; ++i) {
    const Frame& parent = frames_[i - 1];
    if (is_array(parent.node)) {
      path += "[" + std::to_string(parent.entries - 1) + "]";
    } else {
      if (!path.empty()) path += ".";
      path += frames_[i].name;
    }
  }
  return path;
}

// Notes that the current record's `key` holds what it may not, or is missing.
void ManifestReader::refuse(std::string_view key, const std::string& what) {
  const std::string path = where(frames_.size());
  const Weight weight =
      frames_.back().node == Node::Top && key == "tool" ? Weight::Tool : Weight::Content;
  note((path.empty() ? "" : path + ": ") + "\"" + std::string(key) + "\" " + what, weight);
}

// Keeps the first reason, unless a weightier one comes.
void ManifestReader::note(std::string reason, Weight weight) {
  if (!error_.empty() && weight <= error_weight_) return;
  error_ = std::move(reason);
  error_weight_ = weight;
}

}  // namespace

bool manifest_from_json(std::string_view text, Manifest& manifest, std::string& error) {
  ManifestReader reader;
  // The parser reports a syntax error through the reader; an exception is the library's own
  // failure, which ends here.
  try {
    json::sax_parse(text, &reader);
  } catch (const json::exception& e) {
    error = e.what();
    return false;
  }
  if (!reader.error().empty()) {
    error = reader.error();
    return false;
  }
  manifest = std::move(reader.manifest());
  return true;
}
