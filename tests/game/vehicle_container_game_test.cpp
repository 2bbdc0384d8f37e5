// The demo car's stream container as the game builds it from the data folder at start-up: one
// container for its mesh, bound to its row, holding the mesh and the interaction animations of its
// set once each, without the animation anim_files.xtbl preloads for the whole game.
#include <cstring>
#include <set>
#include <string>

#include "app/stream2.h"
#include "characters/anim/anim_file.h"
#include "tests/game/demo_game.h"
#include "vehicles/tables/vehicle_containers.h"
#include "vehicles/tables/vehicle_tables.h"

namespace {

constexpr uint32_t FRAMES = 30;

enum note {
  NOTE_FOUND,
  NOTE_BOUND,
  NOTE_MESHES,
  NOTE_ANIMATIONS,
  NOTE_REPEATED,
  NOTE_PRELOADED,
  NOTE_GET_IN,
};

void observe(float) {
  int32_t* notes = g_demo.notes;
  if (notes[NOTE_FOUND]) return;
  stream2_container* c = stream2_container_find("demo_car.ccar_pc");
  if (!c) return;
  notes[NOTE_FOUND] = 1;
  const vehicle_info* row = vehicle_info_find("demo_car");
  notes[NOTE_BOUND] = row && row->stream_container == c;
  std::set<std::string> seen;
  for (const stream2_prim* p = stream2_container_first_prim(c); p; p = stream2_container_next_prim(p)) {
    notes[NOTE_MESHES] += p->stream_type == VEHICLE_MESH_STREAM_TYPE;
    if (p->stream_type != ANIM_FILE_STREAM_TYPE) continue;
    ++notes[NOTE_ANIMATIONS];
    notes[NOTE_REPEATED] += !seen.insert(p->name).second;
    notes[NOTE_PRELOADED] += std::strcmp(p->name, "veh_sit_driver.anim_pc") == 0;
    notes[NOTE_GET_IN] += std::strcmp(p->name, "veh_get_in.anim_pc") == 0;
  }
}

class vehicle_container_game : public demo_game {};

TEST_F(vehicle_container_game, the_demo_cars_container_holds_its_mesh_and_set_animations_once_without_preloads) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_FOUND], 1) << "the start-up built the demo car's container";
  EXPECT_EQ(n[NOTE_BOUND], 1) << "the row points to it";
  EXPECT_EQ(n[NOTE_MESHES], 1);
  // The set names nine files; the driver's sitting one is preloaded.
  EXPECT_EQ(n[NOTE_ANIMATIONS], 8);
  EXPECT_EQ(n[NOTE_REPEATED], 0) << "a file named in two states is listed once";
  EXPECT_EQ(n[NOTE_PRELOADED], 0);
  EXPECT_EQ(n[NOTE_GET_IN], 1);
}

}  // namespace
