// A fresh directory under the system's temporary folder, removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

struct TempDir {
  std::filesystem::path path;

  TempDir() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    do {
      path = base / ("pak2bmp-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path));
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The path of `name` inside, as text.
  [[nodiscard]] std::string operator/(std::string_view name) const {
    return (path / std::string(name)).string();
  }
  // The directory itself with a trailing separator, as the driver passes directories.
  [[nodiscard]] std::string dir() const { return (path / "").string(); }

  void write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(path / std::string(name), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};
