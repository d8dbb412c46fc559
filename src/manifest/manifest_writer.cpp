/*
 * Writes a Manifest as JSON by walking the field tables: record_json goes through a record's
 * fields and value_json picks the form of each value by its type at compile time, each calling the
 * other for nested records.
 */
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "manifest/manifest.h"
#include "manifest/manifest_fields.h"

using nlohmann::json;

namespace {

// Declared ahead because record_json and value_json call each other.
template <typename T>
json value_json(const T& value);

template <IsRecord Record>
json record_json(const Record& record) {
  json j = json::object();
  for_each_field<Record>([&](const auto& field) {
    const auto& value = record.*field.member;
    if constexpr (requires { value.has_value(); }) {
      // Leaves only the lambda, so just this field is skipped.
      if (!value && field.absent == WhenAbsent::LeftOut) return;
    }
    j[std::string(field.key)] = value_json(value);
  });
  return j;
}

template <typename T>
json value_json(const T& value) {
  if constexpr (IsRecord<T>) {
    return record_json(value);
  } else if constexpr (requires { value.has_value(); }) {
    return value ? value_json(*value) : json(nullptr);
  } else if constexpr (requires { value.begin(); } && !std::is_same_v<T, std::string>) {
    // Strings have begin() too, and without their exclusion above would end up here, split into
    // characters.
    json array = json::array();
    for (const auto& entry : value) array.push_back(value_json(entry));
    return array;
  } else {
    return json(value);
  }
}

}  // namespace

std::string manifest_to_json(const Manifest& manifest) {
  // Names from a disc that are not valid UTF-8 are written with replacement characters rather
  // than ending the run.
  return record_json(manifest).dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}
