// Ambient traffic fills the demo roads: the player stands beside the western road with the ambient
// population running in the game (its manager, with the pedestrians alongside). Cars of the
// district's group appear with their crews out of the camera's view, never more than the
// district's Medium target of six; when the player is taken 400 m away the cars left behind are
// cleared without one vanishing in view, and two runs place them alike. At 1/30 s frames.
#include <cmath>

#include "ai/npc_ai_info.h"
#include "ai/population/ambient_shared.h"
#include "ai/population/ambient_vehicles.h"
#include "base/console.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_state.h"
#include "world/world.h"

namespace ambient_traffic_spawn_cases {
namespace {

constexpr uint32_t RUN_FRAMES = 1200;  // 40 s
constexpr int STAND_FRAME = 5;
constexpr char STAND[] = "teleport_player 40 13 -60 90";
constexpr int AWAY_FRAME = 450;
constexpr char AWAY[] = "teleport_player -360 13 -60 90";
constexpr int KNOWN_MAX = 32;

enum note : int {
  NOTE_FRAME,
  NOTE_SPAWNED,        // ambient cars seen for the first time
  NOTE_SEEN_AT_BIRTH,  // of those, in the camera's view when first seen
  NOTE_CREWED,         // of those, with a driver
  NOTE_MOST,           // the most ambient cars at once
  NOTE_FIRST_FRAME,    // the frame the first one appeared
  NOTE_LAST_OUTCOME,
  NOTE_POSITION_X,  // the first car's place (mm)
  NOTE_POSITION_Z,
  NOTE_GONE,          // ambient cars gone after the player left
  NOTE_GONE_IN_VIEW,  // of those, in view and not fading the frame before they went
  NOTE_END,
};
static_assert(NOTE_END <= DEMO_NOTES);

struct known_car {
  object_handle handle;
  bool seen;  // in view and not fading at the last frame
  bool gone;
};
known_car g_known[KNOWN_MAX];
int g_known_count = 0;

bool known(object_handle h) {
  for (int i = 0; i < g_known_count; ++i)
    if (g_known[i].handle == h) return true;
  return false;
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAME];
  if (frame == 1) g_known_count = 0;
  if (frame == STAND_FRAME) console_execute(STAND);
  if (frame == AWAY_FRAME) console_execute(AWAY);
  if (frame < STAND_FRAME + 2) return;
  n[NOTE_LAST_OUTCOME] = ambient_vehicles_stats().last_outcome;
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_VEHICLE];
  int live = 0;
  for (int i = 0; i < list.count; ++i) {
    vehicle* v = vehicle_from_object(w.objects[list.items[i]]);
    if (!v || v->is_being_destroyed() || !ambient_car_is_member(v)) continue;
    ++live;
    if (known(v->handle) || g_known_count >= KNOWN_MAX) continue;
    g_known[g_known_count++] = {v->handle, false, false};
    ++n[NOTE_SPAWNED];
    if (!object_is_off_screen(v)) ++n[NOTE_SEEN_AT_BIRTH];
    if (npc_from_handle(v->driver_handle)) ++n[NOTE_CREWED];
    if (n[NOTE_SPAWNED] == 1) {
      n[NOTE_FIRST_FRAME] = frame;
      n[NOTE_POSITION_X] = static_cast<int32_t>(std::lround(v->position.x * 1000.0f));
      n[NOTE_POSITION_Z] = static_cast<int32_t>(std::lround(v->position.z * 1000.0f));
    }
  }
  if (live > n[NOTE_MOST]) n[NOTE_MOST] = live;
  for (int i = 0; i < g_known_count; ++i) {
    known_car& k = g_known[i];
    if (k.gone) continue;
    vehicle* v = vehicle_from_handle(k.handle);
    if (!v || v->is_being_destroyed()) {
      k.gone = true;
      if (frame > AWAY_FRAME) ++n[NOTE_GONE];
      if (k.seen) ++n[NOTE_GONE_IN_VIEW];
      continue;
    }
    k.seen = !object_is_off_screen(v) && !(v->veh_flags & VEH_F_REMOVING);
  }
}

class ambient_traffic_spawn_game : public demo_game {
 protected:
  ambient_traffic_spawn_game() { ambient_population_ = true; }
};

TEST_F(ambient_traffic_spawn_game, cars_with_crews_appear_on_the_demo_roads_out_of_view) {
  frame_time_us_ = 33333;
  const demo_result a = run(nullptr, RUN_FRAMES, observe);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  EXPECT_GE(n[NOTE_SPAWNED], 1) << "last outcome " << n[NOTE_LAST_OUTCOME];
  EXPECT_EQ(n[NOTE_SEEN_AT_BIRTH], 0);
  EXPECT_EQ(n[NOTE_CREWED], n[NOTE_SPAWNED]);
  EXPECT_LE(n[NOTE_MOST], 6);
  EXPECT_GE(n[NOTE_GONE], 1);
  EXPECT_EQ(n[NOTE_GONE_IN_VIEW], 0);
  const demo_result b = run(nullptr, RUN_FRAMES, observe);
  for (int i = NOTE_SPAWNED; i < NOTE_END; ++i) EXPECT_EQ(b.notes[i], n[i]) << i;
}

}  // namespace
}  // namespace ambient_traffic_spawn_cases
