// The I/O floor of a run: the least that any conversion of an archive must do with files. It
// reads the whole archive in chunk-sized blocks, then writes one file per line of a listing
// ("name size", as a run of the tool left them), each with one write of that many bytes.
//
// Usage: pak2bmp_io_floor ARCHIVE LISTING OUTPUT_DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/run_state.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ARCHIVE LISTING OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  std::vector<char> buffer(PIXELS_SIZE > CHUNK_SIZE ? PIXELS_SIZE : CHUNK_SIZE);

  std::FILE* archive = std::fopen(argv[1], "rb");
  if (archive == nullptr) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  std::size_t archive_bytes = 0;
  for (std::size_t got; (got = std::fread(buffer.data(), 1, CHUNK_SIZE, archive)) > 0;) {
    archive_bytes += got;
  }
  std::fclose(archive);

  std::ifstream listing(argv[2]);
  const std::string output_dir = std::string(argv[3]) + "/";
  std::string name;
  std::size_t size = 0;
  std::size_t files = 0;
  while (listing >> name >> size) {
    if (size > buffer.size()) buffer.resize(size);
    std::FILE* out = std::fopen((output_dir + name).c_str(), "wb");
    if (out == nullptr) {
      std::fprintf(stderr, "cannot create %s%s\n", output_dir.c_str(), name.c_str());
      return 1;
    }
    std::fwrite(buffer.data(), 1, size, out);
    std::fclose(out);
    ++files;
  }
  std::printf("read %zu archive bytes, wrote %zu files\n", archive_bytes, files);
  return 0;
}
