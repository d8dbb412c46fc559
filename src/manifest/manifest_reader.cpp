// manifest_from_json: the text is parsed into the JSON library's tree, keys in the order
// written, and the tree read into the records by the tables of manifest_fields.h. A full disc's
// manifest (some 570 kB with the files' records, 400 kB without) takes about 14 ms and 3 MB this
// way (11 ms and 2.7 MB without), against 3 ms and 0.6 MB read straight from the parser's events
// (bench/bench_manifest.cpp); pack copies the disc meanwhile, so that pack with one picture takes
// no longer.
//
// Unknown keys are passed over with whatever they hold, keys may come in any order, and a key
// given twice keeps its last value. The reason given is the weightiest met (one about "tool"
// says whose file it is), and among those of one weight the first in the text. The reasons' words
// are in texts/error_texts (manifest_reason).
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.h"
#include "manifest/manifest.h"
#include "manifest/manifest_fields.h"

namespace {

using Json = nlohmann::ordered_json;

// The one thing a tool other than this one writes as "tool" is refused for.
constexpr std::string_view TOOL = "pak2bmp";

// A manifest nests 5 deep (the top, "archives", an archive, "pictures", a picture). Text that
// nests deeper, even under a key of no meaning here, is refused as soon as it does, before each
// level costs memory.
constexpr std::size_t MAX_DEPTH = 16;
// The longest string a manifest holds is a path: at most 32,767 UTF-16 units on Windows, and
// each of them at most 3 bytes of UTF-8. A longer one is refused, so that no record, path or
// message is made of megabytes of text.
constexpr std::size_t MAX_STRING_BYTES = 3 * 32'767;

// The library's tree builder, stopped at the first syntax error or the first thing beyond the
// limits above, with the reason kept. An integer beyond 64 bits is kept as the binary value of
// its text (JSON text has no binary values of its own), so that a message can quote it.
class BoundedTreeBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;
  explicit BoundedTreeBuilder(Json& root) : Base(root, false) {}

  bool number_float(double value, const std::string& text) {
    if (text.find_first_of(".eE") != std::string::npos) return Base::number_float(value, text);
    Json::binary_t digits(std::vector<std::uint8_t>(text.begin(), text.end()));
    return Base::binary(digits);
  }
  bool string(std::string& s) { return short_enough(s) && Base::string(s); }
  bool key(std::string& s) { return short_enough(s) && Base::key(s); }
  bool start_object(std::size_t n) { return deeper() && Base::start_object(n); }
  bool start_array(std::size_t n) { return deeper() && Base::start_array(n); }
  bool end_object() {
    --depth_;
    return Base::end_object();
  }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error = Error{ErrorCode::ManifestNotJson, {}, {.reason = e.what()}};
    return false;
  }

  std::optional<Error> error;  // none while all is well

 private:
  bool deeper() {
    if (++depth_ <= MAX_DEPTH) return true;
    error = Error{ErrorCode::ManifestTooDeep, {}, {.limit = MAX_DEPTH}};
    return false;
  }
  bool short_enough(const std::string& s) {
    if (s.size() <= MAX_STRING_BYTES) return true;
    error = Error{ErrorCode::ManifestLongString,
                  {},
                  {.bytes = static_cast<std::int64_t>(s.size()), .limit = MAX_STRING_BYTES}};
    return false;
  }

  std::size_t depth_ = 0;
};

JsonKind kind_of(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return JsonKind::Null;
    case Json::value_t::boolean:
      return JsonKind::Boolean;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::binary:
      return JsonKind::Integer;
    case Json::value_t::number_float:
      return JsonKind::Fraction;
    case Json::value_t::string:
      return JsonKind::String;
    case Json::value_t::object:
      return JsonKind::Object;
    case Json::value_t::array:
      return JsonKind::Array;
    case Json::value_t::discarded:
      break;
  }
  return JsonKind::Value;
}

// What each member takes, for the refusal when it gets something else.
template <typename T>
constexpr JsonKind WANTED = JsonKind::Integer;
template <>
constexpr JsonKind WANTED<std::optional<std::int32_t>> = JsonKind::IntegerOrNull;
template <>
constexpr JsonKind WANTED<std::optional<std::int64_t>> = JsonKind::IntegerOrNull;
template <>
constexpr JsonKind WANTED<std::optional<std::uint32_t>> = JsonKind::IntegerOrNull;
template <>
constexpr JsonKind WANTED<std::string> = JsonKind::String;
template <>
constexpr JsonKind WANTED<std::optional<std::string>> = JsonKind::StringOrNull;
template <>
constexpr JsonKind WANTED<bool> = JsonKind::Boolean;

enum class Fit : std::uint8_t { Taken, WrongType, OutOfRange };

Fit assign(std::string& to, const Json& v) {
  if (!v.is_string()) return Fit::WrongType;
  to = v.get_ref<const std::string&>();
  return Fit::Taken;
}

Fit assign(bool& to, const Json& v) {
  if (!v.is_boolean()) return Fit::WrongType;
  to = v.get<bool>();
  return Fit::Taken;
}

template <std::integral Int>
Fit assign(Int& to, const Json& v) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (!std::in_range<Int>(n)) return Fit::OutOfRange;
    to = static_cast<Int>(n);
    return Fit::Taken;
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (!std::in_range<Int>(n)) return Fit::OutOfRange;
    to = static_cast<Int>(n);
    return Fit::Taken;
  }
  return v.is_binary() ? Fit::OutOfRange : Fit::WrongType;
}

template <typename T>
Fit assign(std::optional<T>& to, const Json& v) {
  if (v.is_null()) {
    to.reset();
    return Fit::Taken;
  }
  T value{};
  const Fit fit = assign(value, v);
  if (fit == Fit::Taken) to = std::move(value);
  return fit;
}

std::string number_text(const Json& v) {
  if (!v.is_binary()) return v.dump();
  return {v.get_binary().begin(), v.get_binary().end()};
}

std::string entry_path(const std::string& array, std::size_t index) {
  return array + "[" + std::to_string(index) + "]";
}

class ManifestReader {
 public:
  // Why the tree is not a manifest, or none when it is one.
  std::optional<Error> read(const Json& top, Manifest& manifest) {
    if (!top.is_object()) {
      note({ErrorCode::ManifestNotAnObject, {}, {.held = kind_of(top)}}, Weight::Tool);
    } else {
      read_record(top, manifest, "");
      if (manifest.tool != TOOL) note({ErrorCode::ManifestNotOurs}, Weight::Tool);
    }
    return std::move(error_);
  }

 private:
  // How much a reason counts: one about "tool" says the file is someone else's, which explains
  // whatever else is wrong with it.
  enum class Weight : std::uint8_t { Content, Tool };

  // The object's keys of Record's table into its members, in the order written; then the first
  // key of the table that must be there and is not.
  template <IsRecord Record>
  void read_record(const Json& object, Record& record, const std::string& path) {
    std::uint32_t seen = 0;
    for (auto it = object.begin(); it != object.end(); ++it) {
      std::uint32_t bit = 1;
      for_each_field<Record>([&](const auto& field) {
        if (field.key == it.key()) {
          seen |= bit;
          read_value(record.*field.member, it.value(), path, field.key);
        }
        bit <<= 1;
      });
    }
    std::uint32_t bit = 1;
    bool missing = false;
    for_each_field<Record>([&](const auto& field) {
      using Member = std::remove_cvref_t<decltype(record.*field.member)>;
      constexpr bool optional = requires(Member m) { m.has_value(); };
      if (!missing && !optional && (seen & bit) == 0) {
        refuse(path, field.key, ErrorCode::ManifestKeyMissing);
        missing = true;
      }
      bit <<= 1;
    });
  }

  template <typename T>
  void read_value(T& to, const Json& v, const std::string& path, std::string_view key) {
    if constexpr (IsRecord<T>) {
      if (!v.is_object()) return refuse(path, key, JsonKind::Object, v);
      to = T{};
      read_record(v, to, child_path(path, key));
    } else if constexpr (std::is_same_v<T, std::optional<ManifestImageExtent>>) {
      if (v.is_null()) return to.reset();
      if (!v.is_object()) return refuse(path, key, JsonKind::ObjectOrNull, v);
      read_record(v, to.emplace(), child_path(path, key));
    } else if constexpr (requires { to.emplace_back(); } && !std::is_same_v<T, std::string>) {
      if (!v.is_array()) return refuse(path, key, JsonKind::Array, v);
      to.clear();
      const std::string here = child_path(path, key);
      for (std::size_t i = 0; i < v.size(); ++i) read_entry(to, v[i], entry_path(here, i));
    } else {
      const Fit fit = assign(to, v);
      if (fit == Fit::WrongType) refuse(path, key, WANTED<T>, v);
      if (fit == Fit::OutOfRange) {
        refuse(path, key, ErrorCode::ManifestKeyOutOfRange, {.value = number_text(v)});
      }
    }
  }

  template <typename Entry>
  void read_entry(std::vector<Entry>& to, const Json& v, const std::string& path) {
    if constexpr (IsRecord<Entry>) {
      if (!v.is_object()) return refuse_entry(path, JsonKind::Object, v);
      read_record(v, to.emplace_back(), path);
    } else {
      if (!v.is_string()) return refuse_entry(path, JsonKind::String, v);
      to.push_back(v.get<std::string>());
    }
  }

  static std::string child_path(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
  }

  // Notes that the record at `path` holds what it may not under `key`, or lacks it.
  void refuse(const std::string& path, std::string_view key, ErrorCode code,
              ErrorDetail detail = {}) {
    const Weight weight = path.empty() && key == "tool" ? Weight::Tool : Weight::Content;
    detail.other = path;
    detail.name = std::string(key);
    note({code, {}, std::move(detail)}, weight);
  }
  void refuse(const std::string& path, std::string_view key, JsonKind wanted, const Json& v) {
    refuse(path, key, ErrorCode::ManifestKeyWrongType, {.wanted = wanted, .held = kind_of(v)});
  }
  void refuse_entry(const std::string& path, JsonKind wanted, const Json& v) {
    note({ErrorCode::ManifestEntryWrongType,
          {},
          {.other = path, .wanted = wanted, .held = kind_of(v)}},
         Weight::Content);
  }

  // Keeps the first reason, unless a weightier one comes.
  void note(Error error, Weight weight) {
    if (error_ && weight <= error_weight_) return;
    error_ = std::move(error);
    error_weight_ = weight;
  }

  std::optional<Error> error_;
  Weight error_weight_ = Weight::Content;
};

}  // namespace

Result<Manifest> manifest_from_json(std::string_view text) {
  if (std::cmp_greater(text.size(), MAX_MANIFEST_BYTES)) return Error{ErrorCode::ManifestTooLarge};
  Json tree;
  BoundedTreeBuilder builder(tree);
  // The parser reports a syntax error through the builder; an exception is the library's own
  // failure, which ends here.
  try {
    if (!Json::sax_parse(text, &builder)) return std::move(*builder.error);
  } catch (const Json::exception& e) {
    return Error{ErrorCode::ManifestNotJson, {}, {.reason = e.what()}};
  }
  Manifest read;
  if (std::optional<Error> error = ManifestReader().read(tree, read)) return std::move(*error);
  return read;
}
