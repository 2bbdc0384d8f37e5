// What the AI and the vehicles ask of a human: the knock-down truths, the vehicle and seat
// queries, the alert timer, step-aside requests, looking and the eyes, and the hit shapes.
#include "characters/human_queries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/random.h"
#include "characters/ai_services.h"
#include "characters/human.h"
#include "characters/human_classes.h"
#include "characters/human_pending_steps.h"
#include "characters/human_ragdoll.h"
#include "characters/human_services.h"
#include "characters/human_vehicle.h"
#include "characters/level_object_services.h"
#include "characters/vehicle_services.h"
#include "render/assets/mesh_libraries.h"
#include "services/audio_services.h"
#include "tests/world/world_fixture.h"
#include "world/object_hierarchy.h"

namespace {

// Builds small worlds with a few humans and checks what the query functions answer for them,
// mostly from tables of cases run through one loop. The fixture creates every object in one lazily
// made zone and can turn a ladder into a vehicle whose service callbacks read the globals below,
// so a test changes the vehicle's answers by assigning a global before the query. Teardown undoes
// the vehicle and resets the service tables before the world goes down. The hit shape tests pass a
// hand-built rig straight to the rig variants of the sweep and point functions, so they need no
// posed character.
object* g_vehicle = nullptr;
int g_seat_kind = 0;
int g_seat_type = 0;
bool g_active = true;

class human_queries_test : public world_test {
 protected:
  // The human classes take the world's "npc" and "player" pools, whichever test runs first.
  void SetUp() override {
    // The right side is evaluated only when the install returns false; a count of zero or more for
    // the npc class is then accepted instead, so later tests in the same process can still start.
    ASSERT_TRUE(human_classes_install() || world_class_objects_used("npc") >= 0);
    world_test::SetUp();
  }
  void TearDown() override {
    // The object was created as a ladder, so its own type goes back while the object still exists,
    // before the base teardown runs. The pointer is null in tests that made no vehicle.
    if (g_vehicle) g_vehicle->type = vehicle_type_;
    g_vehicle = nullptr;
    character_vehicle_services_reset();
    human_query_hooks_reset();
    character_ai_services_reset();
    audio_services_reset();
    character_level_object_services_reset();
    world_test::TearDown();
  }
  human* make_npc(vector3 at = {}) {
    // The first call makes the zone and keeps it in zone_; later calls of any helper reuse it, so
    // all objects of a test share one zone.
    object* obj = create("npc", at, zone_ ? zone_ : (zone_ = zone("terr_07_07")));
    EXPECT_NE(obj, nullptr) << message();
    return human_of(obj);
  }
  human* make_player(vector3 at = {}) {
    object* obj = create("player", at, zone_ ? zone_ : (zone_ = zone("terr_07_07")));
    EXPECT_NE(obj, nullptr) << message();
    return human_of(obj);
  }
  // A vehicle (a level object turned into object type 3) whose only seat 2 holds `rider`.
  void make_vehicle(human* rider) {
    g_vehicle = create("ladder", {}, zone_ ? zone_ : (zone_ = zone("terr_07_07")));
    ASSERT_NE(g_vehicle, nullptr) << message();
    // The original type must be saved before the next line overwrites it, because teardown writes
    // this value back.
    vehicle_type_ = g_vehicle->type;
    g_vehicle->type = OBJECT_TYPE_VEHICLE;
    rider->vehicle_handle = g_vehicle->handle;
    rider_ = rider;
    character_vehicle_services& vehicles = character_vehicle_services_get();
    // Occupancy comes from the vehicle_handle of the human passed in: any human carrying this
    // vehicle's handle is in seat 2, any other gets -1. A test can therefore seat someone by
    // setting the handle alone.
    vehicles.vehicle_get_seat_index = [](const object* v, const human* h) {
      return v == g_vehicle && h->vehicle_handle == v->handle ? 2 : -1;
    };
    // This and the next two callbacks ignore their arguments and read the globals at call time, so
    // table rows can vary them without installing the callbacks again.
    vehicles.vehicle_seat_kind = [](const object*, int) { return g_seat_kind; };
    vehicles.vehicle_seat_type = [](const object*, int) { return g_seat_type; };
    vehicles.vehicle_is_active = [](const object*) { return g_active; };
  }
  world_zone* zone_ = nullptr;
  human* rider_ = nullptr;
  uint8_t vehicle_type_ = 0;
};

// States 1, 5 and 6 count as ragdolled even with the active bit clear, while state 4 counts only
// with it set. Settled gives the same answers except in state 2, which is settled but not
// ragdolled.
TEST_F(human_queries_test, knock_down_truths_follow_the_ragdoll_state_and_the_active_bit) {
  human* h = make_npc();
  struct row {
    int state;
    bool active;
    bool ragdolled;
    bool settled;
  };
  const row rows[] = {{0, false, false, false}, {1, false, true, true}, {2, false, false, true},
                      {4, false, false, false}, {4, true, true, true},  {5, false, true, true},
                      {6, false, true, true}};
  for (const row& r : rows) {
    h->ragdoll_state = r.state;
    // The whole flag word is assigned, so the bit from one row cannot leak into the next.
    h->human_flags[2] = r.active ? HUMAN_F2_RAGDOLL_ACTIVE : 0;
    EXPECT_EQ(human_is_ragdolled(h), r.ragdolled) << "state " << r.state << " active " << r.active;
    EXPECT_EQ(human_ragdoll_is_settled(h), r.settled) << "state " << r.state << " active " << r.active;
  }
  EXPECT_FALSE(human_is_ragdolled(nullptr));
  EXPECT_FALSE(human_ragdoll_is_settled(nullptr));
  // The null handle counts as not a living human. The same valid handle then changes its answer
  // once hit points reach zero, so the query looks at health and not just at whether the object
  // exists.
  EXPECT_TRUE(object_handle_is_not_living_human(OBJECT_HANDLE_NONE));
  EXPECT_FALSE(object_handle_is_not_living_human(h->handle));
  h->hit_points = 0.0f;
  EXPECT_TRUE(object_handle_is_not_living_human(h->handle));
}

// Three separate conditions put the human inside: action state 8 or 9, an inactive vehicle, or
// seat type 4. With state 0, an active vehicle and seat type 0 the answer is false, while the
// first row differs from that only in state 8 and is true.
TEST_F(human_queries_test, a_seated_human_is_in_its_vehicle_whatever_its_seat) {
  human* h = make_npc();
  make_vehicle(h);
  struct row {
    int action_state;
    bool active;
    int seat_type;
    bool inside;
  };
  const row rows[] = {{8, true, 0, true}, {9, true, 7, true},  {0, false, 0, true},
                      {0, true, 4, true}, {0, true, 0, false}, {0, true, 7, false}};
  for (const row& r : rows) {
    h->movement_state = r.action_state;
    g_active = r.active;
    g_seat_type = r.seat_type;
    EXPECT_EQ(human_is_in_vehicle(h, g_vehicle), r.inside)
        << "action state " << r.action_state << " active " << r.active << " seat type " << r.seat_type;
    EXPECT_EQ(human_is_in_vehicle_by_handle(h, g_vehicle->handle), r.inside);
    // The vehicle is returned only when the human counts as inside; a matching vehicle_handle
    // alone still gives null.
    EXPECT_EQ(human_get_vehicle(h), r.inside ? g_vehicle : nullptr);
  }
  EXPECT_FALSE(human_is_in_vehicle(nullptr, g_vehicle));
  EXPECT_FALSE(human_is_in_vehicle(h, nullptr));
  EXPECT_FALSE(human_is_in_vehicle_by_handle(h, OBJECT_HANDLE_NONE));
}

// Role 0 accepts seat kinds 2 and 3, and role 3 accepts kind 3 alone. Kind 5 shows that using a
// vehicle does not imply a role: it uses the vehicle but fails both role queries. A null vehicle
// argument gives the same answers as naming the human's own vehicle.
TEST_F(human_queries_test, seat_kinds_decide_use_and_roles) {
  human* h = make_npc();
  make_vehicle(h);
  g_seat_type = 0;
  struct row {
    int kind;
    bool uses;
    bool role_any;
    bool role_3;
  };
  const row rows[] = {{0, false, false, false},
                      {1, false, false, false},
                      {2, true, true, false},
                      {3, true, true, true},
                      {5, true, false, false}};
  for (const row& r : rows) {
    g_seat_kind = r.kind;
    EXPECT_EQ(human_uses_vehicle(h, nullptr), r.uses) << "kind " << r.kind;
    EXPECT_EQ(human_uses_vehicle(h, g_vehicle), r.uses) << "kind " << r.kind;
    EXPECT_EQ(human_in_vehicle_seat_role(h, nullptr, 0), r.role_any) << "kind " << r.kind;
    EXPECT_EQ(human_in_vehicle_seat_role(h, nullptr, 3), r.role_3) << "kind " << r.kind;
  }
  // Kind 2 passed in the table above, so the seat type alone turns this answer to false.
  g_seat_kind = 2;
  g_seat_type = VEHICLE_SEAT_TYPE_NEVER;
  EXPECT_FALSE(human_uses_vehicle(h, nullptr));
}

TEST_F(human_queries_test, the_alert_timer_is_renewed_only_when_it_would_run_out_sooner) {
  human* h = make_npc();
  timestamp& alert = h->status.timers[HUMAN_STATUS_ALERT_TIMER];
  // A request for 5000 leaves 6500 on the timer, 1500 more than asked. With 7000 left the timer
  // already outlasts that and stays; with 6000 left it is raised to 6500.
  timestamp_set(alert, 7000);
  human_refresh_alert_timer(h, 5000, true);
  EXPECT_EQ(timestamp_time_left(alert), 7000);
  timestamp_set(alert, 6000);
  human_refresh_alert_timer(h, 5000, true);
  EXPECT_EQ(timestamp_time_left(alert), 6500);
  // An unset timer is treated like one that has run out, so the request starts it at the full
  // 6500.
  alert = timestamp{};
  human_refresh_alert_timer(h, 5000, true);
  EXPECT_EQ(timestamp_time_left(alert), 6500);
  human_refresh_alert_timer(h, 5000, false);
  EXPECT_FALSE(timestamp_valid(alert));
  // A human using a vehicle loses its alert timer.
  make_vehicle(h);
  g_seat_kind = 2;
  g_seat_type = 0;
  // The timer is made valid first so that the refresh has something to clear. Seat kind 2 with
  // type 0 is a combination that counts as using the vehicle, and it wins over the true argument.
  timestamp_set(alert, 6000);
  human_refresh_alert_timer(h, 5000, true);
  EXPECT_FALSE(timestamp_valid(alert));
}

TEST_F(human_queries_test, a_side_parallel_to_the_step_becomes_either_perpendicular_at_random) {
  human* h = make_npc();
  int left = 0, right = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    random_seed(seed);
    // The step is flattened before it is normalised: with its height kept, x would be 2 /
    // sqrt(4.25), about 0.970, and miss the tolerance. The side has no part across the step, so
    // nothing is left of it and a perpendicular along z must be picked.
    human_set_move_direction(h, {2.0f, 0.5f, 0.0f}, nullptr, {3.0f, 0.0f, 0.0f});
    EXPECT_NEAR(h->move_request_direction.x, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(h->move_request_side.x, 0.0f);
    EXPECT_NEAR(std::fabs(h->move_request_side.z), 1.0f, 1e-6f);
    (h->move_request_side.z > 0.0f ? left : right)++;
    EXPECT_EQ(timestamp_time_left(h->move_request_timer), HUMAN_MOVE_REQUEST_MS);
  }
  // Over 40 seeds both signs of z have to turn up; a fixed choice of side would leave one counter
  // at zero.
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
  // The same seed gives the same side.
  random_seed(7);
  human_set_move_direction(h, {1.0f, 0.0f, 0.0f}, nullptr, {1.0f, 0.0f, 0.0f});
  const vector3 first = h->move_request_side;
  random_seed(7);
  human_set_move_direction(h, {1.0f, 0.0f, 0.0f}, nullptr, {1.0f, 0.0f, 0.0f});
  EXPECT_FLOAT_EQ(h->move_request_side.z, first.z);
  // A side across the step is kept (its part along the step dropped).
  human_set_move_direction(h, {0.0f, 0.0f, 1.0f}, h, {1.0f, 0.0f, 1.0f});
  // The side {1, 0, 1} loses its part along the step {0, 0, 1}, which leaves {1, 0, 0}.
  EXPECT_NEAR(h->move_request_side.x, 1.0f, 1e-6f);
  EXPECT_NEAR(h->move_request_side.z, 0.0f, 1e-6f);
  // The object argument is remembered as a handle, not as a pointer; here it is the human itself.
  EXPECT_EQ(h->move_request_object, h->handle);
}

TEST_F(human_queries_test, a_steep_look_down_turns_a_non_player_to_its_forward_axis_but_not_a_player) {
  human* n = make_npc();
  human* p = make_player({5.0f, 0.0f, 0.0f});
  for (human* h : {n, p}) {
    vector3 eye;
    human_get_eyes_transform(h, &eye, nullptr);
    // The target is placed relative to the measured eye, so the expected look vector is exactly
    // this offset: 2 m down for 1 m ahead, a ratio of 2.
    human_set_look_target(eye + vector3{0.0f, -2.0f, 1.0f}, h, false, 0.0f);
    vector3 look;
    human_get_look_direction(h, &look);
    if (h == n) {
      EXPECT_FLOAT_EQ(look.y, h->orientation.forward.y);
      EXPECT_FLOAT_EQ(look.z, h->orientation.forward.z);
    } else {
      // The look vector is the plain offset to the target and is not normalised, so callers that
      // need a direction have to scale it themselves.
      EXPECT_NEAR(look.y, -2.0f, 1e-5f);
      EXPECT_NEAR(look.z, 1.0f, 1e-5f);
    }
  }
  // Less steep (2 m away, 2 m down: ratio 1): the non-player looks at it.
  vector3 eye;
  human_get_eyes_transform(n, &eye, nullptr);
  human_set_look_target(eye + vector3{0.0f, -2.0f, 2.0f}, n, false, 0.0f);
  vector3 look;
  human_get_look_direction(n, &look);
  // Ratio 1 is accepted and ratio 2 was refused, so the non-player's limit lies between them.
  EXPECT_NEAR(look.y, -2.0f, 1e-5f);
}

TEST_F(human_queries_test, humans_closer_than_0_8_m_look_from_the_raised_position) {
  human* looker = make_npc({0.0f, 0.0f, 0.0f});
  // This one stands sqrt(0.25 + 0.09), about 0.58 m, away and so inside the 0.8 m limit; the other
  // stands at 3 m.
  human* near = make_npc({0.5f, 0.0f, 0.3f});
  human* far = make_npc({3.0f, 0.0f, 0.0f});
  for (human* target : {near, far}) {
    human_set_look_target_object(target->handle, looker, {}, false, 0.0f);
    vector3 target_eye;
    human_get_eye_point(target, &target_eye);
    // The given eye is put far from the looker so that the two possible origins give clearly
    // different vectors. For the near target it is ignored and the look starts 1.7 m above the
    // looker's position.
    const vector3 from_eye{9.0f, 1.0f, 9.0f};
    vector3 look;
    human_get_look_direction_from(looker, from_eye, &look);
    const vector3 expected =
        target == near ? target_eye - (looker->position + vector3{0.0f, 1.7f, 0.0f}) : target_eye - from_eye;
    EXPECT_NEAR(look.x, expected.x, 1e-5f);
    EXPECT_NEAR(look.y, expected.y, 1e-5f);
    EXPECT_NEAR(look.z, expected.z, 1e-5f);
  }
}

TEST_F(human_queries_test, eye_points_follow_the_seat_and_the_posture) {
  human* h = make_npc({1.0f, 2.0f, 3.0f});
  // The roll separates the body's up axis from the world's. Seated, the 0.75 runs along the body's
  // up and adds only 0.75 * cos(0.5), about 0.66, to the height.
  matrix33_from_axis_angle(h->orientation, {0.0f, 0.0f, 1.0f}, 0.5f);
  vector3 eye;
  h->movement_state = HUMAN_ACTION_SEATED;
  human_get_eye_point(h, &eye);
  const vector3 seated = h->position + h->orientation.up * 0.75f;
  EXPECT_NEAR(eye.x, seated.x, 1e-5f);
  EXPECT_NEAR(eye.y, seated.y, 1e-5f);
  h->status.turret = h->handle;  // operating a turret: the posture point
  human_get_eye_point(h, &eye);
  // The turret overrides the seat even though the action state is still seated: 2 + 1.5 = 3.5,
  // measured straight up despite the roll.
  EXPECT_NEAR(eye.y, 3.5f, 1e-5f);
  h->status.turret = OBJECT_HANDLE_NONE;
  h->movement_state = 0;
  // One height for each posture, added along the world's up. Posture 1 gives 2 + 1.05 = 3.05,
  // where the body's rolled up axis would give about 2.92. Posture 2 also moves the point 0.65
  // along the forward axis.
  const float heights[] = {1.5f, 1.05f, 0.15f, 0.0f};
  for (int posture = 0; posture < 4; ++posture) {
    h->posture = posture;
    human_get_eye_point(h, &eye);
    const vector3 expected = h->position + vector3{0.0f, heights[posture], 0.0f} +
                             (posture == 2 ? h->orientation.forward * 0.65f : vector3{});
    EXPECT_NEAR(eye.y, expected.y, 1e-5f) << "posture " << posture;
  }
  // Without a posed rig (and at level of detail 2) the eyes are the posture point raised by 0.08.
  h->posture = 0;
  h->anim_lod = 2;
  human_get_eyes_transform(h, &eye, nullptr);
  EXPECT_NEAR(eye.y, 2.0f + 1.5f + 0.08f, 1e-5f);
}

// ---- hit shapes ----

std::vector<uint8_t> capsule_record(int part, int bone, vector3 axis, vector3 base, float radius, float length) {
  // The record is raw bytes read back by offset: part at 0, bone at 4, axis at 8, base at 20,
  // radius at 32, length at 36. The copies rely on a vector3 being twelve bytes of three floats,
  // and a changed offset here would feed wrong shapes to every rig test.
  std::vector<uint8_t> r(40);
  std::memcpy(r.data(), &part, 4);
  std::memcpy(r.data() + 4, &bone, 4);
  std::memcpy(r.data() + 8, &axis, 12);
  std::memcpy(r.data() + 20, &base, 12);
  std::memcpy(r.data() + 32, &radius, 4);
  std::memcpy(r.data() + 36, &length, 4);
  return r;
}

// Shares its first two fields with the capsule record, then holds the centre at 8 and the radius
// at 20, 24 bytes in all.
std::vector<uint8_t> sphere_record(int part, int bone, vector3 centre, float radius) {
  std::vector<uint8_t> r(24);
  std::memcpy(r.data(), &part, 4);
  std::memcpy(r.data() + 4, &bone, 4);
  std::memcpy(r.data() + 8, &centre, 12);
  std::memcpy(r.data() + 20, &radius, 4);
  return r;
}

// A rig of three bones at heights 0, 1 and 1.6 with: capsule part 9 (chest) on bone 1 from y 0.7
// to 1.3 at z 0; capsule part 6 (an arm) on bone 1 at z -0.5 (nearer a shot from -z); a sphere part
// 10 (head) on bone 2; a capsule on bone 7 (outside the rig, skipped).
struct test_rig {
  character_mesh mesh;
  matrix43 pose[3];
  // The result points into this object's mesh and pose, so it must not outlive the test_rig it
  // came from.
  human_hit_rig rig() const { return {&mesh, pose, 3}; }
  test_rig() {
    pose[1].position = {0.0f, 1.0f, 0.0f};
    pose[2].position = {0.0f, 1.6f, 0.0f};
    auto add = [](std::vector<uint8_t>& to, const std::vector<uint8_t>& r) { to.insert(to.end(), r.begin(), r.end()); };
    add(mesh.records40, capsule_record(9, 1, {0.0f, 1.0f, 0.0f}, {0.0f, -0.3f, 0.0f}, 0.2f, 0.6f));
    add(mesh.records40, capsule_record(6, 1, {0.0f, 1.0f, 0.0f}, {0.0f, -0.3f, -0.5f}, 0.1f, 0.6f));
    // The radius of 5 dwarfs the other shapes, so that using this record despite its missing bone
    // would upset the expected hits and misses.
    add(mesh.records40, capsule_record(1, 7, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 5.0f, 5.0f));
    // Bone 2 at 1.6 plus the offset of 0.1 puts the centre at 1.7, the height at which the tests
    // aim for the head. Part 10 maps to body part 5.
    add(mesh.records24, sphere_record(10, 2, {0.0f, 0.1f, 0.0f}, 0.15f));
    // The counts are kept apart from the byte arrays and must match them: three records of 40
    // bytes and one of 24.
    mesh.record40_count = 3;
    mesh.record24_count = 1;
  }
};

TEST_F(human_queries_test, a_sweep_takes_the_hit_nearest_the_start_not_the_first_shape) {
  human* h = make_npc();
  test_rig t;
  vector3 contact, normal;
  int bone = -1;
  // From -z through the arm (listed second) and then the chest.
  EXPECT_EQ(
      human_bone_sweep_test_rig(h, t.rig(), {0.0f, 1.0f, -3.0f}, {0.0f, 1.0f, 3.0f}, &contact, 0.0f, &bone, &normal),
      hit_zone_body_part(6));
  // The arm's surface facing the shot is at -0.5 - 0.1 = -0.6 and the chest's at -0.2. The arm is
  // met first although the chest is first in the list, and the normal points back towards the
  // start.
  EXPECT_NEAR(contact.z, -0.6f, 1e-4f);
  EXPECT_NEAR(normal.z, -1.0f, 1e-4f);
  // From +z the chest comes first.
  EXPECT_EQ(
      human_bone_sweep_test_rig(h, t.rig(), {0.0f, 1.0f, 3.0f}, {0.0f, 1.0f, -3.0f}, &contact, 0.0f, &bone, nullptr),
      hit_zone_body_part(9));
  EXPECT_NEAR(contact.z, 0.2f, 1e-4f);
  EXPECT_EQ(bone, 1);
  // A radius widens the shapes and the contact is moved back onto the shape's surface.
  EXPECT_EQ(
      human_bone_sweep_test_rig(h, t.rig(), {0.0f, 1.0f, 3.0f}, {0.0f, 1.0f, -3.0f}, &contact, 0.1f, nullptr, nullptr),
      hit_zone_body_part(9));
  // The radius grows the chest from 0.2 to 0.3, so the sweep meets it at z 0.3, yet the reported
  // contact is still 0.2.
  EXPECT_NEAR(contact.z, 0.2f, 1e-4f);
  // The head sphere; a miss.
  EXPECT_EQ(
      human_bone_sweep_test_rig(h, t.rig(), {0.0f, 1.7f, 3.0f}, {0.0f, 1.7f, -3.0f}, &contact, 0.0f, nullptr, nullptr),
      5);
  vector3 end{0.0f, 4.0f, -3.0f};
  vector3 out_normal;
  EXPECT_EQ(human_bone_sweep_test_rig(h, t.rig(), {0.0f, 4.0f, 3.0f}, end, &contact, 0.0f, &bone, &out_normal), -1);
  // The outputs are written on a miss too: bone drops from the 1 left by the chest hit to 0, and
  // the normal receives the sweep's end point. Callers must check for -1 before using either.
  EXPECT_EQ(bone, 0);
  EXPECT_FLOAT_EQ(out_normal.z, end.z);
}

TEST_F(human_queries_test, the_shield_arm_is_not_hit_while_an_off_hand_item_and_a_weapon_are_held) {
  human* h = make_npc();
  test_rig t;
  vector3 contact;
  const vector3 a{0.0f, 1.0f, -3.0f}, b{0.0f, 1.0f, 3.0f};
  // Static storage lets the hook read the variable without capturing it; the loop below changes it
  // for each row.
  static int hand = -1;
  human_query_hooks_get().weapon_hand = [](const human*) { return hand; };
  struct row {
    bool off_hand;
    int hand;
    int part;
  };
  // Part 6 is the shield arm for a right-handed weapon; for a left-handed one part 8 is skipped.
  const row rows[] = {{false, 0, hit_zone_body_part(6)},
                      {true, -1, hit_zone_body_part(6)},
                      {true, 0, hit_zone_body_part(9)},
                      {true, 1, hit_zone_body_part(6)}};
  // The sweep runs from -z, where the arm comes first. Skipping part 6 lets it go on to the chest,
  // hence part 9 in the third row. Skipping part 8 changes nothing because the rig has no such
  // shape, and hand -1 skips nothing even with an off-hand item.
  for (const row& r : rows) {
    h->off_hand_item_handle = r.off_hand ? h->handle : OBJECT_HANDLE_NONE;
    hand = r.hand;
    EXPECT_EQ(human_bone_sweep_test_rig(h, t.rig(), a, b, &contact, 0.0f, nullptr, nullptr), r.part)
        << "off hand " << r.off_hand << " hand " << r.hand;
  }
}

TEST_F(human_queries_test, a_point_takes_the_first_containing_shape_in_list_order) {
  human* h = make_npc();
  test_rig t;
  // Inside both the chest capsule and, with a wide radius, the arm: the chest is listed first.
  EXPECT_EQ(human_body_part_at_point_rig(h, t.rig(), {0.0f, 1.0f, -0.15f}, 0.5f), hit_zone_body_part(9));
  // With no added radius the chest, 0.5 away, no longer contains the point, and the arm is
  // reached.
  EXPECT_EQ(human_body_part_at_point_rig(h, t.rig(), {0.0f, 1.0f, -0.5f}, 0.0f), hit_zone_body_part(6));
  EXPECT_EQ(human_body_part_at_point_rig(h, t.rig(), {0.0f, 1.7f, 0.0f}, 0.0f), 5);
  EXPECT_EQ(human_body_part_at_point_rig(h, t.rig(), {3.0f, 1.0f, 0.0f}, 0.0f), -1);
}

TEST_F(human_queries_test, without_a_pose_or_shapes_the_fallback_body_answers) {
  // The human stands at x 10 while the rig's shapes lie around the origin, so a hit near x 10 can
  // only come from the fallback body.
  human* h = make_npc({10.0f, 0.0f, 0.0f});
  test_rig t;
  character_mesh empty;
  const human_hit_rig no_pose{&t.mesh, nullptr, 3};
  const human_hit_rig no_shapes{&empty, t.pose, 3};
  for (const human_hit_rig& rig : {no_pose, no_shapes}) {
    vector3 contact;
    EXPECT_EQ(
        human_bone_sweep_test_rig(h, rig, {10.0f, 0.5f, -3.0f}, {10.0f, 0.5f, 3.0f}, &contact, 0.0f, nullptr, nullptr),
        0);
    EXPECT_NEAR(contact.z, -0.5f, 1e-4f);
    EXPECT_EQ(
        human_bone_sweep_test_rig(h, rig, {10.0f, 0.5f, -3.0f}, {10.6f, 0.5f, -3.0f}, &contact, 0.0f, nullptr, nullptr),
        -1);
    // A point 0.2 from the human's axis is inside the fallback body and answers part 0; at 1.0 it
    // is outside even with the added 0.1.
    EXPECT_EQ(human_body_part_at_point_rig(h, rig, {10.2f, 1.0f, 0.0f}, 0.1f), 0);
    EXPECT_EQ(human_body_part_at_point_rig(h, rig, {11.0f, 1.0f, 0.0f}, 0.1f), -1);
  }
  // Without a character instance the human tests answer -1, and bone 0 has no body part.
  vector3 contact;
  // The same path scored 0 through a rig without a pose. Here the rig has to come from the human's
  // character instance, and lacking one gives -1 instead of the fallback body.
  EXPECT_EQ(human_bone_sweep_test(h, {10.0f, 0.5f, -3.0f}, {10.0f, 0.5f, 3.0f}, &contact, 0.0f, nullptr, nullptr), -1);
  EXPECT_EQ(human_body_part_at_point(h, h->position, 0.0f), -1);
  EXPECT_EQ(human_body_part_for_bone(h, 0), -1);
  EXPECT_EQ(human_body_part_for_bone(nullptr, 1), -1);
}

TEST_F(human_queries_test, counts_beyond_the_stored_records_are_not_read) {
  test_rig t;
  // The stored bytes limit the count: 120 bytes hold three capsules whatever the field claims, and
  // a negative count reads as zero.
  t.mesh.record40_count = 100;
  t.mesh.record24_count = -3;
  EXPECT_EQ(human_hit_capsule_count(&t.mesh), 3);
  EXPECT_EQ(human_hit_sphere_count(&t.mesh), 0);
  human_hit_capsule c;
  EXPECT_FALSE(human_hit_capsule_at(&t.mesh, 3, &c));
  // Index 2 is the last stored capsule. Reading it succeeds although its bone 7 is outside the
  // rig, so the bone check belongs to the code that uses the shapes.
  EXPECT_TRUE(human_hit_capsule_at(&t.mesh, 2, &c));
  EXPECT_EQ(c.bone, 7);
}

TEST(human_sub_items, chances_lower_one_draw_in_order) {
  const float chances[] = {0.2f, 0.3f, 0.5f};
  EXPECT_EQ(human_sub_items_created(chances, 3, 0.4f), 0x6u);
  EXPECT_EQ(human_sub_items_created(chances, 3, 0.1f), 0x7u);
  EXPECT_EQ(human_sub_items_created(chances, 3, 0.99f), 0x4u);
}

// Several shape ids share a body part, such as 5 and 6 on part 3, so a result cannot be turned
// back into an id. The id -1 stays -1, which keeps a miss distinct from part 0.
TEST(hit_zones, shape_ids_map_onto_body_parts) {
  const int expected[][2] = {{-1, -1}, {0, 1}, {1, 6}, {2, 6}, {3, 7},  {4, 7}, {5, 3},
                             {6, 3},   {7, 4}, {8, 4}, {9, 2}, {10, 5}, {11, 0}};
  for (const auto& e : expected) EXPECT_EQ(hit_zone_body_part(e[0]), e[1]) << e[0];
}

// A thrown item reaching a human lands only where its path crosses the body (the default body for
// a human without a posed instance), else it passes.
TEST_F(human_queries_test, a_thrown_item_lands_only_where_its_path_crosses_the_body) {
  human* h = make_npc({10.0f, 0.0f, 0.0f});
  struct item_case {
    const char* what;
    vector3 at, direction;
    int part;
  };
  const item_case cases[] = {
      {"flying at the body", {10.0f, 1.0f, -0.9f}, {0.0f, 0.0f, 1.0f}, 0},
      {"flying past its side", {11.2f, 1.0f, -0.9f}, {0.0f, 0.0f, 1.0f}, -1},
      {"flying over its head", {10.0f, 2.5f, -0.9f}, {0.0f, 0.0f, 1.0f}, -1},
      {"falling onto it", {10.0f, 2.6f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0},
      {"at rest inside it", {10.2f, 1.0f, 0.0f}, {}, 0},
      {"at rest beside it", {11.0f, 1.0f, 0.0f}, {}, -1},
  };
  // An item with a direction is tested along its path: from z -0.9 it meets the body at -0.5,
  // while at x 11.2 it goes by. With a zero direction there is no path, and only the item's
  // position counts: 0.2 aside is inside, 1.0 is not.
  for (const item_case& c : cases) {
    vector3 contact{-99.0f, -99.0f, -99.0f};
    EXPECT_EQ(human_get_aim_bone_transform(h, c.at, c.direction, &contact, 30.0f, nullptr), c.part) << c.what;
  }
  vector3 contact;
  // A fatal check, because the contact is uninitialised and may be read only after a hit.
  ASSERT_EQ(human_get_aim_bone_transform(h, {10.0f, 1.0f, -0.9f}, {0.0f, 0.0f, 1.0f}, &contact, 30.0f, nullptr), 0);
  EXPECT_NEAR(contact.z, -0.5f, 1e-3f) << "the contact is where the path meets the body";
  EXPECT_EQ(human_get_aim_bone_transform(nullptr, {}, {0.0f, 0.0f, 1.0f}, &contact, 30.0f, nullptr), -1);
}

}  // namespace
