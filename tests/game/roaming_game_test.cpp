// A soldier seated in the demo car looks for trouble in it: the cruise picks road destinations
// link by link and end by end, so the car keeps to the demo roads, passes their junction and keeps
// going; two runs drive the same way. The behaviour rows are switched on for these runs only.
#include <cmath>

#include "ai/action_registry.h"
#include "ai/civilian/roaming.h"
#include "ai/npc_ai_info.h"
#include "ai/planner.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/path_road.h"

namespace {

constexpr uint32_t RUN_FRAMES = 1900;  // 60 s at 1/30 s after the plan
constexpr int SEAT_FRAME = 20;
constexpr int PLAN_FRAME = 25;
constexpr int SAMPLE_EVERY = 30;
constexpr int MARKS = 6;
constexpr int MARK_EVERY = 300;
const vector3 CAR_ON_ROAD{30, 11, -110};
const vector3 WALKER_AWAY{76, 10, -152};
const vector3 JUNCTION{125, 10, -110};

enum note : int {
  NOTE_FRAME,
  NOTE_SEATED,
  NOTE_ADOPTED,
  NOTE_SAMPLES,
  NOTE_OFF_ROAD,
  NOTE_AT_JUNCTION,     // samples within 15 m of the junction
  NOTE_LEFT_JUNCTION,   // samples more than 40 m from it after it was reached
  NOTE_STILL_CRUISING,  // the cruise was the running step at the last sample
  NOTE_MARK_X,
  NOTE_MARK_Z = NOTE_MARK_X + MARKS,
  NOTE_END = NOTE_MARK_Z + MARKS,
};
static_assert(NOTE_END <= DEMO_NOTES);

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

object_handle g_driver = OBJECT_HANDLE_NONE;

void observe(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAME];
  demo_guards_at_peace();
  vehicle* car = vehicle_console_find("demo_car");
  if (!car) return;
  if (frame == SEAT_FRAME - 6) car->set_transform(CAR_ON_ROAD, car->orientation, true);
  // The demo walker stands parked across the western road; the scene moves it off the road.
  if (frame == SEAT_FRAME - 6)
    if (vehicle* walker = vehicle_console_find("demo_walker"))
      walker->set_transform(WALKER_AWAY, walker->orientation, true);
  if (frame == SEAT_FRAME - 5) g_driver = demo_guard_place(car->position + vector3{0, 0, 4});
  npc* driver = npc_from_handle(g_driver);
  if (frame == SEAT_FRAME) {
    const vehicle_enter_request request{0, 0, -1, static_cast<uint8_t>(REQUEST_IMMEDIATE | REQUEST_FORCED)};
    n[NOTE_SEATED] = driver && human_enter_vehicle(driver, car, &request) ? 1 : 0;
  }
  const int index = ai_action_row_find("look_for_trouble_in_vehicle_action");
  const ai_action* cruise = index >= 0 ? ai_actions().actions[index] : nullptr;
  if (frame == PLAN_FRAME && driver && driver->ai_info && cruise) {
    // The look-for-trouble plan: the cruise alone, locked so no other goal's plan replaces it.
    ai_planner_state& p = driver->ai_info->planner;
    ai_finish_plan_step(&p, false, nullptr);
    if (ai_plan_append(&p, cruise)) {
      p.phase = AI_PHASE_ENTER;
      p.step_ticks = 0;
      ai_planner_set_lock(&p, true);
      n[NOTE_ADOPTED] = 1;
    }
  }
  if (driver) demo_guard_hold_fire(driver);
  // A weapon switch pending when the guard was seated never completes in the seat, and the AI
  // leaves a character with a switch pending out of its thinking: the scene drops the switch.
  if (driver && frame >= SEAT_FRAME) driver->next_inventory_entry = driver->equipped_entry;
  const int since = frame - PLAN_FRAME;
  if (since <= 0) return;
  if (since % SAMPLE_EVERY == 0) {
    ++n[NOTE_SAMPLES];
    if (!path_road_find_under(car->position)) ++n[NOTE_OFF_ROAD];
    const float d = vector3_distance_xz(car->position, JUNCTION);
    if (d < 15.0f) ++n[NOTE_AT_JUNCTION];
    if (n[NOTE_AT_JUNCTION] && d > 40.0f) ++n[NOTE_LEFT_JUNCTION];
    n[NOTE_STILL_CRUISING] =
        driver && driver->ai_info && ai_plan_action_at(&driver->ai_info->planner, 0) == cruise ? 1 : 0;
  }
  if (since % MARK_EVERY == 0 && since / MARK_EVERY <= MARKS) {
    const int m = since / MARK_EVERY - 1;
    n[NOTE_MARK_X + m] = mm(car->position.x);
    n[NOTE_MARK_Z + m] = mm(car->position.z);
  }
}

class roaming_game : public demo_game {};

// The car slows for its drive targets, takes the junction on the road, turns round at the far
// targets and passes the junction again; the route it plans afresh halfway round a corner keeps
// the corner, so it never runs wide off the road.
TEST_F(roaming_game, a_soldier_looking_for_trouble_cruises_the_demo_roads_past_their_junction) {
  frame_time_us_ = 33333;
  const demo_result a = run(nullptr, RUN_FRAMES, observe);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[NOTE_SEATED], 1);
  ASSERT_EQ(n[NOTE_ADOPTED], 1);
  EXPECT_GE(n[NOTE_SAMPLES], 60);
  EXPECT_EQ(n[NOTE_OFF_ROAD], 0);
  EXPECT_GT(n[NOTE_AT_JUNCTION], 0);
  EXPECT_GT(n[NOTE_LEFT_JUNCTION], 0);
  EXPECT_EQ(n[NOTE_STILL_CRUISING], 1);
  const demo_result b = run(nullptr, RUN_FRAMES, observe);
  for (int m = 0; m < MARKS; ++m) {
    EXPECT_EQ(b.notes[NOTE_MARK_X + m], n[NOTE_MARK_X + m]) << m;
    EXPECT_EQ(b.notes[NOTE_MARK_Z + m], n[NOTE_MARK_Z + m]) << m;
  }
}

}  // namespace
