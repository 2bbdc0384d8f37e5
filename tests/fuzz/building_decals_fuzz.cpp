// A building's saved decal list from a saved game or zone state: the list's check, then each
// 36-byte record it holds decoded into a decal request against a table of two decal rows.
#include <cstring>
#include <vector>

#include "base/hash.h"
#include "destruction/building_state.h"
#include "render/assets/decal_library.h"
#include "render/resources/destroyable_model_instance.h"
#include "render/scene/decal_request.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

#define DECAL_ROW(NAME)                                                                                         \
  "<Decal_Info><Name>" NAME                                                                                     \
  "</Name><Material><Filename>mark.tga</Filename></Material><Preload>true</Preload>"                            \
  "<Double_sided>false</Double_sided><Life_Time>30000</Life_Time><Fade_Time>2000</Fade_Time><Width>0.5</Width>" \
  "<Length>0.5</Length><Depth>1</Depth><Depth_Fade_Start>0.4</Depth_Fade_Start><Depth_Fade_End>0.5"             \
  "</Depth_Fade_End><Slope_Fade_Start>60</Slope_Fade_Start><Slope_Fade_End>80</Slope_Fade_End></Decal_Info>"
const char* const ROWS = "<root><Table>" DECAL_ROW("bullet_hole") DECAL_ROW("blast_scorch") "</Table></root>";

void setup() { decal_info_read_text(ROWS, false); }

void run(const uint8_t* data, size_t size) {
  // A copy of exactly the list's size, so that a read past it is caught.
  std::vector<uint8_t> bytes(data, data + size);
  if (!decal_list_check(bytes.data(), bytes.size())) return;
  const size_t count = (bytes.size() - 4) / DECAL_RECORD_BYTES;
  for (size_t i = 0; i < count; ++i) {
    decal_request request;
    rl_destroyable_model_decal_decode(bytes.data() + 4 + i * DECAL_RECORD_BYTES, &request);
  }
}

// A list of `count` records naming the row, at (1, 2, 3), turned by the identity.
fuzz_input list_of(uint32_t count, const char* row) {
  fuzz_input out(4 + count * DECAL_RECORD_BYTES, 0);
  std::memcpy(out.data(), &count, 4);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* r = out.data() + 4 + i * DECAL_RECORD_BYTES;
    const uint32_t key = name_crc(row);
    const float values[7] = {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const uint16_t sizes[2] = {1000, 2000};
    std::memcpy(r, &key, 4);
    std::memcpy(r + 4, values, sizeof values);
    std::memcpy(r + 32, sizes, sizeof sizes);
  }
  return out;
}

void seeds(fuzz_seed_list& out) {
  out.push_back(list_of(1, "bullet_hole"));
  out.push_back(list_of(3, "blast_scorch"));
  out.push_back(list_of(2, "no_such_row"));
}

}  // namespace

ZVK_FUZZ_TARGET(building_decals, seeds, run, setup);
