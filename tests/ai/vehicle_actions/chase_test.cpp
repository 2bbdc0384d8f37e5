// Chasing in vehicles: the intercept point, the flank side rule and its timer, driving alongside,
// the flying attack patterns and the flyers' separation; then the chases themselves over a flat
// vehicle mesh: giving up near a walker, the circling detour, holding position, the fixed gun's
// back-off, the manned gun's orbit and approach and a tank's pause against infantry, and the
// driver's context that keeps a chaser's avoidance off its target and the target's car.
#include "ai/vehicle_actions/chase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ai/driving/drive_record.h"
#include "ai/driving/drive_slots.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "ai/vehicle_actions/vehicle_console.h"
#include "base/console.h"
#include "base/random.h"
#include "tests/ai/nav_fixture.h"
#include "tests/ai/vehicle_actions/vehicle_scene.h"
#include "vehicles/ai_drive_record.h"
#include "vehicles/vehicle_update.h"

namespace chase_cases {
namespace {

using vehicle_scene::vehicle_scene_test;

// With r the offset to the target and V its velocity, the meeting time solves |r + V t| = speed x
// t. From behind, 15 against 10 closes 20 m at 5 m/s, so t = 4 s and the point is 20 + 10 x 4 =
// 60. At equal speeds the squared term drops out: head-on still gives 5 s, side by side gives no
// solution, and moving away gives a negative time, which has to be refused.
TEST(chase_intercept, the_chaser_and_the_target_reach_the_point_at_the_same_time) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct row {
    const char* name;
    vector3 chaser, target, velocity;
    float speed;
    bool meets;
    vector3 point;  // checked when not zero
  } rows[] = {
      {"from behind at 10 with 15", {0, 0, 0}, {0, 0, 20}, {0, 0, 10}, 15.0f, true, {0, 0, 60}},
      {"across its path", {0, 0, 0}, {40, 0, 0}, {0, 0, 10}, 20.0f, true, {}},
      {"equal speeds head-on", {0, 0, 0}, {0, 0, 100}, {0, 0, -10}, 10.0f, true, {0, 0, 50}},
      {"equal speeds side by side", {0, 0, 0}, {5, 0, 0}, {0, 0, 10}, 10.0f, false, {}},
      {"equal speeds moving away", {0, 0, 0}, {0, 0, 30}, {0, 0, 10}, 10.0f, false, {}},
      {"moving away faster", {0, 0, 0}, {0, 0, 50}, {0, 0, 20}, 15.0f, false, {}},
      {"a standing target", {0, 0, 0}, {30, 0, 40}, {0, 0, 0}, 5.0f, true, {30, 0, 40}},
      {"a chaser of speed 1 on foot", {0, 0, 0}, {3, 0, 4}, {0, 0, 0}, 1.0f, true, {3, 0, 4}},
      {"no number", {0, 0, 0}, {nan, 0, 4}, {0, 0, 1}, 10.0f, false, {}},
  };
  for (const row& r : rows) {
    // A start value that is no row's answer, so a success that leaves the point unwritten fails
    // the checks below.
    vector3 p{-1.0f, -1.0f, -1.0f};
    // The refusing rows end here. The NaN row needs an explicit refusal, because comparisons with
    // NaN are false and could let it pass as a valid time.
    ASSERT_EQ(chase_intercept_point(r.chaser, r.target, r.velocity, r.speed, &p), r.meets) << r.name;
    if (!r.meets) continue;
    ASSERT_TRUE(vector3_is_finite(p)) << r.name;
    // Zero stands for "no point given", so a row cannot expect a meeting at the origin. The row
    // across the path leaves it empty and relies on the timing checks below.
    if (!vector3_is_zero(r.point)) {
      EXPECT_LT(vector3_distance(p, r.point), 1e-3f) << r.name;
    }
    // Both along their lines to the point's time: the target's time from its velocity, the
    // chaser's distance from its speed.
    const float speed = vector3_length(r.velocity);
    // A standing target gives no time to divide by; its row has already been checked against the
    // written point.
    if (speed <= 0.0f) continue;
    // The time is worked back from the target's travel and then tried on the chaser. Across the
    // path the point is about (40, 0, 23.1): 23.1 m at 10 is 2.31 s, and the chaser's 46.2 m at 20
    // is also 2.31 s.
    const float t = vector3_distance(p, r.target) / speed;
    EXPECT_LT(vector3_distance(r.target + r.velocity * t, p), 1e-3f) << r.name;
    EXPECT_NEAR(vector3_distance(r.chaser, p), r.speed * t, 1e-2f) << r.name;
  }
}

// The side is measured along the target's right axis, so a chaser facing the other way on the
// target's left still counts as left although its own right axis is mirrored. In the dead-ahead
// row the target is 0.5 m aside over 30 m, about 1 degree. The sign along the target's right axis
// alone would say left there, yet the expected answer is right, so nearly aligned cases are
// decided differently.
TEST(chase_flank, the_side_rule_names_the_side_of_the_target_the_chaser_is_on) {
  const vector3 right{1, 0, 0}, forward{0, 0, 1};
  struct row {
    const char* name;
    vector3 chaser, target, chaser_right, chaser_forward;
    bool left;
  } rows[] = {
      {"behind on its left", {-10, 0, -5}, {0, 0, 0}, right, forward, true},
      {"behind on its right", {10, 0, -5}, {0, 0, 0}, right, forward, false},
      {"almost dead ahead, a little to the right", {0, 0, -30}, {0.5f, 0, 0}, right, forward, false},
      {"facing the other way on its left", {-10, 0, 5}, {0, 0, 0}, {-1, 0, 0}, {0, 0, -1}, true},
  };
  for (const row& r : rows) {
    // The direction runs from chaser to target, so its signs are the reverse of the chaser's
    // place: a chaser at (-10, 0, -5) gives about (0.89, 0, 0.45), and the positive x means it is
    // on the left.
    const vector3 rel = vector3_normalized(r.target - r.chaser);
    EXPECT_EQ(chase_side_rule_left(rel, right, r.chaser_right, r.chaser_forward), r.left) << r.name;
  }
}

TEST_F(vehicle_scene_test, the_flank_side_is_kept_5_s_within_40_m_and_then_swapped) {
  ai_drive_record r;
  // The second argument is the side rule's answer, true for left, and the third the distance in
  // metres. With a fresh record the rule's answer is taken and the timer starts; the chosen side
  // is also stored as a request flag, which lets a later call keep it against the rule.
  EXPECT_TRUE(chase_flank_side(&r, true, 30.0f));
  EXPECT_TRUE(timestamp_valid(r.flank_timer));
  EXPECT_TRUE(r.request_flags & AI_REQUEST_FLANK_LEFT);
  vehicle_scene::advance_ms(4000);
  EXPECT_TRUE(chase_flank_side(&r, false, 30.0f)) << "kept while the timer runs";
  vehicle_scene::advance_ms(1100);
  // 5100 ms have passed since the side was chosen, just over the 5 s hold. The rule says left and
  // the side held was left, so the answer false is a change to the right.
  EXPECT_FALSE(chase_flank_side(&r, true, 30.0f)) << "run out: the opposite of the rule";
  EXPECT_FALSE(timestamp_elapsed(r.flank_timer));
  // The distance takes precedence over the timer: at 45 m the hold just started is dropped and the
  // rule's answer is returned unchanged, true here and false in the next call.
  EXPECT_TRUE(chase_flank_side(&r, true, 45.0f)) << "beyond 40 m the rule decides";
  EXPECT_FALSE(timestamp_valid(r.flank_timer));
  EXPECT_FALSE(chase_flank_side(&r, false, 45.0f));
  EXPECT_FALSE(timestamp_valid(r.flank_timer)) << "no timer beyond 40 m";
}

// The destination starts 50 m ahead and moves sideways along the chaser's right axis, by +5 or -5
// m according to the side the target is on. The shift needs both a small gap (8 m passes, 12 m
// does not) and nearly equal headings; otherwise the destination comes back as it was.
TEST(chase_alongside, side_by_side_8_m_apart_the_destination_shifts_5_m_toward_the_target) {
  const vector3 d{0, 0, 50}, forward{0, 0, 1}, right{1, 0, 0};
  // The heading rows bracket the limit on how far the two forward axes may differ. The 20 degree
  // row has a dot product of 0.940. The scaled components of the other row give 0.879, an angle of
  // about 26.8 degrees, which puts it clearly on the refused side.
  const float c25 = std::cos(25.0f * 3.14159265f / 180.0f), s25 = std::sin(25.0f * 3.14159265f / 180.0f);
  const float c20 = std::cos(20.0f * 3.14159265f / 180.0f), s20 = std::sin(20.0f * 3.14159265f / 180.0f);
  struct row {
    const char* name;
    vector3 rel;
    float dist;
    vector3 target_forward;
    vector3 out;
  } rows[] = {
      {"target on the right", {1, 0, 0}, 8.0f, forward, {5, 0, 50}},
      {"target on the left", {-1, 0, 0}, 8.0f, forward, {-5, 0, 50}},
      {"20 degrees apart", {1, 0, 0}, 8.0f, {s20, 0, c20}, {5, 0, 50}},
      {"25 degrees apart", {1, 0, 0}, 8.0f, {s25 * 1.05f, 0, c25 * 0.97f}, {0, 0, 50}},
      {"12 m apart", {1, 0, 0}, 12.0f, forward, {0, 0, 50}},
  };
  for (const row& r : rows)
    EXPECT_LT(vector3_distance(chase_alongside(d, r.rel, r.dist, forward, right, r.target_forward), r.out), 1e-4f)
        << r.name;
}

TEST(chase_flying, attack_patterns_never_repeat_and_draws_stay_in_range) {
  // A fixed seed makes the 500 draws the same on every run, so a failure can be repeated.
  random_seed(11);
  for (const bool heavy : {true, false}) {
    // Heavy flyers choose among three patterns and the others among four. The -1 passed to the
    // first draw means that there is no previous pattern to avoid.
    const int count = heavy ? 3 : 4;
    int pattern = chase_flying_next_pattern(-1, heavy, true);
    for (int i = 0; i < 500; ++i) {
      ASSERT_GE(pattern, 0);
      ASSERT_LT(pattern, count);
      const int next = chase_flying_next_pattern(pattern, heavy, false);
      ASSERT_NE(next, pattern) << "heavy " << heavy << " draw " << i;
      pattern = next;
    }
  }
  // Setting the second flag moves both ranges outward, from 50 and 30 to 75 and 50. The far range
  // is the first output, so swapped arguments would show up here.
  float far = 0.0f, near = 0.0f;
  chase_standoff_ranges(false, false, &far, &near);
  EXPECT_EQ(far, 50.0f);
  EXPECT_EQ(near, 30.0f);
  chase_standoff_ranges(false, true, &far, &near);
  EXPECT_EQ(far, 75.0f);
  EXPECT_EQ(near, 50.0f);
}

// Two rules can block a candidate: another flyer close to the line to it, or one near the start on
// the side being considered. The line runs by (-30, 0, 40), and the flyer at offset (-15, 0, 20)
// sits on its midpoint, 25 m out. The last two rows share a flyer and a candidate and differ just
// in side, 0 for left and 1 for right, so the side argument decides them.
TEST(chase_flying, other_attacking_flyers_block_the_candidates_near_them) {
  const vector3 self{0, 50, 0}, right{1, 0, 0}, left_candidate{-30, 50, 40};
  struct row {
    const char* name;
    vector3 other;
    int side;
    bool blocked;
  } rows[] = {
      {"far off the line", {30, 50, 20}, 0, false},
      {"on the line 20 m out", {-15, 50, 20}, 0, true},
      {"near, on the candidate's side", {-5, 50, 2}, 0, true},
      {"near, on the other side", {5, 50, 2}, 0, false},
      {"near, on the right for the right candidate", {5, 50, 2}, 1, true},
  };
  for (const row& r : rows)
    EXPECT_EQ(chase_flying_candidate_blocked(self, right, left_candidate, r.side, r.other), r.blocked) << r.name;
}

// ---- the chases in a scene ----

class chase_scene : public vehicle_scene::vehicle_mesh_scene {
 protected:
  void SetUp() override {
    // An override replaces the base SetUp, so the scene has to be built by an explicit call.
    // Seeding afterwards gives each test the same random sequence whatever ran before it.
    vehicle_mesh_scene::SetUp();
    random_seed(5);
  }
  // A driver seated in a car at the offset, chasing the target assigned to it.
  npc* driver(vector3 at, human* target, vehicle** out) {
    npc* n = planner_owner(at);
    vehicle* v = car(at);
    // On failure the output pointer is left untouched, which is why the tests start it at null and
    // assert on the result.
    if (!n || !v) return nullptr;
    seat(v, n, 0);
    // The flag and the handle work as a pair: the flag says that a target is assigned, the handle
    // says which. The target must not be null, as its handle is read here.
    npc_vehicle_flag_set(n, VCF_ASSIGNED_TARGET, true);
    n->ai_info->vehicle_task.scripted_chase_target = target->handle;
    *out = v;
    return n;
  }
  // A character seated in a car at the offset (the car in `out`).
  human* rider(vector3 at, vehicle** out) {
    // A plain thinker rather than a planner owner: the rider is there to be chased and runs no
    // plan of its own.
    human* h = thinker(at);
    vehicle* v = car(at);
    if (!h || !v) return nullptr;
    seat(v, h, 0);
    *out = v;
    return h;
  }
  // The catalogue hands out const rows while the steps are run through a mutable pointer. One
  // action object serves several characters in these tests; the progress of a chase is kept in
  // each character's vehicle task.
  ai_action* action(const char* row) { return const_cast<ai_action*>(ai_row_action(row)); }
  // A reference to the live field, so it shows what the latest update wrote. A test that needs an
  // earlier value has to copy it.
  const vector3& destination(npc* n) { return n->ai_info->vehicle_task.chase_destination; }
};

TEST_F(chase_scene, an_unarmed_chaser_gives_up_19_m_from_a_walker_unless_it_is_bound_to_its_vehicle) {
  ai_action* chase = action("chase_target_in_vehicle_action");
  for (const bool bound : {false, true}) {
    // The two cases stand at x = -40 and x = 40, because the first pair is still in the scene when
    // the second is created.
    human* target = thinker({bound ? 40.0f : -40.0f, 0.0f, 19.0f});
    vehicle* v = nullptr;
    npc* n = driver({bound ? 40.0f : -40.0f, 0.0f, 0.0f}, target, &v);
    ASSERT_TRUE(n && v);
    npc_vehicle_flag_set(n, VCF_KEEPS_TO_VEHICLE, bound);
    ASSERT_TRUE(ai_plan_append(&n->ai_info->planner, chase));
    ASSERT_EQ(chase->enter(n, nullptr), AI_STATUS_DONE) << thread_scratch_text();
    EXPECT_EQ(v->ai_drive.mode, AI_DRIVE_MODE_ON);
    if (!bound) {
      // Giving up ends the step as done, not failed. The suspension is what keeps the planner from
      // picking the same chase again at once; it has run out 5.1 s later.
      EXPECT_EQ(chase->update(n), AI_STATUS_DONE);
      EXPECT_TRUE(ai_planner_action_suspended(&n->ai_info->planner, chase));
      vehicle_scene::advance_ms(5100);
      EXPECT_FALSE(ai_planner_action_suspended(&n->ai_info->planner, chase));
    } else {
      EXPECT_EQ(chase->update(n), AI_STATUS_RUNNING);
      EXPECT_LT(vector3_distance(destination(n), target->position), 0.01f) << "drives at it";
      EXPECT_FALSE(ai_planner_action_suspended(&n->ai_info->planner, chase));
    }
  }
}

TEST_F(chase_scene, avoidance_spares_the_chase_target_and_its_car_only_while_the_chase_runs) {
  vehicle* target_car = nullptr;
  human* target = rider({0.0f, 0.0f, 30.0f}, &target_car);
  vehicle* v = nullptr;
  // The driver helper reads the target's handle, so it is called only if the rider was created.
  npc* n = target ? driver({0.0f, 0.0f, 0.0f}, target, &v) : nullptr;
  ASSERT_TRUE(n && v && target_car);
  drive_context c = drive_driver_context(v);
  EXPECT_EQ(c.keep_count, 0) << "no chase step yet";
  EXPECT_FALSE(c.ignore_pedestrians);
  ASSERT_TRUE(ai_plan_append(&n->ai_info->planner, action("chase_target_in_vehicle_action")));
  // The context is a snapshot, so it has to be fetched again after the plan changes. Having the
  // chase step in the plan is enough here: enter and update have not run.
  c = drive_driver_context(v);
  ASSERT_EQ(c.keep_count, 2);
  EXPECT_EQ(c.keep[0], target->handle);
  EXPECT_EQ(c.keep[1], target_car->handle);
  EXPECT_FALSE(c.ignore_pedestrians) << "a chaser still keeps clear of pedestrians";
  // The assigned target and its flag stay set, yet the exemption ends with the plan, so a former
  // chaser goes back to avoiding that car.
  ai_plan_clear(&n->ai_info->planner);
  EXPECT_EQ(drive_driver_context(v).keep_count, 0);
  EXPECT_EQ(drive_driver_context(target_car).keep_count, 0) << "a driver without an AI plan";
}

TEST_F(chase_scene, a_bound_chaser_circles_to_a_point_50_m_off_for_200_frames_then_turns_back) {
  ai_action* chase = action("chase_target_in_vehicle_action");
  vehicle* target_car = nullptr;
  human* target = rider({0.0f, 0.0f, 12.0f}, &target_car);
  ASSERT_TRUE(target);
  vehicle* v = nullptr;
  npc* n = driver({}, target, &v);
  ASSERT_TRUE(n);
  npc_vehicle_flag_set(n, VCF_KEEPS_TO_VEHICLE, true);
  ASSERT_EQ(chase->enter(n, nullptr), AI_STATUS_DONE);
  ASSERT_EQ(chase->update(n), AI_STATUS_RUNNING);
  // A reference into the character's task, so the writes below act on the running detour.
  // step_word_a is 1 during the detour and step_word_b holds its starting frame; moving that frame
  // back ages the detour without running 200 frames.
  ai_vehicle_task& task = n->ai_info->vehicle_task;
  ASSERT_EQ(task.step_word_a, 1) << "12 m from a standing target: a detour";
  // Copied by value, because the task's destination may be overwritten by later updates and the
  // comparisons need the first detour point.
  const vector3 detour = task.destination;
  EXPECT_NEAR(vector3_distance(detour, v->position), 50.0f, 0.01f);
  EXPECT_EQ(vector3_distance(destination(n), detour), 0.0f);
  EXPECT_FLOAT_EQ(v->ai_drive.speed_cap, 1000.0f);
  // 199 frames on, with the target still within 25 m, the detour holds.
  task.step_word_b = static_cast<int32_t>(vehicle_frame_number() - 199);
  // The seated target and its car are moved together, since nothing here carries the rider along.
  // At 20 m the target is inside the 25 m limit, so the distance does not end the detour and the
  // frame count alone is tested.
  target_car->position = target->position = v->position + vector3{0.0f, 0.0f, 20.0f};
  EXPECT_EQ(chase->update(n), AI_STATUS_RUNNING);
  EXPECT_EQ(vector3_distance(destination(n), detour), 0.0f);
  // Past 200 frames the chaser turns back toward its target (a route it planned meanwhile is
  // dropped, so the destination is chosen again).
  task.step_word_b = static_cast<int32_t>(vehicle_frame_number() - 201);
  ai_drive_clear_route(&v->ai_drive);
  EXPECT_EQ(chase->update(n), AI_STATUS_RUNNING);
  EXPECT_EQ(task.step_word_a, 0);
  EXPECT_LT(vector3_distance(destination(n), target->position), 15.0f);
  EXPECT_FLOAT_EQ(v->ai_drive.speed_cap, 30.0f) << "the target's speed + 30";
}

TEST_F(chase_scene, holding_position_fails_once_the_target_drives_off_faster_than_9_or_is_beyond_900_m) {
  ai_action* hold = action("chase_target_hold_position_action");
  vehicle* target_car = nullptr;
  human* target = rider({0.0f, 0.0f, 20.0f}, &target_car);
  ASSERT_TRUE(target);
  vehicle* v = nullptr;
  npc* n = driver({}, target, &v);
  ASSERT_TRUE(n);
  struct row {
    const char* name;
    vector3 velocity;
    float away;
    int status;
  } rows[] = {
      {"standing 20 m off", {0, 0, 0}, 20.0f, AI_STATUS_RUNNING},
      {"at 8.9", {0, 0, 8.9f}, 20.0f, AI_STATUS_RUNNING},
      {"at 9.1", {0, 0, 9.1f}, 20.0f, AI_STATUS_FAILED},
      {"901 m off", {0, 0, 0}, 901.0f, AI_STATUS_FAILED},
  };
  for (const row& r : rows) {
    // Entering again for each row starts the check timer afresh. Without that, the first update of
    // a failing row could already run the check and would not return running.
    ASSERT_EQ(hold->enter(n, nullptr), AI_STATUS_DONE) << r.name;
    EXPECT_EQ(v->ai_drive.mode, AI_DRIVE_MODE_OFF) << "it stops driving";
    // The speed is set on the car but the distance on the human. The 901 m row fails with the car
    // still parked 20 m off, so the distance must come from the human's own position.
    target_car->linear_velocity = r.velocity;
    target->position = v->position + vector3{0.0f, 0.0f, r.away};
    EXPECT_EQ(hold->update(n), AI_STATUS_RUNNING) << r.name << ": checked only when its timer runs out";
    vehicle_scene::advance_ms(3600);
    EXPECT_EQ(hold->update(n), r.status) << r.name;
  }
}

// The car makes room by driving forward, even with the target ahead of it. In the first three rows
// the target's distance and the distance driven add up to 40: 10 + 30, 25 + 15 and 10 + 30. A
// target 25 m ahead is already in front of the gun at a workable range, so the car heads straight
// for it.
TEST_F(chase_scene, a_fixed_gun_backs_off_from_a_slow_target_on_foot) {
  ai_action* fixed = action("chase_target_with_fixed_turret");
  struct row {
    const char* name;
    float target_z;  // along the car's forward axis
    float ahead;     // the destination ahead of the car, or 0: the target itself
  } rows[] = {
      {"10 m behind", -10.0f, 30.0f},
      {"25 m behind", -25.0f, 15.0f},
      {"10 m ahead", 10.0f, 30.0f},
      {"25 m ahead", 25.0f, 0.0f},
  };
  float x = -60.0f;
  for (const row& r : rows) {
    human* target = thinker({x, 0.0f, r.target_z});
    vehicle* v = nullptr;
    npc* n = driver({x, 0.0f, 0.0f}, target, &v);
    ASSERT_TRUE(n && target) << r.name;
    EXPECT_EQ(fixed->update(n), AI_STATUS_RUNNING) << r.name;
    const vector3 expected = r.ahead > 0.0f ? v->position + v->orientation.forward * r.ahead : target->position;
    EXPECT_LT(vector3_distance_xz(destination(n), expected), 0.05f) << r.name;
    // The next row is set 40 m to the side, as the cars and targets of earlier rows remain in the
    // scene.
    x += 40.0f;
  }
}

TEST_F(chase_scene, a_manned_gun_orbits_a_standing_target_at_30_m_and_approaches_from_60_m) {
  ai_action* manned = action("chase_target_with_manned_turret");
  struct row {
    const char* name;
    float away;
    float from_target;
  } rows[] = {
      {"40 m off: the orbit", 40.0f, 30.0f},
      {"60 m off: 0.75 x 50 short", 60.0f, 37.5f},
  };
  float x = -60.0f;
  for (const row& r : rows) {
    human* target = thinker({x, 0.0f, r.away});
    vehicle* v = nullptr;
    npc* n = driver({x, 0.0f, 0.0f}, target, &v);
    ASSERT_TRUE(n && target) << r.name;
    ASSERT_EQ(manned->enter(n, nullptr), AI_STATUS_DONE) << r.name;
    EXPECT_EQ(manned->update(n), AI_STATUS_RUNNING) << r.name;
    // The distance is measured from the target, not from the car. In the 60 m row the destination
    // is 37.5 m short of the target, so the car has 22.5 m to drive.
    EXPECT_NEAR(vector3_distance_xz(destination(n), target->position), r.from_target, 0.1f) << r.name;
    EXPECT_EQ(vector3_distance(n->ai_info->vehicle_task.pursuit_point, destination(n)), 0.0f) << r.name;
    x += 60.0f;
  }
}

TEST_F(chase_scene, a_tank_stands_while_its_gun_works_on_an_unarmed_soldier_at_60_m_and_closes_from_80_m) {
  // Set before the cars are created. The tank uses a longer range than the plain car of the
  // previous test: it approaches to 0.75 x 75 = 56.25 m instead of 37.5 m.
  info_.special_vehicle_type = SPECIAL_VEHICLE_TANK;
  ai_action* manned = action("chase_target_with_manned_turret");
  struct row {
    float away;
    bool stands;
  } rows[] = {{60.0f, true}, {80.0f, false}, {20.0f, false}};
  float x = -80.0f;
  for (const row& r : rows) {
    human* target = thinker({x, 0.0f, r.away});
    vehicle* v = nullptr;
    npc* n = driver({x, 0.0f, 0.0f}, target, &v);
    ASSERT_TRUE(n && target);
    // The target is entered in the driver's awareness as a first contact before the step starts,
    // so the gun has a known target to work on.
    ai_awareness_new_entry(aw(n), target->handle, AI_AW_FIRST_CONTACT, OBJECT_TYPE_HUMAN, target->position, 1.0f, 0);
    ASSERT_EQ(manned->enter(n, nullptr), AI_STATUS_DONE);
    // Zero marks "no destination chosen": if the tank stands, update leaves it alone. No row has a
    // real destination at the origin; the middle one, at x = 0, ends at z = 80 - 56.25 = 23.75.
    n->ai_info->vehicle_task.chase_destination = vector3{};
    EXPECT_EQ(manned->update(n), AI_STATUS_RUNNING) << r.away;
    EXPECT_EQ(vector3_is_zero(destination(n)), r.stands) << r.away;
    if (!r.stands && r.away > 75.0f) {
      EXPECT_NEAR(vector3_distance_xz(destination(n), target->position), 56.25f, 0.1f) << "0.75 x 75 short";
    }
    x += 80.0f;
  }
}

TEST_F(chase_scene, a_manned_gun_on_the_left_of_a_moving_target_flanks_to_its_left) {
  ai_action* manned = action("chase_target_with_manned_turret");
  vehicle* target_car = nullptr;
  human* target = rider({0.0f, 0.0f, 10.0f}, &target_car);
  ASSERT_TRUE(target);
  target_car->linear_velocity = {0.0f, 0.0f, 10.0f};
  vehicle* v = nullptr;
  npc* n = driver({-10.0f, 0.0f, 0.0f}, target, &v);
  ASSERT_TRUE(n);
  ASSERT_EQ(manned->enter(n, nullptr), AI_STATUS_DONE);
  // Cleared between enter and update, so that nothing enter left in this bit can change the side.
  // The cast is needed because ~ widens the flag to int.
  v->ai_drive.request_flags &= static_cast<uint8_t>(~AI_REQUEST_ALTERNATE_SIDE);  // a chaser that flanks
  EXPECT_EQ(manned->update(n), AI_STATUS_RUNNING);
  vector3 meet;
  // The expected point is worked out with the same intercept function at speed 40. The meeting
  // comes after about 0.44 s at (0, 0, 14.4), so the flank destination is about (-20, 0, 14.4).
  // The chaser is some 14 m from the target, inside the 40 m where the side timer runs.
  ASSERT_TRUE(chase_intercept_point(v->position, target_car->position, target_car->linear_velocity, 40.0f, &meet));
  EXPECT_LT(vector3_distance_xz(destination(n), meet - vector3{20.0f, 0.0f, 0.0f}), 0.05f) << "20 m to its left";
  EXPECT_TRUE(v->ai_drive.request_flags & AI_REQUEST_FLANK_LEFT);
  EXPECT_TRUE(timestamp_valid(v->ai_drive.flank_timer)) << "within 40 m the side is kept for 5 s";
}

}  // namespace
}  // namespace chase_cases

namespace chase_console_cases {
namespace {

using vehicle_scene::vehicle_scene_test;

TEST_F(vehicle_scene_test, npc_chase_assigns_the_target_and_makes_it_known) {
  // The command has to be registered before the console can run it. A call with one argument
  // prints the usage text to the thread's scratch buffer, which is read back below.
  ASSERT_TRUE(vehicle_actions_console_register());
  console_execute("npc_chase nobody");
  EXPECT_NE(std::string(thread_scratch_text()).find("Usage: npc_chase"), std::string::npos);
  npc* n = thinker();
  npc* target = thinker({0.0f, 0.0f, 30.0f});
  ASSERT_TRUE(n && target);
  const std::string line = "npc_chase " + std::to_string(n->handle) + " " + std::to_string(target->handle);
  console_execute(line.c_str());
  EXPECT_TRUE(npc_vehicle_flag(n, VCF_ASSIGNED_TARGET)) << thread_scratch_text();
  EXPECT_EQ(n->ai_info->vehicle_task.scripted_chase_target, target->handle);
  // Checks the whole path from command to chase: the flag and handle written by the command are
  // resolved back to the target object. The awareness entry matters too, as the target is 30 m
  // away and nothing else has made it known.
  EXPECT_EQ(chase_target_of(n), target);
  EXPECT_NE(ai_awareness_find_object(aw(n), target, AI_AW_FIRST_CONTACT), nullptr);
  EXPECT_FALSE(npc_chase(std::to_string(n->handle).c_str(), "nobody")) << "no such target";
  EXPECT_FALSE(npc_chase(std::to_string(n->handle).c_str(), std::to_string(n->handle).c_str())) << "not itself";
}

}  // namespace
}  // namespace chase_console_cases

namespace chase_stale_cases {
namespace {

using vehicle_scene::vehicle_scene_test;

// A chase whose target goes missing keeps running without acting (holding position fails), and one
// whose vehicle is destroyed fails.
TEST_F(vehicle_scene_test, a_missing_target_keeps_a_chase_running_and_a_lost_vehicle_fails_it) {
  struct row {
    const char* action;
    int without_target;
  } rows[] = {
      {"chase_target_in_vehicle_action", AI_STATUS_RUNNING},  {"chase_target_hold_position_action", AI_STATUS_FAILED},
      {"chase_target_with_fixed_turret", AI_STATUS_RUNNING},  {"chase_target_with_manned_turret", AI_STATUS_RUNNING},
      {"chase_target_with_flying_turret", AI_STATUS_RUNNING},
  };
  for (const row& r : rows) {
    ai_action* a = const_cast<ai_action*>(ai_row_action(r.action));
    npc* target = thinker({0.0f, 0.0f, 40.0f});
    npc* n = planner_owner();
    vehicle* v = car({});
    ASSERT_TRUE(a && target && n && v) << r.action;
    seat(v, n, 0);
    npc_vehicle_flag_set(n, VCF_ASSIGNED_TARGET, true);
    // The flag stays set while the handle names nobody, which is how a chase looks once its target
    // is gone.
    n->ai_info->vehicle_task.scripted_chase_target = OBJECT_HANDLE_NONE;
    EXPECT_EQ(a->update(n), r.without_target) << r.action;
    // The target is put back before the vehicle is destroyed, so the failure that follows is due
    // to the vehicle. This matters most for holding position, which also fails without a target.
    n->ai_info->vehicle_task.scripted_chase_target = target->handle;
    v->veh_flags |= VEH_F_DESTROYED;
    EXPECT_EQ(a->update(n), AI_STATUS_FAILED) << r.action;
  }
}

}  // namespace
}  // namespace chase_stale_cases
