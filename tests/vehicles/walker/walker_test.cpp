// The walker over the vehicles' test world: the demo walker's rig (registered from its bone list)
// and mesh (content/vehicles/demo_walker.txt) as "testwalker", its row made from the demo car's
// with the rig added. The rig's set is unknown here, so the walker stands in its bind pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_pose.h"
#include "characters/anim_rig_registry.h"
#include "physics/body_actions.h"
#include "tests/vehicles/automobile/automobile_fixture.h"
#include "tools/asset_desc.h"
#include "tools/asset_file_writer.h"
#include "vehicles/vehicle_state.h"
#include "vehicles/walker/walker.h"
#include "vehicles/walker/walker_controls.h"
#include "vehicles/walker/walker_legs.h"

namespace {

// How far a part's body is from the bone that drives it, both in world space. If either cannot be
// read the answer is 1e9, so a check for closeness fails instead of passing on unset vectors. The
// orientation is fetched only because the calls hand it out.
float distance_to_bone(walker* w, int part) {
  vector3 bone, body;
  matrix33 o;
  if (!walker_bone_world(w, w->model.part_bones[part], &bone, &o) ||
      !physkit_body_get_transform(w->model.parts[part].body, &body, &o))
    return 1e9f;
  return vector3_distance(bone, body);
}

// Extends the automobile fixture with a rig and a walker row, so that a walker and a car can be
// made side by side in one world. Tests that need a full walker call streamed(); those that only
// need the object call make() themselves.
class walker_test : public automobile_test {
 protected:
  // The order matters: the rig is registered under the name that the walker's row gives, before
  // that row is loaded and before any walker is made from it. The tables and the mesh come after
  // the base SetUp, which prepares the fixture they are loaded into.
  void SetUp() override {
    anim_lib_init();
    anim_controllers_init();
    rig_desc desc;
    std::string error;
    ASSERT_TRUE(rig_desc_build_text(vehicle_content_text("characters/demo_walker/demo_walker.txt").c_str(),
                                    "demo_walker", &desc, &error))
        << error;
    // The text description is turned into a binary rig image in memory, so the test registers a
    // rig without reading a ready-made rig file.
    ASSERT_TRUE(rig_image_write(desc, &rig_image_));
    ASSERT_NE(
        anim_rig_register("demo_walker.rig_pc", rig_image_.data(), static_cast<uint32_t>(rig_image_.size()), true),
        nullptr);
    automobile_test::SetUp();
    std::string row =
        vehicle_fixture_row("test_walker", "<Rig><Filename>demo_walker</Filename><Anim_set>no_set</Anim_set></Rig>");
    // The mesh name must match the "testwalker" that load_mesh is given below, or the walker would
    // ask for a model that the fixture has not loaded.
    row = vehicle_text_replace(row, "Mesh_Name", "<Mesh_Name><Filename>testwalker.cmesh</Filename></Mesh_Name>");
    load_tables(vehicle_fixture_row("test_car") + row);
    for (const char* name : {"test_car", "test_walker"})
      vehicle_table_records()[vehicle_info_index_by_name(name)].stream_container = container();
    ASSERT_TRUE(load_mesh("testwalker", vehicle_content_text("vehicles/demo_walker.txt")));
  }
  // The reverse of SetUp: the base's world goes first and the rigs that its walkers are posed with
  // go after it.
  void TearDown() override {
    automobile_test::TearDown();
    anim_rigs_clear();
  }

  // The test walker streamed in standing on the ground at the origin.
  walker* streamed() {
    walker* w = walker_from_object(make("walker", "test_walker", vector3{0.0f, 0.0f, 0.0f}));
    // A helper that returns a value cannot use the ASSERT macros, so it records the failure and
    // returns null; each caller then stops with its own ASSERT_NE.
    EXPECT_NE(w, nullptr) << message();
    if (!w) return nullptr;
    stream_in(w);
    EXPECT_EQ(w->model_active, 1) << message();
    physics_phantom_add_flush();
    return w->model_active ? w : nullptr;
  }

  // A member and not a local of SetUp, so the bytes handed to anim_rig_register still exist when
  // TearDown clears the rigs.
  std::vector<uint8_t> rig_image_;
};

TEST(walker_kinds, the_row_picks_the_kind_its_leg_bones_and_foot_radius) {
  struct row {
    const char* name;
    uint8_t flags;
    int kind;
    const char* thigh;
    float radius;
  };
  // A mini is known by its name, whatever the case and with or without a tail, as no flag is set
  // for it. A row with neither that name nor the flamer flag is a combat walker.
  const row rows[] = {
      {"walker_min2", 0, WALKER_KIND_MINI, "l_thigh", 1.6f},
      {"WALKER_MIN", 0, WALKER_KIND_MINI, "l_thigh", 1.6f},
      {"walker_flamer", VEHICLE_INFO_WALKER_FLAMER, WALKER_KIND_FLAMER, "l-thigh", 1.75f},
      {"demo_walker", 0, WALKER_KIND_COMBAT, "l-thigh", 2.5f},
  };
  for (const row& r : rows) {
    vehicle_info info;
    info.name = r.name;
    info.flags = r.flags;
    const int kind = walker_kind_of_row(&info);
    EXPECT_EQ(kind, r.kind) << r.name;
    // The mini's rig spells its bones with an underscore and the others with a hyphen, so a wrong
    // kind would search for bones that the rig does not have.
    EXPECT_STREQ(walker_leg_bone_names(kind)[0], r.thigh) << r.name;
    EXPECT_FLOAT_EQ(walker_foot_radius(kind), r.radius) << r.name;
  }
}

TEST(walker_energy, the_energy_scale_follows_the_fall_the_charge_and_the_kind) {
  struct row {
    int kind;
    float vertical_speed;
    uint32_t flags;
    float charge;
    float scale;
  };
  // The first row works out as (-7 + 2)^2 x 0.02 = 0.5. The flamer sinking at 1 m/s gets the flat
  // 5 and not the 0.02 which that formula would give. A thrusting mini depends on its climb: 10 at
  // 2 m/s, but 0.01 at 0.5.
  const row rows[] = {
      {WALKER_KIND_COMBAT, -7.0f, 0, 0.0f, 0.5f},  // (v + 2)^2 x 0.02
      {WALKER_KIND_COMBAT, 0.0f, WALKER_CHARGING, 0.4f, 4.0f},
      {WALKER_KIND_COMBAT, 0.0f, 0, 0.0f, 5.0f},
      {WALKER_KIND_FLAMER, -1.0f, 0, 0.0f, 5.0f},
      {WALKER_KIND_MINI, 2.0f, WALKER_THRUSTING, 0.0f, 10.0f},
      {WALKER_KIND_MINI, 0.5f, WALKER_THRUSTING, 0.0f, 0.01f},
  };
  for (const row& r : rows) {
    walker w;
    w.walker_kind = r.kind;
    // The kind and is_mini are separate fields, so whoever sets one by hand must set the other to
    // match.
    w.is_mini = r.kind == WALKER_KIND_MINI;
    w.vertical_speed = r.vertical_speed;
    w.walker_flags = r.flags;
    w.charge_meter = r.charge;
    EXPECT_NEAR(w.get_class_factor(), r.scale, 1e-5f) << "kind " << r.kind << " v " << r.vertical_speed;
    // Asking for the scale is not a pure read: it leaves this mark in the walker's flags. Each row
    // has a fresh walker, so the mark cannot come from an earlier one.
    EXPECT_TRUE(w.walker_flags & WALKER_ENERGY_QUERIED);
  }
}

TEST(walker_breaks, each_kind_takes_its_own_destruction_kinds) {
  walker w;
  // The sets are lists, not ranges, and they overlap: 29 is in both the flamer's and the mini's.
  // The refused numbers probe this: 39 is the mini's but not the combat walker's, while 11 and 33
  // lie between numbers that are accepted.
  const int combat[] = {34, 38, 48, 52}, flamer[] = {10, 16, 29}, mini[] = {29, 32, 36, 39};
  w.walker_kind = WALKER_KIND_COMBAT;
  for (int n : combat) EXPECT_TRUE(walker_can_break(&w, n)) << n;
  EXPECT_FALSE(walker_can_break(&w, 39));
  w.walker_kind = WALKER_KIND_FLAMER;
  for (int n : flamer) EXPECT_TRUE(walker_can_break(&w, n)) << n;
  EXPECT_FALSE(walker_can_break(&w, 11));
  w.walker_kind = WALKER_KIND_MINI;
  for (int n : mini) EXPECT_TRUE(walker_can_break(&w, n)) << n;
  EXPECT_FALSE(walker_can_break(&w, 33));
  EXPECT_EQ(walker_current_attack(&w), 0) << "without a rig nothing attacks";
}

TEST_F(walker_test, a_row_without_a_rig_makes_no_walker_and_one_without_its_model_has_the_small_box) {
  EXPECT_EQ(make("walker", "test_car"), nullptr) << "the car's row names no rig";
  walker* w = walker_from_object(make("walker", "test_walker", vector3{3.0f, 1.0f, 2.0f}));
  ASSERT_NE(w, nullptr) << message();
  vector3 min, max;
  // The walker is made but not streamed in, so its box reaches 0.75 m from its position each way:
  // 3 - 0.75 = 2.25, 1 + 0.75 = 1.75 and 2 + 0.75 = 2.75.
  w->get_world_bbox(&min, &max);
  EXPECT_NEAR(min.x, 2.25f, 1e-5f);
  EXPECT_NEAR(max.y, 1.75f, 1e-5f);
  EXPECT_NEAR(max.z, 2.75f, 1e-5f);
}

TEST_F(walker_test, the_walker_streams_in_with_every_part_body_on_its_bone_and_joined) {
  walker* w = streamed();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->walker_kind, WALKER_KIND_COMBAT);
  EXPECT_GE(w->foot_parts[0], 0);
  EXPECT_GE(w->foot_parts[1], 0);
  EXPECT_NE(w->foot_body, BODY_NONE);
  // Each constraint of the mesh must have become a joint; a lower count would mean that some part
  // hangs loose.
  EXPECT_EQ(w->part_constraint_count, static_cast<int>(w->model.mesh->constraints.size()));
  // Two seconds, at 30 frames a second, for the bodies to settle before they are measured.
  frame(60);
  for (uint32_t i = 0; i < w->model.part_count; ++i) {
    // A part may have no body of its own, and then there is nothing to compare with its bone.
    if (w->model.parts[i].body == BODY_NONE) continue;
    EXPECT_LT(distance_to_bone(w, static_cast<int>(i)), 0.1f) << i;
  }
  // The foot body stands on the ground and the walker with it; both feet are planted.
  EXPECT_NEAR(w->position.y, 0.0f, 0.1f);
  for (const walker_leg& leg : w->legs) {
    EXPECT_GT(leg.ik_weight, 0.0f);
    EXPECT_NEAR(leg.drop, 0.0f, 0.1f);
  }
}

TEST_F(walker_test, the_chassis_follows_the_root_bone_within_a_frame) {
  walker* w = streamed();
  ASSERT_NE(w, nullptr);
  frame(5);
  vector3 p;
  matrix33 o;
  ASSERT_TRUE(physkit_body_get_transform(w->body, &p, &o));
  // Pushes the chassis about 1 m off, the length of (0.8, 0.3, -0.5), so the 0.05 m allowed below
  // can only be met by bringing it back.
  physkit_body_set_transform(w->body, p + vector3{0.8f, 0.3f, -0.5f}, o);
  frame(1);
  vector3 root, back;
  matrix33 root_orientation;
  // Bone 0 is the root, the bone that the chassis is held to.
  ASSERT_TRUE(walker_bone_world(w, 0, &root, &root_orientation));
  ASSERT_TRUE(physkit_body_get_transform(w->body, &back, &o));
  EXPECT_LT(vector3_distance(back, root), 0.05f);
}

TEST_F(walker_test, a_part_kept_from_its_bone_for_a_second_is_put_on_it_at_rest) {
  walker* w = streamed();
  ASSERT_NE(w, nullptr);
  frame(5);
  // The part taken is the first foot's, which must exist and have a body for the transform below
  // to be read.
  const int head = w->foot_parts[0];
  ASSERT_GE(head, 0);
  vector3 p;
  matrix33 o;
  ASSERT_TRUE(physkit_body_get_transform(w->model.parts[head].body, &p, &o));
  // Without the joints only the drive brings it back: 40 m away, at the 12 m/s its bone allows, it
  // would take more than three seconds.
  for (int i = 0; i < w->part_constraint_count; ++i) physkit_constraint_remove(w->part_constraints[i]);
  // The joints are gone, so the count goes to 0 to keep the walker from using or removing them
  // again.
  w->part_constraint_count = 0;
  physkit_body_set_transform(w->model.parts[head].body, p + vector3{0.0f, 40.0f, 0.0f}, o);
  // 15 frames are half a second: at 12 m/s the part covers at most 6 of its 40 m, so it must still
  // be more than 25 m away.
  frame(15);
  EXPECT_GT(distance_to_bone(w, head), 25.0f) << "half a second on, still on its way";
  // 32 frames in all, just over a second. The drive alone would have covered about 13 m by now, so
  // a part this close was placed there.
  frame(17);
  EXPECT_LT(distance_to_bone(w, head), 0.5f) << "after a second it is put on its bone";
  // Being put on the bone must also take away the speed of the chase, or the part would fly on
  // past it.
  EXPECT_LT(vector3_length(physkit_body_get_linear_velocity(w->model.parts[head].body)), 1.0f);
}

TEST_F(walker_test, a_mounting_walker_plants_no_foot_and_its_legs_fade_out) {
  walker* w = streamed();
  ASSERT_NE(w, nullptr);
  frame(20);
  EXPECT_TRUE(walker_foot_planted(w, 0)) << "an animation without foot markers plants both";
  EXPECT_TRUE(walker_foot_planted(w, 1));
  w->walker_flags |= WALKER_MOUNTING;
  EXPECT_FALSE(walker_foot_planted(w, 0));
  EXPECT_FALSE(walker_foot_planted(w, 1));
  // The flag is set again before each frame because a frame can complete the mount and clear it.
  // The limit of 90 frames, three seconds, makes a weight that never fades fail the checks below
  // instead of looping for ever.
  for (int i = 0; i < 90 && (w->legs[0].ik_weight > 0.0f || w->legs[1].ik_weight > 0.0f); ++i) {
    w->walker_flags |= WALKER_MOUNTING;
    frame(1);
  }
  // Compared exactly, as the fade must arrive at 0 and not merely come near it: weight 0 is what
  // makes walker_foot_update skip the IK.
  EXPECT_EQ(w->legs[0].ik_weight, 0.0f);
  EXPECT_EQ(w->legs[1].ik_weight, 0.0f);
  EXPECT_FALSE(walker_foot_update(w, &w->legs[0], AUTOMOBILE_TEST_FRAME)) << "no IK at weight 0";
}

TEST_F(walker_test, a_mini_walker_never_tilts_its_feet) {
  walker* w = streamed();
  ASSERT_NE(w, nullptr);
  frame(10);
  // A slope under the walker: its own orientation tipped makes the ground's normal lean in walker space.
  w->walker_kind = WALKER_KIND_MINI;
  w->is_mini = 1;
  // 0.15 radians is about 9 degrees, well inside the 36 that a foot may tilt, so the limit plays
  // no part here.
  w->set_transform(w->position, matrix33_make_euler(0.15f, 0.0f, 0.0f), false);
  for (walker_leg& leg : w->legs) walker_foot_ground(w, &leg, 1.0f);
  EXPECT_EQ(w->legs[0].foot_pitch, 0.0f);
  EXPECT_EQ(w->legs[0].foot_roll, 0.0f);
  w->walker_kind = WALKER_KIND_COMBAT;
  w->is_mini = 0;
  // The same slope and the same foot with only the kind changed back: this shows that the zeros
  // above come from the mini's rule and not from a slope that was never felt.
  walker_foot_ground(w, &w->legs[0], 1.0f);
  EXPECT_NE(w->legs[0].foot_pitch, 0.0f) << "a combat walker tilts its foot to the slope";
}

// The leg's IK under a pelvis the animation turned: the overrides act on the bones' local rotations,
// so whatever the pelvis does the foot must reach its target and the knee the solved knee, which
// bends the leg forward with only the small nudge to the side.
TEST_F(walker_test, the_leg_reaches_its_target_with_the_knee_where_the_solve_put_it_under_a_turned_pelvis) {
  walker* w = streamed();
  ASSERT_NE(w, nullptr);
  frame(5);
  const int player = w->rig_id;
  const int pelvis = anim_player_find_bone(player, "pelvis");
  ASSERT_GE(pelvis, 0);
  constexpr int PELVIS_SLOT = 5;
  struct row {
    const char* what;
    vector3 euler;  // the pelvis's turn (pitch, roll, heading)
  };
  // Each axis is turned alone before all three together, so a failure tells which rotation is
  // taken in the wrong frame.
  const row rows[] = {
      {"upright", {0.0f, 0.0f, 0.0f}}, {"pitched", {0.4f, 0.0f, 0.0f}},     {"rolled", {0.0f, 0.3f, 0.0f}},
      {"turned", {0.0f, 0.0f, 0.6f}},  {"all three", {-0.3f, 0.2f, -0.5f}},
  };
  for (const row& r : rows) {
    for (walker_leg& leg : w->legs) {
      SCOPED_TRACE(std::string(r.what) + (leg.leg_index == 0 ? ", left" : ", right"));
      // The pose as the rig update leaves it: no leg overrides, then the animation's pelvis.
      for (int slot = 0; slot < ANIM_MODIFIER_SLOTS; ++slot) anim_player_clear_modifier_slot(player, slot);
      anim_player_set_modifier(player, ANIM_MODIFIER_ROTATE_AFTER, pelvis, PELVIS_SLOT,
                               matrix43{matrix33_make_euler(r.euler.x, r.euler.y, r.euler.z), vector3{}}, nullptr,
                               1.0f);
      // Modifiers show in the bones only once the pose is rebuilt, so this is needed before the
      // bones are read, and again after the leg IK has set its overrides.
      walker_rebuild_pose(w);
      vector3 hip, knee, foot;
      matrix33 frame_of_pelvis;
      ASSERT_TRUE(anim_player_get_bone_transform(player, leg.thigh_bone, &hip, nullptr));
      ASSERT_TRUE(anim_player_get_bone_transform(player, leg.calf_bone, &knee, nullptr));
      ASSERT_TRUE(anim_player_get_bone_transform(player, leg.foot_bone, &foot, nullptr));
      ASSERT_TRUE(anim_player_get_bone_transform(player, pelvis, nullptr, &frame_of_pelvis));
      // A step up and back under the pelvis: a bent leg.
      const vector3 target = foot + frame_of_pelvis.up * 1.5f - frame_of_pelvis.forward * 0.8f;
      vector3 nudged = knee, solved_knee, solved_foot;
      // Repeats the sideways nudge that the leg IK gives the knee, so that the solve here is the
      // one its result can be held against. Both amounts push toward +x, 0.2 for a knee already on
      // that side and 0.1 otherwise.
      nudged.x += knee.x > 0.0f ? 0.2f : 0.1f;
      walker_leg_solve(hip, nudged, foot, target, &solved_knee, &solved_foot);
      // At full weight nothing of the animated leg is blended in, so the bones can be compared
      // with the solve directly.
      leg.ik_weight = 1.0f;
      walker_leg_ik(w, &leg, target);
      walker_rebuild_pose(w);
      vector3 knee2, foot2;
      ASSERT_TRUE(anim_player_get_bone_transform(player, leg.calf_bone, &knee2, nullptr));
      ASSERT_TRUE(anim_player_get_bone_transform(player, leg.foot_bone, &foot2, nullptr));
      // The knee turns as the nudged one would, so the nudge (0.2 m at most) is all it may miss by;
      // overrides taken in the wrong frame miss by metres under a pitched or rolled pelvis.
      EXPECT_LT(vector3_distance(foot2, solved_foot), 0.3f) << "the foot on its target";
      EXPECT_LT(vector3_distance(knee2, solved_knee), 0.25f) << "the knee where the solve bent it";
      // Takes the turn off again, so that the pelvis is not left turned when the rows are done.
      anim_player_clear_modifier(player, pelvis);
    }
  }
}

TEST_F(walker_test, a_tilted_foot_keeps_its_tilt_through_the_leg_ik) {
  walker* w = streamed();
  ASSERT_NE(w, nullptr);
  frame(10);
  // A slope under the walker (its own orientation tipped) tilts the combat walker's toes.
  w->set_transform(w->position, matrix33_make_euler(0.3f, 0.0f, 0.0f), false);
  walker_leg& leg = w->legs[0];
  leg.ik_weight = 1.0f;
  walker_foot_ground(w, &leg, 1.0f);
  ASSERT_NE(leg.foot_pitch, 0.0f);
  // The target is the place that walker_foot_ground has just stored in the leg, so that call has
  // to come first.
  walker_leg_ik(w, &leg, leg.placed_position);
  walker_rebuild_pose(w);
  matrix33 foot, toe, foot_inverse, toe_local;
  ASSERT_TRUE(anim_player_get_bone_transform(w->rig_id, leg.foot_bone, nullptr, &foot));
  ASSERT_TRUE(anim_player_get_bone_transform(w->rig_id, WALKER_FOOT_TILT_BONES[0], nullptr, &toe));
  matrix33_transpose_to(foot_inverse, foot);
  // For a rotation the transpose is the inverse, so this leaves the toe's orientation as seen from
  // the foot. The y of its up axis is then the cosine of the angle between the two. It is clamped
  // because rounding can take it past 1, where acos gives no number, and acos loses the sign,
  // hence the absolute pitch.
  matrix33_multiply(toe_local, toe, foot_inverse);
  // The bind pose holds the toe square to the foot; the tilt turns it by the foot's pitch.
  EXPECT_NEAR(std::acos(std::clamp(toe_local.up.y, -1.0f, 1.0f)), std::fabs(leg.foot_pitch), 0.02f);
}

TEST_F(walker_test, a_destroyed_walker_stands_at_its_body_and_lets_its_foot_body_go) {
  walker* w = streamed();
  ASSERT_NE(w, nullptr);
  frame(10);
  // Copied before the call, as the walker's position is expected to move to where its body was at
  // that moment.
  const vector3 body = w->body_position;
  walker_on_destroyed(w);
  EXPECT_EQ(w->foot_body, BODY_NONE);
  EXPECT_EQ(w->chassis_antigravity, nullptr);
  EXPECT_LT(vector3_distance(w->position, body), 1e-4f);
}

TEST_F(walker_test, a_mounting_walker_becomes_the_vehicles_child_and_leaving_ends_its_invulnerability) {
  walker* w = streamed();
  ASSERT_NE(w, nullptr);
  vehicle* car = vehicle_from_object(make("automobile", "test_car", vector3{0.0f, 0.0f, 14.0f}));
  ASSERT_NE(car, nullptr) << message();
  frame(5);
  // Run from both starting states, because the mount sets the same flag that may already be there
  // and has to remember which it was. The second pass also shows that a walker can mount again
  // after a completed mount.
  for (const bool invulnerable_before : {false, true}) {
    w->veh_flags = invulnerable_before ? (w->veh_flags | VEH_F_NO_DAMAGE) : (w->veh_flags & ~VEH_F_NO_DAMAGE);
    ASSERT_TRUE(walker_mount(w, car));
    // The refused second call must leave the first mount as it is, which the parent and flag
    // checks below confirm.
    EXPECT_FALSE(walker_mount(w, car)) << "it mounts already";
    EXPECT_EQ(w->parent_handle, car->handle) << "its child";
    EXPECT_TRUE(w->walker_flags & WALKER_MOUNTING);
    EXPECT_TRUE(w->veh_flags & VEH_F_NO_DAMAGE) << "invulnerable while it mounts";
    // Nobody sits in it: its resting pose (the crouch) detaches it from the vehicle, and the mount
    // action (not in this rig's set) has ended, which completes the mount.
    frame(1);
    EXPECT_FALSE(w->walker_flags & WALKER_MOUNTING);
    EXPECT_EQ(w->parent_handle, OBJECT_HANDLE_NONE);
    EXPECT_EQ(w->mount_vehicle, OBJECT_HANDLE_NONE);
    EXPECT_EQ((w->veh_flags & VEH_F_NO_DAMAGE) != 0, invulnerable_before)
        << "the mount's invulnerability goes with it; one set before stays";
  }
}

TEST_F(walker_test, the_walker_may_mount_another_live_vehicle_within_20_m_only) {
  walker* w = streamed();
  ASSERT_NE(w, nullptr);
  vehicle* car = vehicle_from_object(make("automobile", "test_car", w->position + vector3{0.0f, 0.0f, 14.0f}));
  ASSERT_NE(car, nullptr) << message();
  frame(2);
  const vector3 from = w->position;
  const struct {
    float distance;
    // The limit is inclusive: exactly 20 m still counts and 20.1 does not.
    bool mountable;
  } cases[] = {{0.0f, true}, {19.9f, true}, {20.0f, true}, {20.1f, false}, {60.0f, false}};
  for (const auto& c : cases) {
    // The position is written straight into the car with no frame in between, so the distance is
    // exact and neither vehicle can drift.
    car->position = from + vector3{c.distance, 0.0f, 0.0f};
    EXPECT_EQ(walker_mountable(w, car->handle) == car, c.mountable) << c.distance << " m";
  }
  // Back to distance 0, so the refusals below cannot be put down to the range.
  car->position = from;
  EXPECT_EQ(walker_mountable(w, w->handle), nullptr) << "never itself";
  EXPECT_EQ(walker_mountable(w, OBJECT_HANDLE_NONE), nullptr);
  EXPECT_EQ(walker_mountable(nullptr, car->handle), nullptr);
  EXPECT_EQ(walker_free_to_mount(nullptr), nullptr) << "nobody drives";
}

TEST_F(walker_test, a_flamer_refuses_every_button_and_a_charging_walker_every_blow) {
  walker* w = streamed();
  ASSERT_NE(w, nullptr);
  frame(2);
  // Kept to show that none of the ten refused commands started an animation.
  const int blocking = w->blocking_animation;
  w->walker_kind = WALKER_KIND_FLAMER;
  for (int move = 0; move < 5; ++move) EXPECT_FALSE(walker_command(w, move)) << "flamer, move " << move;
  // Back to the combat kind first: a flamer refuses everything anyway, so only another kind can
  // show that charging is what blocks the moves.
  w->walker_kind = WALKER_KIND_COMBAT;
  w->walker_flags |= WALKER_CHARGING;
  for (int move = 0; move < 5; ++move) EXPECT_FALSE(walker_command(w, move)) << "charging, move " << move;
  EXPECT_EQ(w->blocking_animation, blocking) << "a refused command changes nothing";
}

}  // namespace
