// manifest_from_json: the text is parsed into the JSON library's tree, keys in the order
// written, and the tree read into the records by the tables of manifest_fields.h. A full disc's
// manifest (some 570 kB with the files' records, 400 kB without) takes about 14 ms and 3 MB this
// way (11 ms and 2.7 MB without), against 3 ms and 0.6 MB read straight from the parser's events
// (bench/bench_manifest.cpp); pack copies the disc meanwhile, so that pack with one picture takes
// no longer.
//
// Unknown keys are passed over with whatever they hold, keys may come in any order, and a key
// given twice keeps its last value. The reason given is the weightiest met (one about "tool"
// says whose file it is), and among those of one weight the first in the text.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "manifest/manifest.h"
#include "manifest/manifest_fields.h"

namespace {

using Json = nlohmann::ordered_json;

// The one thing a tool other than this one writes as "tool" is refused for.
constexpr std::string_view TOOL = "pak2bmp";
constexpr std::string_view NOT_OURS = "not a manifest of pak2bmp";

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
    reason = e.what();
    return false;
  }

  std::string reason;  // empty while all is well

 private:
  bool deeper() {
    if (++depth_ <= MAX_DEPTH) return true;
    reason = "it nests arrays and objects more than " + std::to_string(MAX_DEPTH) +
             " deep, which no manifest does";
    return false;
  }
  bool short_enough(const std::string& s) {
    if (s.size() <= MAX_STRING_BYTES) return true;
    reason = "it holds a string of " + std::to_string(s.size()) +
             " bytes, longer than any path or name can be (" + std::to_string(MAX_STRING_BYTES) +
             ")";
    return false;
  }

  std::size_t depth_ = 0;
};

const char* described(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::binary:
      return "an integer";
    case Json::value_t::number_float:
      return "a number with a fraction or exponent";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::discarded:
      break;
  }
  return "a value";
}

// What each member takes, for the message when it gets something else.
template <typename T>
constexpr const char* WANTED = "an integer";
template <>
constexpr const char* WANTED<std::optional<std::int32_t>> = "an integer or null";
template <>
constexpr const char* WANTED<std::optional<std::int64_t>> = "an integer or null";
template <>
constexpr const char* WANTED<std::optional<std::uint32_t>> = "an integer or null";
template <>
constexpr const char* WANTED<std::string> = "a string";
template <>
constexpr const char* WANTED<std::optional<std::string>> = "a string or null";
template <>
constexpr const char* WANTED<bool> = "a boolean";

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
  // The reason the tree is not a manifest, or empty when it is one.
  std::string read(const Json& top, Manifest& manifest) {
    if (!top.is_object()) {
      note(std::string("the manifest must be a JSON object, not ") + described(top), Weight::Tool);
    } else {
      read_record(top, manifest, "");
      if (manifest.tool != TOOL) note(std::string(NOT_OURS), Weight::Tool);
    }
    return error_;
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
        refuse(path, field.key, "is missing");
        missing = true;
      }
      bit <<= 1;
    });
  }

  template <typename T>
  void read_value(T& to, const Json& v, const std::string& path, std::string_view key) {
    if constexpr (IsRecord<T>) {
      if (!v.is_object()) return refuse(path, key, must_be("an object", v));
      to = T{};
      read_record(v, to, child_path(path, key));
    } else if constexpr (std::is_same_v<T, std::optional<ManifestImageExtent>>) {
      if (v.is_null()) return to.reset();
      if (!v.is_object()) return refuse(path, key, must_be("an object or null", v));
      read_record(v, to.emplace(), child_path(path, key));
    } else if constexpr (requires { to.emplace_back(); } && !std::is_same_v<T, std::string>) {
      if (!v.is_array()) return refuse(path, key, must_be("an array", v));
      to.clear();
      const std::string here = child_path(path, key);
      for (std::size_t i = 0; i < v.size(); ++i) read_entry(to, v[i], entry_path(here, i));
    } else {
      const Fit fit = assign(to, v);
      if (fit == Fit::WrongType) refuse(path, key, must_be(WANTED<T>, v));
      if (fit == Fit::OutOfRange) refuse(path, key, "is out of range: " + number_text(v));
    }
  }

  template <typename Entry>
  void read_entry(std::vector<Entry>& to, const Json& v, const std::string& path) {
    if constexpr (IsRecord<Entry>) {
      if (!v.is_object()) return note(path + " " + must_be("an object", v), Weight::Content);
      read_record(v, to.emplace_back(), path);
    } else {
      if (!v.is_string()) return note(path + " " + must_be("a string", v), Weight::Content);
      to.push_back(v.get<std::string>());
    }
  }

  static std::string must_be(const char* wanted, const Json& v) {
    return std::string("must be ") + wanted + ", not " + described(v);
  }

  static std::string child_path(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
  }

  // Notes that the record at `path` holds what it may not under `key`, or lacks it.
  void refuse(const std::string& path, std::string_view key, const std::string& what) {
    const Weight weight = path.empty() && key == "tool" ? Weight::Tool : Weight::Content;
    note((path.empty() ? "" : path + ": ") + "\"" + std::string(key) + "\" " + what, weight);
  }

  // Keeps the first reason, unless a weightier one comes.
  void note(std::string reason, Weight weight) {
    if (!error_.empty() && weight <= error_weight_) return;
    error_ = std::move(reason);
    error_weight_ = weight;
  }

  std::string error_;
  Weight error_weight_ = Weight::Content;
};

}  // namespace

bool manifest_from_json(std::string_view text, Manifest& manifest, std::string& error) {
  if (std::cmp_greater(text.size(), MAX_MANIFEST_BYTES)) {
    error = std::string(MANIFEST_TOO_LARGE);
    return false;
  }
  Json tree;
  BoundedTreeBuilder builder(tree);
  // The parser reports a syntax error through the builder; an exception is the library's own
  // failure, which ends here.
  try {
    if (!Json::sax_parse(text, &builder)) {
      error = builder.reason;
      return false;
    }
  } catch (const Json::exception& e) {
    error = e.what();
    return false;
  }
  Manifest read;
  error = ManifestReader().read(tree, read);
  if (!error.empty()) return false;
  manifest = std::move(read);
  return true;
}
