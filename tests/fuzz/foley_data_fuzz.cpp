// The foley data's loader: every input is loaded into the library's table over a pool of its own,
// and each name the table answers for is looked up again.
#include "audio/audiolib/audiolib_foley_table.h"
#include "audio/audiolib/audiolib_startup.h"
#include "base/byte_stream.h"
#include "base/mempool.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/foley_writer.h"

namespace {

static_mempool* g_pool = nullptr;

void init() {
  g_pool = new static_mempool(8u << 20, "foley fuzz");
  audiolib_settings settings;
  settings.memory_pool = g_pool;
  audiolib_settings_apply(settings);
}

void run(const uint8_t* data, size_t size) {
  audiolib_foley_unload();
  g_pool->reset();
  if (audiolib_foley_load_image(data, size, 0, "fuzz.aud_pc") != 0) return;
  // Every record of the file answers by its name, its variations inside the pool the loader made.
  volatile uint32_t lengths = 0;
  const uint32_t table = load_le32(data + 36);
  for (int i = 0; i < audiolib_foley_file_count(); ++i) {
    const uint32_t crc = load_le32(data + table + static_cast<size_t>(i) * FOLEY_FILE_RECORD_SIZE);
    if (const audiolib_foley_record* r = audiolib_foley_get(audiolib_foley_find_crc(crc)))
      for (int v = 0; v < r->variation_count; ++v) lengths = lengths + audiolib_foley_variation_length(*r, v);
  }
  for (int c = 0; c < audiolib_category_count(); ++c) lengths = lengths + audiolib_category_kind(c);
}

void seeds(fuzz_seed_list& out) {
  foley_desc d;
  for (const char* name : {"Music", "SFX", "SYSTEM"}) {
    foley_desc_category c;
    c.name = name;
    c.kind = static_cast<uint8_t>(d.categories.size() + 1);
    d.categories.push_back(c);
  }
  for (int i = 0; i < 4; ++i) {
    foley_desc_foley f;
    f.name = "foley" + std::to_string(i);
    f.category = i % 2 ? "SFX" : "Music";
    for (int v = 0; v <= i; ++v) f.variation_lengths.push_back(100u * (v + 1));
    f.flags = static_cast<uint8_t>(1u << i);
    d.foleys.push_back(f);
  }
  out.push_back(foley_image_build(d));
  d.foleys.clear();
  out.push_back(foley_image_build(d));
}

}  // namespace

ZVK_FUZZ_TARGET(foley_data, seeds, run, init);
