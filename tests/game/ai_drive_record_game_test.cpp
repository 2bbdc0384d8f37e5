// The driving record in the game, on the demo car driven by a seated soldier along the western
// road: a speed cap of 0 holds the car, a locked destination plans at 40 m/s under a low cap, a hit's swerve rolls it
// for its first 500 ms, the rail drive moves speed x frame time and never beyond 60 miles per hour, and a driver who
// dies leaves the car with no route and its default input. Then a car that drives into a parked car is stuck after 3 s
// and backs up for at most 2 s or 3 m, named as its blocker after 1.5 s, the same way in two runs.
#include <cmath>

#include "ai/driving/drive_record.h"
#include "ai/driving/drive_request.h"
#include "ai/driving/route_nodes.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"
#include "world/prop_keys.h"

namespace {

constexpr int SEAT_FRAME = 20;
constexpr int ORDER_FRAME = 25;
constexpr int HOLD_FRAME = 90;
constexpr int SWERVE_FRAME = 120;
constexpr int SWERVE_ROLL_FRAMES = 14;  // within 500 ms at 1/30 s
constexpr int LOCK_FRAME = 148;
constexpr int RAIL_FRAME = 160;
constexpr int DEATH_FRAME = 200;
const vector3 CAR_ON_ROAD{30, 11, -110};

enum note : int {
  NOTE_FRAME,
  NOTE_SEATED,
  NOTE_HOLD_BRAKE_MILLI,
  NOTE_HOLD_THROTTLE_MILLI,
  NOTE_SWERVE_ON,
  NOTE_SWERVE_ROLL_FRAMES,  // frames of the first 500 ms at throttle 0.01 and brake 0
  NOTE_SWERVE_AFTER_THROTTLE_MILLI,
  NOTE_LOCKED_THROTTLE_MILLI,  // a cap of 0.1 m/s with the destination locked: planned at 40
  NOTE_LOCKED_BRAKE_MILLI,
  NOTE_UNLOCKED_THROTTLE_MILLI,  // the same cap with the lock taken off
  NOTE_UNLOCKED_BRAKE_MILLI,
  NOTE_RAIL_SPEED_MM,
  NOTE_RAIL_STEP_30_MM,
  NOTE_RAIL_STEP_60_MM,
  NOTE_DEATH_ROUTE_LEFT,  // route nodes and window entries left the frame after the death
  NOTE_DEATH_BRAKE_MILLI,
  NOTE_DEATH_THROTTLE_MILLI,
  NOTE_FREE_NODES_AT_EXIT,
  NOTE_END,
};
static_assert(NOTE_END <= DEMO_NOTES);

int32_t milli(float v) { return static_cast<int32_t>(std::lround(v * 1000.0f)); }

object_handle g_driver = OBJECT_HANDLE_NONE;

// Seats a fresh soldier in the demo car on the western road and orders it east along the roads.
vehicle* seat_and_order(int frame, int32_t* seated, const vector3& at, const vector3& destination) {
  vehicle* car = vehicle_console_find("demo_car");
  if (!car) return nullptr;
  if (frame == SEAT_FRAME - 6) car->set_transform(at, car->orientation, true);
  if (frame == SEAT_FRAME - 5) g_driver = demo_guard_place(car->position + vector3{0, 0, 4});
  if (frame == SEAT_FRAME) {
    human* h = human_from_handle(g_driver);
    const vehicle_enter_request request{0, 0, -1, static_cast<uint8_t>(REQUEST_IMMEDIATE | REQUEST_FORCED)};
    *seated = h && human_enter_vehicle(h, car, &request) ? 1 : 0;
  }
  demo_guard_hold_fire(npc_from_handle(g_driver));
  if (frame == ORDER_FRAME) drive_order_give(car, destination, true);
  return car;
}

void observe_record(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAME];
  if (frame == 1) demo_guards_at_peace();
  vehicle* car = seat_and_order(frame, &n[NOTE_SEATED], CAR_ON_ROAD, {125, 10, -40});
  if (!car) return;
  ai_drive_record& r = car->ai_drive;
  const object_handle h = car->handle;
  if (frame == HOLD_FRAME) {
    r.drive_flags |= AI_DRIVE_CAP_ON;
    r.speed_cap = 0.0f;
  }
  if (frame == HOLD_FRAME + 1) {
    n[NOTE_HOLD_BRAKE_MILLI] = milli(automobile_brake_input(h));
    n[NOTE_HOLD_THROTTLE_MILLI] = milli(automobile_throttle_input(h));
    vehicle_ai_set_max_speed(car, 0.0f);  // the cap comes off
  }
  if (frame == SWERVE_FRAME) {
    vehicle_hit_swerve(car);
    n[NOTE_SWERVE_ON] = (r.drive_flags & AI_DRIVE_SWERVE) ? 1 : 0;
  }
  if (frame > SWERVE_FRAME && frame <= SWERVE_FRAME + SWERVE_ROLL_FRAMES && milli(automobile_throttle_input(h)) == 10 &&
      automobile_brake_input(h) == 0.0f)
    ++n[NOTE_SWERVE_ROLL_FRAMES];
  if (frame == SWERVE_FRAME + 25) n[NOTE_SWERVE_AFTER_THROTTLE_MILLI] = milli(automobile_throttle_input(h));
  if (frame == LOCK_FRAME) {
    r.drive_flags |= AI_DRIVE_CAP_ON;
    r.speed_cap = 0.1f;
    r.request_flags |= AI_REQUEST_LOCKED;
  }
  if (frame == LOCK_FRAME + 1) {
    n[NOTE_LOCKED_THROTTLE_MILLI] = milli(automobile_throttle_input(h));
    n[NOTE_LOCKED_BRAKE_MILLI] = milli(automobile_brake_input(h));
    r.request_flags &= static_cast<uint8_t>(~AI_REQUEST_LOCKED);
  }
  if (frame == LOCK_FRAME + 2) {
    n[NOTE_UNLOCKED_THROTTLE_MILLI] = milli(automobile_throttle_input(h));
    n[NOTE_UNLOCKED_BRAKE_MILLI] = milli(automobile_brake_input(h));
    vehicle_ai_set_max_speed(car, 0.0f);
  }
  if (frame == RAIL_FRAME || frame == RAIL_FRAME + 1) {
    // The step of a 1/30 s frame and of a 1/60 s frame toward a target far ahead.
    const float dt = frame == RAIL_FRAME ? 1.0f / 30.0f : 1.0f / 60.0f;
    r.steer_target = car->position + car->orientation.forward * 50.0f;
    const vector3 before = car->position;
    const float speed = ai_drive_rail_step(car, &r, dt);
    n[NOTE_RAIL_SPEED_MM] = std::max(n[NOTE_RAIL_SPEED_MM], milli(speed));
    n[frame == RAIL_FRAME ? NOTE_RAIL_STEP_30_MM : NOTE_RAIL_STEP_60_MM] =
        milli(vector3_distance(before, car->position));
  }
  if (frame == DEATH_FRAME) {
    if (human* d = human_from_handle(g_driver)) d->hit_points = 0.0f;
  }
  if (frame == DEATH_FRAME + 1) {
    n[NOTE_DEATH_ROUTE_LEFT] = route_node_list_count(r.route_nodes) + r.segments.entry_count;
    n[NOTE_DEATH_BRAKE_MILLI] = milli(automobile_brake_input(h));
    n[NOTE_DEATH_THROTTLE_MILLI] = milli(automobile_throttle_input(h));
  }
}

void after_run() { g_demo.notes[NOTE_FREE_NODES_AT_EXIT] = route_node_free_count(); }

class ai_drive_record_game : public demo_game {};

TEST_F(ai_drive_record_game, cap_zero_swerve_rail_drive_and_a_dead_driver) {
  frame_time_us_ = 33333;
  after_run_ = after_run;
  const demo_result a = run(nullptr, DEATH_FRAME + 10, observe_record);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[NOTE_SEATED], 1);
  EXPECT_EQ(n[NOTE_HOLD_BRAKE_MILLI], 700);
  EXPECT_EQ(n[NOTE_HOLD_THROTTLE_MILLI], 10);
  EXPECT_EQ(n[NOTE_SWERVE_ON], 1);
  EXPECT_EQ(n[NOTE_SWERVE_ROLL_FRAMES], SWERVE_ROLL_FRAMES);
  EXPECT_NE(n[NOTE_SWERVE_AFTER_THROTTLE_MILLI], 10) << "after 500 ms the pedals drive again";
  // A locked destination plans at least 40 m/s after the cap: the car drives on under a cap of
  // 0.1 m/s, and brakes for it once the lock is off.
  EXPECT_GE(n[NOTE_LOCKED_THROTTLE_MILLI], 900);
  EXPECT_EQ(n[NOTE_LOCKED_BRAKE_MILLI], 0);
  EXPECT_LE(n[NOTE_UNLOCKED_THROTTLE_MILLI], 10) << "without the lock the cap holds the throttle back";
  // A free route piece's speed (1000) x 0.75 is clamped to 26.8224 m/s.
  EXPECT_EQ(n[NOTE_RAIL_SPEED_MM], 26822);
  EXPECT_NEAR(n[NOTE_RAIL_STEP_30_MM], 26822 / 30, 2);
  EXPECT_NEAR(n[NOTE_RAIL_STEP_60_MM], 26822 / 60, 2);
  EXPECT_EQ(n[NOTE_DEATH_ROUTE_LEFT], 0);
  EXPECT_EQ(n[NOTE_DEATH_BRAKE_MILLI], 1000);
  EXPECT_EQ(n[NOTE_DEATH_THROTTLE_MILLI], 0);
  EXPECT_EQ(n[NOTE_FREE_NODES_AT_EXIT], ROUTE_NODES);
}

// ---- stuck against a parked car ----

constexpr uint32_t STUCK_RUN = 520;
// Right ahead of the car's bumper, across the road: no room to steer round it.
const vector3 PARKED_CLOSE{35.5f, 11, -110};
// 30 m ahead in its lane: room to drive round it.
const vector3 PARKED_AHEAD{60, 11, -110};
vector3 g_parked_at;

enum stuck_note : int {
  STUCK_FRAME,
  STUCK_SEATED,
  STUCK_PARKED,
  STUCK_FIRST_BLOCKED,        // the frame the suspicion began that ended in the back-up
  STUCK_BACKUP_FRAME,         // the frame the back-up started
  STUCK_BACKUP_DRIVE_FRAMES,  // frames of full reverse throttle in that back-up
  STUCK_BACKUP_MOST_MM,       // how far it came from the stuck point while backing up
  STUCK_FORWARD_AGAIN,        // it drove forward again after the back-up
  STUCK_PASSED_MM,            // its least distance from the parked car once past it (0 never past)
  STUCK_AVOIDING_FRAMES,      // frames the avoidance moved its steer target
  STUCK_BLOCKED_FRAME,        // the first frame its blocked timer ran
  STUCK_BLOCKED_BY_PARKED,    // the blocker it named then was the parked car
  STUCK_END,
};

static_assert(STUCK_END <= DEMO_NOTES);

object_handle g_parked = OBJECT_HANDLE_NONE;
bool g_suspected = false;
bool g_first_backup_over = false;

void observe_stuck(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[STUCK_FRAME];
  if (frame == 1) {
    demo_guards_at_peace();
    g_suspected = g_first_backup_over = false;
  }
  if (frame == SEAT_FRAME - 6) {
    prop_block block;
    float xyz[3] = {g_parked_at.x, g_parked_at.y, g_parked_at.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    prop_block_add_string("demo_car", &block, pk_vehicle_type);
    object* parked = object_create(&world_main(), object_type_id("automobile"), &block, nullptr, OBJECT_HANDLE_NONE);
    prop_block_free(&block);
    g_parked = parked ? parked->handle : OBJECT_HANDLE_NONE;
    n[STUCK_PARKED] = parked ? 1 : 0;
  }
  vehicle* car = seat_and_order(frame, &n[STUCK_SEATED], CAR_ON_ROAD, {125, 10, -40});
  if (!car || frame <= ORDER_FRAME) return;
  const ai_drive_record& r = car->ai_drive;
  // The frame the stuck suspicion started that led to the back-up.
  if (!n[STUCK_BACKUP_FRAME] && timestamp_valid(r.stuck_since) && !g_suspected) n[STUCK_FIRST_BLOCKED] = frame;
  g_suspected = timestamp_valid(r.stuck_since);
  if (!n[STUCK_BACKUP_FRAME] && timestamp_valid(r.backup_since)) n[STUCK_BACKUP_FRAME] = frame;
  // The back-up drives in reverse gear under full throttle.
  automobile* a = automobile_from_handle(car->handle);
  if (n[STUCK_BACKUP_FRAME] && !ai_drive_is_backing_up(&r)) g_first_backup_over = true;
  if (n[STUCK_BACKUP_FRAME] && !g_first_backup_over && a && automobile_reverse_engaged(a) &&
      automobile_throttle_input(car->handle) > 0.9f) {
    ++n[STUCK_BACKUP_DRIVE_FRAMES];
    n[STUCK_BACKUP_MOST_MM] =
        std::max(n[STUCK_BACKUP_MOST_MM], milli(vector3_distance_xz(car->position, r.stuck_position)));
  }
  if (n[STUCK_BACKUP_FRAME] && !ai_drive_is_backing_up(&r) && automobile_throttle_input(car->handle) > 0.2f)
    n[STUCK_FORWARD_AGAIN] = 1;
  if (r.probe.avoiding) ++n[STUCK_AVOIDING_FRAMES];
  if (!n[STUCK_BLOCKED_FRAME] && timestamp_valid(r.blocked_timer) && !timestamp_elapsed(r.blocked_timer)) {
    n[STUCK_BLOCKED_FRAME] = frame;
    n[STUCK_BLOCKED_BY_PARKED] = r.blockers[0] == g_parked && r.blockers[1] == OBJECT_HANDLE_NONE ? 1 : 0;
  }
  if (const vehicle* parked = vehicle_from_handle(g_parked)) {
    const int32_t d = milli(vector3_distance_xz(car->position, parked->position));
    if (car->position.x > parked->position.x - 3.0f && car->position.x < parked->position.x + 3.0f &&
        (!n[STUCK_PASSED_MM] || d < n[STUCK_PASSED_MM]))
      n[STUCK_PASSED_MM] = d;
  }
}

class ai_stuck_game : public demo_game {};

TEST_F(ai_stuck_game, a_car_held_by_a_parked_car_backs_up_after_3_s_for_at_most_2_s_or_3_m) {
  frame_time_us_ = 33333;
  g_parked_at = PARKED_CLOSE;
  const demo_result a = run(nullptr, STUCK_RUN, observe_stuck);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[STUCK_SEATED], 1);
  ASSERT_EQ(n[STUCK_PARKED], 1);
  ASSERT_GT(n[STUCK_FIRST_BLOCKED], 0);
  ASSERT_GT(n[STUCK_BACKUP_FRAME], 0);
  // Stuck after more than 3 s (90 frames at 1/30 s) below 3 m/s with the accelerator down.
  EXPECT_GE(n[STUCK_BACKUP_FRAME] - n[STUCK_FIRST_BLOCKED], 90);
  EXPECT_LE(n[STUCK_BACKUP_FRAME] - n[STUCK_FIRST_BLOCKED], 93);
  // Backed up under full reverse throttle for at most 2 s, until 3 m from the stuck point (the
  // last frame of the drive starts just short of it).
  EXPECT_GT(n[STUCK_BACKUP_DRIVE_FRAMES], 10);
  EXPECT_LE(n[STUCK_BACKUP_DRIVE_FRAMES], 61);
  EXPECT_GT(n[STUCK_BACKUP_MOST_MM], 1000);
  EXPECT_LT(n[STUCK_BACKUP_MOST_MM], 3300);
  EXPECT_EQ(n[STUCK_FORWARD_AGAIN], 1);
  // Pressing on against the parked car for 1.5 s (45 frames) blocks the car by it, before the
  // back-up.
  ASSERT_GT(n[STUCK_BLOCKED_FRAME], 0);
  EXPECT_GE(n[STUCK_BLOCKED_FRAME] - n[STUCK_FIRST_BLOCKED], 45);
  EXPECT_LT(n[STUCK_BLOCKED_FRAME], n[STUCK_BACKUP_FRAME]);
  EXPECT_EQ(n[STUCK_BLOCKED_BY_PARKED], 1);
  // A second run gives the same frames and distances.
  const demo_result b = run(nullptr, STUCK_RUN, observe_stuck);
  ASSERT_EQ(b.exit_code, 0);
  for (int i = 0; i < STUCK_END; ++i) EXPECT_EQ(b.notes[i], n[i]) << "note " << i;
}

}  // namespace

namespace {

TEST_F(ai_stuck_game, a_car_drives_round_a_car_parked_in_its_lane) {
  frame_time_us_ = 33333;
  g_parked_at = PARKED_AHEAD;
  const demo_result a = run(nullptr, 300, observe_stuck);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[STUCK_SEATED], 1);
  ASSERT_EQ(n[STUCK_PARKED], 1);
  // It steered aside, went past beside the parked car without stopping for good, and never had
  // to back up.
  EXPECT_GT(n[STUCK_AVOIDING_FRAMES], 0);
  EXPECT_GT(n[STUCK_PASSED_MM], 1500);
  EXPECT_EQ(n[STUCK_BACKUP_FRAME], 0);
}

}  // namespace
