// The turret rig in a physics world: part masses, motor strengths, hinge limits, numbered tags,
// the secondary mount's message, and the motors turning the parts to the set points.
#include "weapons/turret_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/frame_timer.h"
#include "platform/physics/kit_constraint.h"
#include "tests/weapons/turret_fixture.h"
#include "weapons/hit_processing.h"
#include "weapons/turret_aim.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"

namespace {

// Turrets are built from table rows and then checked through the physics kit: masses, hinge limits
// and motor forces are read back from the bodies and constraints the rig created. Part 0 is the
// base, part 1 the middle on the yaw hinge and part 2 the top on the pitch hinge. Tests of motion
// write set points into the rig, then apply them before each physics step, since the bodies move
// only when the world is stepped. The pitch limits here are a macro because adjacent string
// literals join at compile time, which a variable could not do.
#define PITCH_10 "<VFovPos>10</VFovPos><VFovNeg>-10</VFovNeg>"
// The "arc" row is lopsided on purpose: 57.29578 degrees is 1 radian and -28.64789 is -0.5, so
// swapped or wrongly signed limits show up. "carried" is written out in full because turret_row
// has no place for part masses or horsepower.
const std::string ROWS =
    turret_row("mg", "<HFovPos>90</HFovPos><HFovNeg>-90</HFovNeg><VFovPos>30</VFovPos><VFovNeg>-30</VFovNeg>") +
    turret_row("arc", "<HFovPos>57.29578</HFovPos><HFovNeg>-28.64789</HFovNeg>" PITCH_10) +
    turret_row("round", "<HFovPos>180</HFovPos><HFovNeg>-180</HFovNeg>" PITCH_10) +
    turret_row("strong", "<HFovPos>90</HFovPos><HFovNeg>-90</HFovNeg><VFovPos>45</VFovPos><VFovNeg>-10</VFovNeg>") +
    turret_row("twin", "<SecondaryWeapon>cannon</SecondaryWeapon>") +
    "<Turret><Name>carried</Name><Weapon>gun</Weapon><TurretBase><Mass>3</Mass></TurretBase>"
    "<TurretMiddle><Mass>3</Mass><Horsepower>0</Horsepower></TurretMiddle>"
    "<TurretTop><Mass>3</Mass></TurretTop></Turret>";

class turret_rig_test : public turret_world_test {
 protected:
  void SetUp() override {
    turret_world_test::SetUp();
    load_rows(ROWS);
  }
  // The turret must have a rig. A failed read is recorded as a test failure, but the function
  // still returns, so the caller's comparisons run on whatever info holds.
  static kit_constraint_info hinge_info(const turret* t, int part) {
    kit_constraint_info info;
    EXPECT_TRUE(kit_constraint_get_info(t->rig->parts[part].hinge, &info));
    return info;
  }
};

}  // namespace

// The parts' items weigh 4 kg, below the minimum for a stationary turret, so each part is raised
// to 10 and the rig totals 30.
TEST_F(turret_rig_test, a_stationary_turret_stands_on_three_bodies_of_at_least_ten_kilograms) {
  turret* t = make("mg");
  ASSERT_NE(t, nullptr) << thread_scratch_text();
  ASSERT_NE(t->rig, nullptr) << thread_scratch_text();
  EXPECT_EQ(turret_rigs_used(), 1);
  for (const turret_rig_part& part : t->rig->parts) {
    ASSERT_NE(part.body, BODY_NONE);
    EXPECT_FLOAT_EQ(physkit_body_get_mass(part.body), 10.0f);  // the item rows weigh 4 kg
  }
  EXPECT_FLOAT_EQ(turret_rig_get_mass(t->rig), 30.0f);
  EXPECT_EQ(t->body, t->rig->parts[0].body);
  EXPECT_EQ(physkit_body_get_motion_type(t->rig->parts[0].body), KIT_MOTION_FIXED);
  // The middle hangs from the base's swivel tag, the top from the middle's body tag.
  vector3 middle, top;
  matrix33 o;
  // Heights add up along the chain: the base's tag is 0.5 m up and the middle's is 0.3 m above
  // that, giving 0.8 for the top.
  ASSERT_TRUE(turret_rig_get_tag_transform(t, TURRET_TAG_BASE, &middle, &o));
  turret_rig_get_tag_transform(t, TURRET_TAG_MIDDLE, &top, &o);
  EXPECT_NEAR(middle.y, 0.5f, 1e-4f);
  EXPECT_NEAR(top.y, 0.8f, 1e-4f);
  object_destroy(t, w_, false);
  // The rig count is read after the pending pass, which completes the destruction.
  world_run_pending(w_, 1);
  EXPECT_EQ(turret_rigs_used(), 0);
}

// The mass function is called directly, without making a turret. The 3 kg of "carried" becomes 5
// on a vehicle and 50 when the turret is a vehicle part, while the stationary row gives 10 for
// base and top alike.
TEST_F(turret_rig_test, part_masses_follow_the_row_and_the_carrier) {
  const turret_info* stationary = turret_info_find("mg");
  const turret_info* carried = turret_info_find("carried");
  struct {
    const turret_info* row;
    int part;
    bool on_vehicle, vehicle_part;
    float mass;
  } const cases[] = {
      {stationary, 0, false, false, 10.0f},
      {stationary, 2, false, false, 10.0f},
      {carried, 1, true, false, 5.0f},
      {carried, 1, true, true, 50.0f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(turret_rig_part_mass(c.row, c.part, c.on_vehicle, c.vehicle_part), c.mass) << c.row->name;
}

// Yaw limits change sign and swap places on the way to the hinge: 1 radian to the positive side
// and 0.5 to the negative become -1 and 0.5. Pitch limits pass through unchanged, and a full
// circle becomes the unlimited pair.
TEST_F(turret_rig_test, hinges_take_the_limits_and_motors_the_strength) {
  struct {
    const char* row;
    float yaw_min, yaw_max, pitch_min, pitch_max;
  } const cases[] = {
      {"arc", -1.0f, 0.5f, -10.0f * 0.017453f, 10.0f * 0.017453f},
      {"round", -TURRET_HINGE_UNLIMITED, TURRET_HINGE_UNLIMITED, -10.0f * 0.017453f, 10.0f * 0.017453f},
      {"strong", -90.0f * 0.017453f, 90.0f * 0.017453f, -10.0f * 0.017453f, 45.0f * 0.017453f},
  };
  for (const auto& c : cases) {
    turret* t = make(c.row);
    ASSERT_TRUE(t && t->rig) << c.row << ": " << thread_scratch_text();
    const kit_constraint_info yaw = hinge_info(t, 1);
    const kit_constraint_info pitch = hinge_info(t, 2);
    // The tolerance grows with the limit once that exceeds 1, because a fixed 1e-4 would be too
    // strict for the large unlimited value in float.
    EXPECT_NEAR(yaw.min_limit, c.yaw_min, 1e-4f * std::fmax(1.0f, std::fabs(c.yaw_min))) << c.row;
    EXPECT_NEAR(yaw.max_limit, c.yaw_max, 1e-4f * std::fmax(1.0f, std::fabs(c.yaw_max))) << c.row;
    EXPECT_NEAR(pitch.min_limit, c.pitch_min, 1e-5f) << c.row;
    EXPECT_NEAR(pitch.max_limit, c.pitch_max, 1e-5f) << c.row;
    EXPECT_FLOAT_EQ(yaw.max_friction, 1.5f);
    // No horsepower in the row: 10 for the yaw, 3 for the pitch.
    EXPECT_FLOAT_EQ(t->rig->parts[1].position_motor.max_force, 7457.0f);
    // One horsepower counts as 745.7, so the default of 10 gives 7457 for the yaw and 3 gives
    // 2237.1 for the pitch.
    EXPECT_FLOAT_EQ(t->rig->parts[2].velocity_motor.max_force, 3.0f * 745.7f);
    // Each case builds its turret at the same default place, so the previous one has to be gone
    // first.
    object_destroy(t, w_, false);
    world_run_pending(w_, 1);
  }
}

// The counter holds the last number found. From 0 the search finds 1, then 2; the next try, 3,
// does not exist, so it starts over at 1 and the counter ends at 1, not 3.
TEST_F(turret_rig_test, a_numbered_tag_search_past_the_last_number_restarts_at_one) {
  const char* const names[] = {"turret_head1", "turret_head2"};
  const auto find = [&](const char* n) {
    for (int i = 0; i < 2; ++i)
      if (std::strcmp(n, names[i]) == 0) return i;
    return -1;
  };
  int32_t counter = 0;
  EXPECT_EQ(turret_find_numbered_tag("turret_head", &counter, find), 0);
  EXPECT_EQ(turret_find_numbered_tag("turret_head", &counter, find), 1);
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(turret_find_numbered_tag("turret_head", &counter, find), 0);
  EXPECT_EQ(counter, 1);
}

namespace {
// The debug sink is a plain function, so the text it gathers has to be global. It outlives a test
// and is therefore cleared before use.
std::string g_printed;
void keep_line(const char* line) { g_printed += line; }
}  // namespace

TEST_F(turret_rig_test, only_a_turret_with_a_secondary_weapon_looks_for_its_mount) {
  g_printed.clear();
  // The message is printed while a turret is being made, so the sink must be in place before make.
  debug_set_sink(keep_line);
  turret* single = make("mg");
  ASSERT_TRUE(single && single->rig);
  EXPECT_EQ(g_printed.find("secondary"), std::string::npos) << g_printed;
  EXPECT_EQ(single->rig->secondary_mount_part, -1);
  turret* twin = make("twin", {5.0f, 0.0f, 0.0f});
  debug_set_sink(nullptr);
  ASSERT_TRUE(twin && twin->rig);
  // The part meshes carry just the swivel and body tags, so the mount cannot be found. The turret
  // is still created with its rig; the missing tag costs a message, not the turret.
  EXPECT_NE(g_printed.find("Turret twin is missing mount tag for its secondary weapon!"), std::string::npos);
}

TEST_F(turret_rig_test, the_position_motors_turn_the_middle_and_tilt_the_top_to_the_set_points) {
  turret* t = make("mg");
  ASSERT_TRUE(t && t->rig);
  // Both yaw fields get the same value so that the wrapped and unwrapped angles agree.
  t->rig->yaw = t->rig->yaw_unwrapped = 0.5f;
  t->rig->pitch = 0.2f;
  // The set points are applied again before each of the 60 steps; the motors need several steps to
  // bring the bodies round.
  for (int i = 0; i < 60; ++i) {
    turret_rig_apply_angles(t->rig);
    physics_world_step();
  }
  vector3 p;
  matrix33 middle, top;
  physkit_body_get_transform(t->rig->parts[1].body, &p, &middle);
  physkit_body_get_transform(t->rig->parts[2].body, &p, &top);
  // Yaw turns the forward axis toward +x, pitch raises it.
  EXPECT_NEAR(std::atan2(middle.forward.x, middle.forward.z), 0.5f, 0.05f);
  // The top hangs from the middle and so shares its yaw, but the height of a unit forward vector
  // is the sine of the pitch whatever the yaw, which lets pitch be read on its own.
  EXPECT_NEAR(std::asin(top.forward.y), 0.2f, 0.05f);
}

// A round meets the rig's bodies rather than the wall behind them and takes a quarter of its
// damage off the turret; the turret's own gun fires from inside its rig's top box to the wall.
TEST_F(turret_rig_test, rounds_strike_the_rig_and_its_own_gun_fires_past_it) {
  turret* t = make("mg");
  ASSERT_NE(t, nullptr) << thread_scratch_text();
  ASSERT_NE(t->rig, nullptr) << thread_scratch_text();
  physkit_body_create_info ci;
  physkit_body_init_defaults(&ci);
  ci.filter_info = COLLISION_INFO_ZONE;
  ci.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  ci.box_size = vector3{6.0f, 6.0f, 1.0f};
  // The wall is 1 m thick and centred at z = 3.5, so its near face is at 3.0, the depth expected
  // of the gun's own round at the end.
  ci.position = vector3{0.0f, 1.0f, 3.5f};
  ci.motion_type = KIT_MOTION_FIXED;
  const body_handle wall = physkit_rigid_body_create(ci);
  ASSERT_NE(wall, BODY_NONE);

  const uint32_t points = t->hit_points;
  // The points are unsigned and 2 are taken off below, so the turret must start with more than
  // that.
  ASSERT_GT(points, 2u);
  for (float height : {0.25f, 0.75f}) {  // the base and the middle part
    shot_record round;
    weapon_shot_record_init({0.0f, height, -10.0f}, {0.0f, height, 10.0f}, &round, weapon_info_find("gun"));
    // weapon_fire finds and records what was struck but takes no points; the loss comes from
    // weapon_apply_hit. That is why these two rounds do not count in the total checked later.
    ASSERT_TRUE(weapon_fire(nullptr, &round, false, 0.0f)) << "at " << height;
    EXPECT_EQ(round.hit_object, t->handle) << "at " << height;
    // The round comes from z = -10, so a negative z means it stopped on the near side of the
    // turret, well before the wall.
    EXPECT_LT(round.hit_point.z, 0.0f) << "at " << height;
  }
  shot_record round;
  weapon_shot_record_init({0.0f, 0.75f, -10.0f}, {0.0f, 0.75f, 10.0f}, &round, weapon_info_find("gun"));
  ASSERT_TRUE(weapon_fire(nullptr, &round, false, 0.0f));
  // A round of 8 costs the turret 2 points, a quarter of its damage.
  weapon_apply_hit(nullptr, round, 8.0f);
  EXPECT_EQ(t->hit_points, points - 2u) << "a quarter of the round";

  weapon* gun = weapon_from_handle(t->primary_weapon);
  ASSERT_NE(gun, nullptr);
  vector3 top;
  ASSERT_TRUE(turret_get_top_position(t, &top));
  weapon_fire_shot(top, gun, top + vector3{0.0f, 0.0f, 10.0f}, top);
  EXPECT_NE(gun->shot.hit_object, t->handle) << "the gun's round left its own rig";
  EXPECT_NEAR(gun->shot.hit_point.z, 3.0f, 0.05f) << "and struck the wall";
  // The same total as before: the gun's own shot cost its turret nothing.
  EXPECT_EQ(t->hit_points, points - 2u);
  // The wall was created directly in the physics kit and belongs to no world object, so the test
  // releases it itself.
  physkit_rigid_body_release(wall);
}

// Limits set after the rig is built reach its hinges: the yaw hinge takes them the other way
// round (none for a full circle), the pitch hinge as they are; a set point beyond the new yaw
// limit turns the middle only to it.
TEST_F(turret_rig_test, limits_set_after_creation_reach_the_hinges) {
  turret* t = make("mg");
  ASSERT_TRUE(t && t->rig) << thread_scratch_text();
  // The full circle comes first, so the second case also shows that an unlimited hinge can be
  // narrowed again. Its limits, 0.3 and -0.6, arrive as -0.3 and 0.6 and stay in force for the
  // motion below.
  struct {
    float yaw_max, yaw_min, hinge_min, hinge_max;
  } const cases[] = {
      {PI, -PI, -TURRET_HINGE_UNLIMITED, TURRET_HINGE_UNLIMITED},
      {0.3f, -0.6f, -0.3f, 0.6f},
  };
  for (const auto& c : cases) {
    turret_set_yaw_limits(t, c.yaw_max, c.yaw_min);
    const kit_constraint_info yaw = hinge_info(t, 1);
    EXPECT_NEAR(yaw.min_limit, c.hinge_min, 1e-4f * std::fmax(1.0f, std::fabs(c.hinge_min))) << c.yaw_max;
    EXPECT_NEAR(yaw.max_limit, c.hinge_max, 1e-4f * std::fmax(1.0f, std::fabs(c.hinge_max))) << c.yaw_max;
  }
  // The setter takes the maximum first, then the minimum, as the yaw setter does.
  turret_set_pitch_limits(t, 0.25f, -0.05f);
  const kit_constraint_info pitch = hinge_info(t, 2);
  EXPECT_FLOAT_EQ(pitch.min_limit, -0.05f);
  EXPECT_FLOAT_EQ(pitch.max_limit, 0.25f);

  // Written straight into the rig, past the turret's aiming, so the hinge is what has to stop the
  // middle.
  t->rig->yaw = t->rig->yaw_unwrapped = 1.0f;  // beyond the yaw limit of 0.3
  for (int i = 0; i < 90; ++i) {
    turret_rig_apply_angles(t->rig);
    physics_world_step();
  }
  vector3 p;
  matrix33 middle;
  physkit_body_get_transform(t->rig->parts[1].body, &p, &middle);
  // The motor pulls toward 1.0 while the hinge stops at 0.3; the bound of 0.4 leaves a little room
  // for the solver's give at the limit.
  EXPECT_LT(std::atan2(middle.forward.x, middle.forward.z), 0.4f) << "the new limit holds the middle";
}
