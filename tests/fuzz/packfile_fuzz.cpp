// Package archives: mounted from memory and from disk, then every entry opened and read.
#include <string>
#include <vector>

#include "base/cfile.h"
#include "base/digest.h"
#include "base/packfile.h"
#include "base/packfile_writer.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

// Byte offset in the image at which resealed stores the digest.
constexpr size_t DIGEST_AT = 40;

void read_entries(packfile* archive) {
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0, n = packfile_entry_count(archive); i < n; ++i) {
    cfile* file = cf_open_entry(archive, i);
    // An entry that does not open is skipped, so one damaged entry does not keep the later ones
    // from being read.
    if (!file) continue;
    bytes.resize(cf_get_size(file));
    cf_read(bytes.data(), bytes.size(), file);
    cf_close(file);
  }
}

// Takes over the archive and unmounts it after reading; null, from a mount that failed, is
// accepted.
void exercise(packfile* archive) {
  if (!archive) return;
  read_entries(archive);
  packfile_unmount(archive);
}

// The digest recomputed, so that damage past it reaches the directory and the entries.
fuzz_input resealed(const uint8_t* data, size_t size) {
  // Needs at least PACKFILE_HEADER_SIZE bytes, which run checks first: with fewer, the unsigned
  // subtraction below would wrap to a huge length. The input is const, so the new digest goes into
  // a copy.
  fuzz_input image(data, data + size);
  save_digest(image.data() + DIGEST_AT, image.data() + PACKFILE_HEADER_SIZE, size - PACKFILE_HEADER_SIZE);
  return image;
}

void run(const uint8_t* data, size_t size) {
  // The bytes exactly as given, with whatever digest they carry.
  exercise(packfile_load_preloaded_from_memory(data, size, "fuzz", PACKFILE_GROUP_MAIN));
  if (size < PACKFILE_HEADER_SIZE) return;
  fuzz_input image = resealed(data, size);
  exercise(packfile_load_preloaded_from_memory(image.data(), image.size(), "fuzz", PACKFILE_GROUP_MAIN));
  std::string path = fuzz_put_file("fuzz.qpf_pc", image.data(), image.size());
  exercise(packfile_mount(path.c_str(), PACKFILE_GROUP_MAIN, 0));
  exercise(packfile_mount(path.c_str(), PACKFILE_GROUP_MAIN, PACKFILE_VERIFY));
}

void seeds(fuzz_seed_list& out) {
  const std::string text(3000, 't');
  std::string noise(700, '\0');
  uint32_t x = 7;
  // The fixed start value gives the same noise in every run. Only the top byte of each 32-bit
  // state is kept: 7 becomes 3429651764 after wrapping, whose top byte is 204.
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  const packfile_input inputs[] = {
      {"maps\\city.tbl", text.data(), static_cast<uint32_t>(text.size())},
      {"noise.bin", noise.data(), static_cast<uint32_t>(noise.size())},
      {"empty.txt", "", 0},
  };
  // One seed for each way of storing the same three entries: plain, compressed one by one, or
  // compressed as a block.
  for (uint32_t flags : {0u, uint32_t{PACKFILE_WRITE_COMPRESS_ENTRIES}, uint32_t{PACKFILE_WRITE_COMPRESS_BLOCK}}) {
    memory_sink sink;
    if (packfile_write(sink, inputs, 3, flags)) out.push_back(sink.bytes());
  }
}

}  // namespace

ZVK_FUZZ_TARGET(packfile, seeds, run, nullptr);
