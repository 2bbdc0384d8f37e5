// An ambient car cruises the demo roads: a pedestrian of the ambient population seated at the wheel
// of the demo car on the western road, marked as ambient traffic, drives with the ambient vehicle
// drive step, whose routes the ambient route planner makes toward road points more than 300 m from
// the player (who stands 200 m west of the roads). The car keeps to a road at every sample, goes
// through at least two planned routes, and two runs drive the same way. At 1/30 s frames.
#include <cmath>

#include "ai/civilian/vehicle_use.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "ai/records/ambient_vehicle_task.h"
#include "base/console.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/path_road.h"

namespace {

constexpr uint32_t RUN_FRAMES = 3700;  // 120 s at 1/30 s after the plan
constexpr int AWAY_FRAME = 10;
constexpr int SEAT_FRAME = 20;
constexpr int PLAN_FRAME = 25;
constexpr int SAMPLE_EVERY = 30;
constexpr int MARKS = 6;
constexpr int MARK_EVERY = 600;
// On the ground there (17.2 m high): below it the player fell for the whole run, and the routes
// measured their 300 m from him ever deeper down.
constexpr char AWAY[] = "teleport_player -200 18 -110 90";
const vector3 CAR_ON_ROAD{30, 11, -110};
const vector3 WALKER_AWAY{76, 10, -152};

enum note : int {
  NOTE_FRAME,
  NOTE_SEATED,
  NOTE_ADOPTED,
  NOTE_SAMPLES,
  NOTE_OFF_ROAD,
  NOTE_ROUTES,          // routes the planner gave the driver (a new head road or a refilled queue)
  NOTE_STILL_CRUISING,  // the drive was the running step at the last sample
  NOTE_TRAVELLED,       // metres between samples, summed
  NOTE_MARK_X,
  NOTE_MARK_Z = NOTE_MARK_X + MARKS,
  NOTE_END = NOTE_MARK_Z + MARKS,
};
static_assert(NOTE_END <= DEMO_NOTES);

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

object_handle g_driver = OBJECT_HANDLE_NONE;
ai_road_step g_last_head;
vector3 g_last_sample;

void observe(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAME];
  demo_guards_at_peace();
  if (frame == AWAY_FRAME) console_execute(AWAY);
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
    if (driver && driver->ai_info) {
      driver->npc_flags[0] |= NPC_F0_AMBIENT_PEDESTRIAN;
      driver->ai_info->pedestrian.flags |= AI_PED_AMBIENT | AI_PED_VEHICLE_RIDER | AI_PED_STAYS_IN_VEHICLE;
    }
  }
  const int index = ai_action_row_find("ambient_veh_drive_action");
  const ai_action* drive = index >= 0 ? ai_actions().actions[index] : nullptr;
  if (frame == PLAN_FRAME && driver && driver->ai_info && drive) {
    // The ambient activity's plan in a car: the drive alone, locked so no other goal replaces it.
    ai_planner_state& p = driver->ai_info->planner;
    ai_finish_plan_step(&p, false, nullptr);
    if (ai_plan_append(&p, drive)) {
      p.phase = AI_PHASE_ENTER;
      p.step_ticks = 0;
      ai_planner_set_lock(&p, true);
      n[NOTE_ADOPTED] = 1;
      g_last_sample = car->position;
    }
  }
  if (driver) demo_guard_hold_fire(driver);
  if (driver && frame >= SEAT_FRAME) driver->next_inventory_entry = driver->equipped_entry;
  const int since = frame - PLAN_FRAME;
  if (since <= 0 || !driver || !driver->ai_info) return;
  // A new route: the queue's last step changed (the planner refilled it).
  const ai_road_step* q = driver->ai_info->road_queue;
  int last = 0;
  while (last + 1 < AI_ROAD_STEPS_MAX && q[last + 1].road != OBJECT_HANDLE_NONE) ++last;
  const ai_road_step tail = q[0].road != OBJECT_HANDLE_NONE ? q[last] : ai_road_step{};
  if (tail.road != OBJECT_HANDLE_NONE &&
      (tail.road != g_last_head.road || tail.end != g_last_head.end || g_last_head.road == OBJECT_HANDLE_NONE))
    ++n[NOTE_ROUTES];
  g_last_head = tail;
  if (since % SAMPLE_EVERY == 0) {
    ++n[NOTE_SAMPLES];
    if (!path_road_find_under(car->position)) ++n[NOTE_OFF_ROAD];
    n[NOTE_TRAVELLED] += static_cast<int32_t>(vector3_distance_xz(car->position, g_last_sample));
    g_last_sample = car->position;
    n[NOTE_STILL_CRUISING] = ai_plan_action_at(&driver->ai_info->planner, 0) == drive ? 1 : 0;
  }
  if (since % MARK_EVERY == 0 && since / MARK_EVERY <= MARKS) {
    const int m = since / MARK_EVERY - 1;
    n[NOTE_MARK_X + m] = mm(car->position.x);
    n[NOTE_MARK_Z + m] = mm(car->position.z);
  }
}

class ambient_traffic_game : public demo_game {};

// The car drives east along the western road, round the junction and north to the eastern road's
// end, where it stands: the whole eastern road lies more than 300 m from the player, so every far
// point the routes look for is the place the car already stands on.
TEST_F(ambient_traffic_game, an_ambient_driver_cruises_the_demo_roads_route_after_route) {
  frame_time_us_ = 33333;
  const demo_result a = run(nullptr, RUN_FRAMES, observe);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[NOTE_SEATED], 1);
  ASSERT_EQ(n[NOTE_ADOPTED], 1);
  EXPECT_GE(n[NOTE_SAMPLES], 120);
  EXPECT_EQ(n[NOTE_OFF_ROAD], 0);
  EXPECT_GE(n[NOTE_ROUTES], 2);
  EXPECT_GT(n[NOTE_TRAVELLED], 50);
  EXPECT_EQ(n[NOTE_STILL_CRUISING], 1);
  const demo_result b = run(nullptr, RUN_FRAMES, observe);
  for (int m = 0; m < MARKS; ++m) {
    EXPECT_EQ(b.notes[NOTE_MARK_X + m], n[NOTE_MARK_X + m]) << m;
    EXPECT_EQ(b.notes[NOTE_MARK_Z + m], n[NOTE_MARK_Z + m]) << m;
  }
}

}  // namespace
