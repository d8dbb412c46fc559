// The disc images made once per build (make_fixture_images.cmake), linked into a test's own
// folder: the test opens them there beside whatever else it writes, and they are never written.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

// Links every entry of `images` into `folder`; a test that finds them missing fails.
inline void link_fixture_images(const std::filesystem::path& images,
                                const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(images, error)) {
    std::filesystem::create_symlink(entry.path(), folder / entry.path().filename(), error);
    ASSERT_FALSE(error) << entry.path() << ": " << error.message();
  }
  ASSERT_FALSE(error) << images << ": " << error.message();
  ASSERT_TRUE(std::filesystem::exists(images / "disc.iso"))
      << images << " holds no images: build the target disc_fixture_images";
}
