// zlib streams: expanded whole into a buffer of a stated size, and step by step into small
// output pieces. An input is a u16 little-endian expanded size, then the stream.
#include <memory>
#include <string>
#include <vector>

#include "base/compress.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void run_steps(const uint8_t* in, size_t in_size) {
  auto z = std::make_unique<zlib_inflater>();
  if (!zlib_inflater_init(z.get())) return;
  uint8_t out[7];
  size_t at = 0;
  for (int step = 0; step < 100000; ++step) {
    size_t used = 0, made = 0;
    zlib_status status = zlib_inflater_run(z.get(), out, sizeof out, in + at, in_size - at, &used, &made);
    at += used;
    if (status != ZLIB_MORE || (used == 0 && made == 0)) break;
  }
  zlib_inflater_end(z.get());
}

void run(const uint8_t* data, size_t size) {
  if (size < 2) return;
  size_t expanded = data[0] | data[1] << 8;
  std::vector<uint8_t> out(expanded);
  zlib_inflate_exact(out.data(), out.size(), data + 2, size - 2);
  run_steps(data + 2, size - 2);
}

void seeds(fuzz_seed_list& out) {
  const std::string texts[] = {"", std::string(50, 'a'), "The quick brown fox jumps over"};
  for (const std::string& text : texts) {
    fuzz_input seed = {static_cast<uint8_t>(text.size()), static_cast<uint8_t>(text.size() >> 8)};
    std::vector<uint8_t> stream;
    if (zlib_deflate_all(&stream, text.data(), text.size(), 6)) seed.insert(seed.end(), stream.begin(), stream.end());
    out.push_back(seed);
  }
}

}  // namespace

ZVK_FUZZ_TARGET(zlib, seeds, run, nullptr);
