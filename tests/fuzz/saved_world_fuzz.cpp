// The saved-world body: listed, then read as a level start reads it into a world of two zones, with
// the world state's section (the progression levels) and the level objects' section (road breaks,
// the respawn vehicle) read as the game installs them.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ai/campaign/progression.h"
#include "app/calendar.h"
#include "base/cfile.h"
#include "base/compress.h"
#include "game/spawn_node_wiring.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/level/saved_world.h"

namespace {

void run(const uint8_t* data, size_t size) { saved_world_fuzz_one(data, size); }

// A body of the two fuzz zones with every section in its frame; the level objects' section holds
// no road breaks and the respawn vehicle record of `respawn_length` (the name's length word) and
// `respawn` (its characters).
fuzz_input sample_body(uint16_t respawn_length = 8, const char* respawn = "demo_car", float progression = 2.0f) {
  std::vector<uint8_t> buffer(1 << 16);
  cfile* f = cf_open_memory(buffer.data(), buffer.size(), "wb");
  cf_write_int(static_cast<int32_t>(SAVED_WORLD_MAGIC), f);
  cf_write_int(SAVED_WORLD_VERSION, f);
  cf_write_string16("fz_08_08", f);
  cf_write_padding(4, f);
  cf_write_int(2, f);
  auto frame = [&](int n) {
    const int32_t at = static_cast<int32_t>(cf_tell(f));
    cf_write_int(at, f);
    cf_write_int(0, f);
    std::vector<uint8_t> packed;
    switch (n) {
      case 1: cf_write_int(1, f), cf_write_int(0x12340001, f); break;
      case 2: cf_write_int(3, f), cf_write_int(0x12340003, f); break;
      case 6: cf_write_int(0, f); break;
      case 8: cf_write_int(5, f); break;
      case 19: cf_write_int(3, f); break;
      case 3:
        zlib_deflate_all(&packed, "", 0, 1);
        cf_write_int(static_cast<int32_t>(packed.size()), f);
        cf_write(packed.data(), packed.size(), f);
        break;
      case 4: cf_write_float(progression, f), cf_write_int(3, f), cf_write_int(9, f); break;
      case 10: cf_write_float(1.5f, f), cf_write_float(5.0f, f), cf_write_byte(1, f); break;
      case 11: cf_write_int(2, f); break;
      case 13: cf_write_u16(1, f), cf_write_int(0x12340002, f), cf_write_u16(0, f); break;
      case 16:
        for (int i = 0; i < 16; ++i) cf_write_int(i, f);
        break;
      case 18: calendar_save(f); break;
      case 23:
        cf_write_int(0, f);
        cf_write_u16(respawn_length, f);
        cf_write(respawn, strlen(respawn), f);
        cf_write_byte(0, f);
        break;
      case 20:
        cf_write_byte(1, f);
        for (int i = 0; i < 24; ++i) cf_write_float(0.5f * i, f);
        break;
      default: break;
    }
    const int32_t end = static_cast<int32_t>(cf_tell(f));
    cf_seek(f, at + 4, SEEK_SET);
    cf_write_int(end, f);
    cf_seek(f, end, SEEK_SET);
  };
  for (int n = 1; n <= 18; ++n) frame(n);
  const char* zones[] = {"fz_08_08", "fz_09_08"};
  for (int i = 0; i < 2; ++i) {
    cf_write_string16(zones[i], f);
    cf_write_padding(4, f);
    cf_write_int(i * 4, f);
    cf_write_int(i * 8, f);
    if (i) cf_write_int(0x0badf00d, f), cf_write_padding(4, f);
  }
  for (int n = 19; n <= SAVED_WORLD_SECTIONS; ++n) frame(n);
  buffer.resize(static_cast<size_t>(cf_tell(f)));
  cf_close(f);
  return buffer;
}

void seeds(fuzz_seed_list& out) {
  out.push_back(sample_body());
  out.push_back(sample_body(0, ""));
  out.push_back(sample_body(200, "demo_car"));               // a length that runs past the section
  out.push_back(sample_body(8, "demo_car", std::nanf("")));  // a tech level that is not a number
}

void init() {
  saved_world_init();
  saved_world_section_install(SAVED_WORLD_SECTIONS, level_objects_section_save, level_objects_section_load);
  progression_save_install();
}

}  // namespace

ZVK_FUZZ_TARGET(saved_world, seeds, run, init);
