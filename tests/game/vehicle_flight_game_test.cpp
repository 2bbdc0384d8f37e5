// A driver with the ambient-pedestrian flag seated in the demo car flees in it while the console's
// driver panic is on: with no danger the car flees from the point 10 m behind it, and 20 s later it
// is at least 50 m farther from that point than when the flight began; two runs drive the same way.
// The flight's step runs directly from the observer, so no other goal of the driver interferes.
#include <cmath>

#include "ai/civilian/safe_buildings.h"
#include "ai/civilian/vehicle_flight.h"
#include "ai/driving/drive_request.h"
#include "base/console.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"

namespace {

constexpr int SEAT_FRAME = 20;
constexpr int FLEE_FRAME = 25;
constexpr int FLIGHT_FRAMES = 600;  // 20 s at 30 frames a second
constexpr uint32_t RUN_FRAMES = FLEE_FRAME + FLIGHT_FRAMES + 5;
const vector3 CAR_ON_ROAD{30, 11, -110};

enum note : int {
  NOTE_FRAME,
  NOTE_SEATED,
  NOTE_COST,
  NOTE_ENTER,
  NOTE_FAILED_FRAME,
  NOTE_START_MM,  // the car's distance from the danger point when the flight began
  NOTE_END_MM,    // 20 s later
  NOTE_CAR_X_MM,
  NOTE_CAR_Z_MM,
  NOTE_END,
};
static_assert(NOTE_END <= DEMO_NOTES);

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

object_handle g_driver = OBJECT_HANDLE_NONE;
vector3 g_danger;

flee_in_vehicle_action& flight() {
  static flee_in_vehicle_action action;
  return action;
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAME];
  vehicle* car = vehicle_console_find("demo_car");
  if (!car) return;
  if (frame == SEAT_FRAME - 6) car->set_transform(CAR_ON_ROAD, car->orientation, true);
  if (frame == SEAT_FRAME - 5) g_driver = demo_guard_place(car->position + vector3{0, 0, 4});
  npc* driver = static_cast<npc*>(human_from_handle(g_driver));
  if (frame == SEAT_FRAME && driver) {
    const vehicle_enter_request request{0, 0, -1, static_cast<uint8_t>(REQUEST_IMMEDIATE | REQUEST_FORCED)};
    n[NOTE_SEATED] = human_enter_vehicle(driver, car, &request) ? 1 : 0;
    driver->script_control = NPC_SCRIPT_CONTROL;  // the scene runs the flight, not its planner
    npc_refuge_flag_set(driver, AI_REFUGE_AMBIENT_PEDESTRIAN, true);
    console_execute("set_global_vehicle_driver_panic 1");
  }
  if (!driver || frame < FLEE_FRAME || n[NOTE_FAILED_FRAME]) return;
  if (frame == FLEE_FRAME) {
    n[NOTE_COST] = flight().base_cost(driver, ai_goal_context{});
    g_danger = car->position - car->orientation.forward * FLIGHT_BEHIND;
    n[NOTE_START_MM] = mm(vector3_distance(car->position, g_danger));
    n[NOTE_ENTER] = flight().enter(driver, nullptr);
    if (n[NOTE_ENTER] != AI_STATUS_DONE) n[NOTE_FAILED_FRAME] = frame;
    return;
  }
  if (flight().update(driver) == AI_STATUS_FAILED) n[NOTE_FAILED_FRAME] = frame;
  n[NOTE_CAR_X_MM] = mm(car->position.x);
  n[NOTE_CAR_Z_MM] = mm(car->position.z);
  if (frame == FLEE_FRAME + FLIGHT_FRAMES) n[NOTE_END_MM] = mm(vector3_distance(car->position, g_danger));
}

void after_run() { vehicle_driver_panic_set(false); }

class vehicle_flight_game : public demo_game {};

TEST_F(vehicle_flight_game, a_panicking_driver_flees_50_m_farther_from_behind_its_car_within_20_s) {
  frame_time_us_ = 33333;
  after_run_ = after_run;
  const demo_result a = run(nullptr, RUN_FRAMES, observe);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[NOTE_SEATED], 1);
  EXPECT_EQ(n[NOTE_COST], VEHICLE_FLIGHT_COST) << "the ambient-pedestrian driver of its own car";
  ASSERT_EQ(n[NOTE_ENTER], AI_STATUS_DONE) << "a destination away from the point behind the car";
  EXPECT_EQ(n[NOTE_FAILED_FRAME], 0);
  EXPECT_NEAR(n[NOTE_START_MM], 10000, 50);
  EXPECT_GE(n[NOTE_END_MM] - n[NOTE_START_MM], 50000) << n[NOTE_END_MM];
  const demo_result b = run(nullptr, RUN_FRAMES, observe);
  EXPECT_EQ(b.notes[NOTE_CAR_X_MM], n[NOTE_CAR_X_MM]);
  EXPECT_EQ(b.notes[NOTE_CAR_Z_MM], n[NOTE_CAR_Z_MM]);
  EXPECT_EQ(b.notes[NOTE_END_MM], n[NOTE_END_MM]);
}

}  // namespace
