// The keys of manifest.json, once: for each record, which key holds which member. The writer
// (manifest_writer.cpp) and the reader (manifest_reader.cpp) both go by these tables. A member that
// is not std::optional must be there when read; an optional one may be absent or null, and is
// written as null or left out as its field says.
#pragma once

#include <string_view>
#include <tuple>
#include <type_traits>

#include "manifest/manifest.h"

// How an optional member without a value is written.
enum class WhenAbsent : unsigned char { Null, LeftOut };

template <typename Record, typename Member>
struct Field {
  std::string_view key;
  Member Record::*member;
  WhenAbsent absent = WhenAbsent::Null;
};

template <typename Record>
using RecordOf = std::type_identity<Record>;

constexpr auto fields(RecordOf<Manifest>) {
  return std::tuple{Field<Manifest, std::string>{"tool", &Manifest::tool},
                    Field<Manifest, std::string>{"version", &Manifest::version},
                    Field<Manifest, std::vector<ManifestSource>>{"sources", &Manifest::sources},
                    Field<Manifest, ManifestOptions>{"options", &Manifest::options},
                    Field<Manifest, std::vector<ManifestArchive>>{"archives", &Manifest::archives}};
}

constexpr auto fields(RecordOf<ManifestSource>) {
  return std::tuple{Field<ManifestSource, std::string>{"path", &ManifestSource::path},
                    Field<ManifestSource, std::string>{"kind", &ManifestSource::kind}};
}

constexpr auto fields(RecordOf<ManifestOptions>) {
  return std::tuple{
      Field<ManifestOptions, std::string>{"format", &ManifestOptions::format},
      Field<ManifestOptions, bool>{"half_width", &ManifestOptions::half_width},
      Field<ManifestOptions, std::vector<std::string>>{"only", &ManifestOptions::only}};
}

constexpr auto fields(RecordOf<ManifestArchive>) {
  using A = ManifestArchive;
  return std::tuple{
      Field<A, std::string>{"name", &A::name},
      Field<A, std::int32_t>{"source", &A::source},
      Field<A, std::string>{"path", &A::path},
      Field<A, std::string>{"folder", &A::folder},
      Field<A, std::int64_t>{"size", &A::size},
      Field<A, std::uint32_t>{"crc32", &A::crc32},
      Field<A, std::optional<ManifestImageExtent>>{"image", &A::image, WhenAbsent::LeftOut},
      Field<A, std::vector<ManifestPicture>>{"pictures", &A::pictures},
      Field<A, std::vector<ManifestSkippedUnit>>{"skipped_units", &A::skipped_units}};
}

constexpr auto fields(RecordOf<ManifestImageExtent>) {
  using I = ManifestImageExtent;
  return std::tuple{Field<I, std::string>{"path", &I::path},
                    Field<I, std::string>{"data_file", &I::data_file},
                    Field<I, std::int32_t>{"track", &I::track},
                    Field<I, std::string>{"mode", &I::mode},
                    Field<I, std::int64_t>{"extent_sector", &I::extent_sector},
                    Field<I, std::int64_t>{"size", &I::size}};
}

constexpr auto fields(RecordOf<ManifestPicture>) {
  using P = ManifestPicture;
  return std::tuple{
      Field<P, std::optional<std::string>>{"file", &P::file},
      Field<P, std::string>{"stem", &P::stem},
      Field<P, std::optional<std::string>>{"renamed_from", &P::renamed_from, WhenAbsent::LeftOut},
      Field<P, std::int32_t>{"unit", &P::unit},
      Field<P, std::optional<std::int32_t>>{"item", &P::item},
      Field<P, std::int64_t>{"offset", &P::offset},
      Field<P, std::int64_t>{"length", &P::length},
      Field<P, std::optional<std::int64_t>>{"room", &P::room, WhenAbsent::LeftOut},
      Field<P, std::uint32_t>{"crc32", &P::crc32},
      Field<P, std::int32_t>{"width", &P::width},
      Field<P, std::int32_t>{"height", &P::height},
      Field<P, std::string>{"status", &P::status},
      Field<P, std::optional<std::string>>{"reason", &P::reason, WhenAbsent::LeftOut},
      Field<P, std::optional<std::int64_t>>{"file_size", &P::file_size, WhenAbsent::LeftOut},
      Field<P, std::optional<std::uint32_t>>{"file_crc32", &P::file_crc32, WhenAbsent::LeftOut},
      Field<P, std::optional<std::int64_t>>{"file_time_ns", &P::file_time_ns, WhenAbsent::LeftOut}};
}

constexpr auto fields(RecordOf<ManifestSkippedUnit>) {
  using U = ManifestSkippedUnit;
  return std::tuple{Field<U, std::string>{"label", &U::label},
                    Field<U, std::int32_t>{"unit", &U::unit},
                    Field<U, std::string>{"reason", &U::reason}};
}

// Whether T is one of the records above, which is an object of its own in the JSON text.
template <typename T>
concept IsRecord = requires {
  fields(RecordOf<T>{});
};

// Calls fn(field) for each field of Record, in the order of its table.
template <typename Record, typename Fn>
void for_each_field(Fn&& fn) {
  std::apply([&](const auto&... field) { (fn(field), ...); }, fields(RecordOf<Record>{}));
}
