// A persona's voice data: every input is placed into the slot its name picks in a loaded foley
// table, then unloaded again.
#include "audio/audiolib/audiolib_foley_table.h"
#include "audio/audiolib/audiolib_startup.h"
#include "base/byte_stream.h"
#include "base/mempool.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/foley_writer.h"

namespace {

// The library is set up once, over a static pool that outlives this call, with a foley image
// holding just the category "VOICE". Each input is then placed as voice data for three personas in
// turn, its records are looked up through the foley table, and it is unloaded before the next
// persona. The seeds name the same category.
void init() {
  static static_mempool pool(8u << 20, "voice data fuzz");
  audiolib_settings settings;
  settings.memory_pool = &pool;
  audiolib_settings_apply(settings);
  foley_desc d;
  foley_desc_category c;
  c.name = "VOICE";
  d.categories.push_back(c);
  const std::vector<uint8_t> image = foley_image_build(d);
  audiolib_foley_load_image(image.data(), image.size(), 0, "voice fuzz");
}

void run(const uint8_t* data, size_t size) {
  for (const char* persona : {"x_pcm01_TUTORIAL", "ped_HANDBOOK", "crowd"}) {
    // A nonzero result skips the unload as well as the look-ups.
    if (audiolib_voice_data_place(persona, data, size) != 0) continue;
    volatile uint32_t lengths = 0;
    // The first four bytes of a record are the checksum it is found by; one that is not found is
    // passed over.
    for (int i = 0; i < audiolib_voice_data_count(data, size, persona); ++i)
      if (const audiolib_foley_record* r = audiolib_foley_get(
              audiolib_foley_find_crc(load_le32(data + VOICE_DATA_HEADER_SIZE + i * VOICE_DATA_RECORD_SIZE))))
        lengths = lengths + audiolib_foley_variation_length(*r, 0);
    audiolib_voice_data_unload(persona);
  }
}

void seeds(fuzz_seed_list& out) {
  std::vector<voice_desc_record> records;
  for (int i = 0; i < 5; ++i) {
    voice_desc_record r;
    r.name = "line" + std::to_string(i);
    r.category = "VOICE";
    r.wave_bank = "vo_waves";
    r.length_ms = static_cast<uint16_t>(500 + i);
    records.push_back(r);
  }
  out.push_back(voice_data_build(records));
  records.resize(1);
  out.push_back(voice_data_build(records));
}

}  // namespace

ZVK_FUZZ_TARGET(voice_data, seeds, run, init);
