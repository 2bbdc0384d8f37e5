// "tire_track_decal.xtbl": the track decal rows read against a decal table of the three track
// decals, then the row for a spread of lengths.
#include <string>

#include "base/xtbl.h"
#include "render/assets/decal_library.h"
#include "tests/fuzz/fuzz_target.h"
#include "vehicles/tire_tracks.h"

namespace {

// The row is built by joining adjacent string literals, so both arguments must be literals
// themselves, the length included: "0.5", not 0.5.
#define DECAL_ROW(NAME, LENGTH)                                                                           \
  "<Decal_Info><Name>" NAME                                                                               \
  "</Name><Material><Filename>mark.tga</Filename></Material><Preload>true</Preload>"                      \
  "<Double_sided>false</Double_sided><Life_Time>-1</Life_Time><Fade_Time>0</Fade_Time><Width>0.3</Width>" \
  "<Length>" LENGTH                                                                                       \
  "</Length><Depth>1</Depth><Depth_Fade_Start>0.4</Depth_Fade_Start><Depth_Fade_End>0.5"                  \
  "</Depth_Fade_End><Slope_Fade_Start>60</Slope_Fade_Start><Slope_Fade_End>80</Slope_Fade_End></Decal_Info>"
const char* const ROWS = "<root><Table>" DECAL_ROW("tire_track_short", "0.5") DECAL_ROW("tire_track_medium", "1")
    DECAL_ROW("tire_track_long", "2") "</Table></root>";

void seeds(fuzz_seed_list& out) { out.push_back(fuzz_source_file("content/tire_track_decal.xtbl")); }

// The decal table is filled here and not in run, so each input's rows are read against the same
// three decals.
void setup() { decal_info_read_text(ROWS, false); }

void run(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  xml_node* table = xtbl_open_text(text.c_str());
  if (!table) return;
  tire_track_decal rows[TIRE_TRACK_DECALS_MAX];
  int count = 0;
  tire_track_decals_read(table, rows, &count, true);
  xtbl_close(table);
  tire_track_decals_set(rows, count);
  // The step 0.125 is exact in binary, so the 32 lengths from 0 to 3.875 do not drift and hit the
  // decals' own 0.5, 1 and 2 exactly, with values below, between and above them.
  for (float length = 0.0f; length < 4.0f; length += 0.125f) tire_track_decal_for_length(length);
  // The rows live in this stack frame, so the set is emptied before they go out of scope, and the
  // next input starts without them.
  tire_track_decals_set(nullptr, 0);
}

}  // namespace

ZVK_FUZZ_TARGET(tire_track_decal, seeds, run, setup);
