// Humans at turrets: who may use a turret, mounting with the hand-over from a non-player operator
// to a player, dismounting, the operator's placement after the physics step, the turrets near a
// point and the player's search for a turret to mount.
#include "weapons/turret_operator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/clock.h"
#include "characters/human.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_movement.h"
#include "characters/human_services.h"
#include "characters/player.h"
#include "tests/weapons/turret_fixture.h"
#include "weapons/turret_aim.h"
#include "weapons/weapon.h"

namespace {

// Each test makes turrets from these three rows, puts humans beside them and drives the
// character-side calls. The fixture points the characters' turret hooks at the turret code, so
// mounting or dismounting a human changes the turret as well, and the checks read both ends of the
// link: the turret's operator_handle and the human's status.turret. Two camera hooks are replaced
// by counters. Hooks, counters and the local player are global state, so SetUp fills them before a
// test makes its objects and TearDown clears them.
const std::string ROWS =
    turret_row("mg", "<HFovPos>60</HFovPos><HFovNeg>-60</HFovNeg>") +
    turret_row("auto", "<Flags><Flag>Automated</Flag></Flags>") +
    turret_row("centred", "<Flags><Flag>Center on Entry</Flag><Flag>Force Fine Aim</Flag></Flags>");

// These live at file scope because the camera hooks are lambdas without captures and cannot reach
// the fixture. SetUp zeroes them, so a count covers one test.
int g_camera_enters = 0;
int g_camera_leaves = 0;
bool g_aligned = false;

class turret_operator_test : public turret_world_test {
 protected:
  void SetUp() override {
    turret_world_test::SetUp();
    load_rows(ROWS);
    game_clock_reset();
    // Taken by reference: the assignments below change the shared hook table itself, which is why
    // TearDown has to reset it.
    human_turret_hooks& h = human_turret_hooks_get();
    h.view = turret_view_for_humans;
    h.set_operator = turret_set_operator;
    h.clear_operator = turret_clear_operator;
    h.reset_weapons = turret_reset_weapons;
    h.clear_operator_state = turret_clear_operator_state;
    h.camera_enter = [](object*, bool align) {
      ++g_camera_enters;
      g_aligned = align;
    };
    h.camera_leave = [](object*, bool) { ++g_camera_leaves; };
    g_camera_enters = g_camera_leaves = 0;
    g_aligned = false;
  }
  // The local player outlives a test unless forgotten here. The last test depends on that, as it
  // first checks the answer with no local player.
  void TearDown() override {
    player_forget_local();
    human_turret_hooks_reset();
    turret_world_test::TearDown();
  }

  human* npc_at(const vector3& at) { return human_from_handle(create("npc", at, zone_)->handle); }
  // The newest player becomes the local one, so in a test that makes several the latest call
  // decides who receives a hand-over.
  player* player_at(const vector3& at) {
    player* p = player_from_handle(create("player", at, zone_)->handle);
    player_set_local(p);
    return p;
  }
  // Clearing the reserve as well as the clip leaves nothing to reload from.
  static void empty(turret* t) {
    weapon* gun = weapon_from_handle(t->primary_weapon);
    weapon_set_clip_ammo(gun, 0);
    weapon_set_reserve_ammo(gun, 0);
  }
};

}  // namespace

TEST_F(turret_operator_test, an_empty_or_automated_turret_is_neither_offered_nor_usable) {
  turret* mg = make("mg");
  turret* automated = make("auto", {5.0f, 0.0f, 0.0f});
  ASSERT_TRUE(mg && automated) << thread_scratch_text();
  human* h = npc_at({0.0f, 0.0f, -1.0f});
  ASSERT_NE(h, nullptr);
  // This sets only the human's side of the link; the turret still has no operator. The link stays
  // in place when the gun is emptied below, so the change of answer to null comes from the
  // ammunition alone.
  h->status.turret = mg->handle;
  EXPECT_EQ(human_get_turret_to_use(h), mg);
  EXPECT_TRUE(turret_can_be_used_by(mg, h));
  EXPECT_FALSE(turret_can_be_used_by(automated, h));

  empty(mg);
  EXPECT_EQ(human_get_turret_to_use(h), nullptr);
  EXPECT_FALSE(turret_can_be_used_by(mg, h));
  EXPECT_FALSE(human_mount_turret(h, mg, false, true));
  EXPECT_EQ(mg->operator_handle, OBJECT_HANDLE_NONE);
}

// Calls for the non-player pass false, true and those for the player true, false. The displaced
// non-player must lose its own link too, or it would still count as operating a gun that now names
// the player.
TEST_F(turret_operator_test, mounting_twice_changes_nothing_and_a_player_pushes_a_non_player_off) {
  turret* t = make("mg");
  ASSERT_TRUE(t);
  human* n = npc_at({0.0f, 0.0f, -1.0f});
  ASSERT_TRUE(human_mount_turret(n, t, false, true));
  EXPECT_EQ(t->operator_handle, n->handle);
  EXPECT_EQ(human_get_operated_turret(n), t);
  EXPECT_EQ(turret_find_operator(t), n);
  EXPECT_EQ(weapon_from_handle(t->primary_weapon)->owner, n->handle);

  // The turret is occupied, but by this same human, so the call reports success instead of a
  // refusal.
  EXPECT_TRUE(human_mount_turret(n, t, false, true));  // already its operator
  EXPECT_EQ(t->operator_handle, n->handle);

  // A jumping human is refused.
  human* jumper = npc_at({2.0f, 0.0f, -1.0f});
  jumper->movement_state = HUMAN_ACTION_AIRBORNE;
  EXPECT_FALSE(human_mount_turret(jumper, t, false, true));

  player* p = player_at({0.5f, 0.0f, -1.0f});
  ASSERT_TRUE(p);
  EXPECT_TRUE(human_mount_turret(p, t, true, false));
  EXPECT_EQ(t->operator_handle, p->handle);
  EXPECT_EQ(n->status.turret, OBJECT_HANDLE_NONE);
  EXPECT_EQ(human_get_operated_turret(n), nullptr);
  // One call in total although the non-player mounted first: its mount did not touch the camera.
  // The align flag stays false because the "mg" row has no centring flag.
  EXPECT_EQ(g_camera_enters, 1);
  EXPECT_FALSE(g_aligned);

  // A non-player never pushes a player off.
  EXPECT_FALSE(human_mount_turret(n, t, false, true));
  EXPECT_EQ(t->operator_handle, p->handle);
}

namespace {

// The view of a turret as if mounted on the vehicle below: only the characters' view says so.
constexpr object_handle CARRIER = 0x5151;
// Fills the real view first and passes its failure on, then overrides the two vehicle fields. No
// vehicle is created: the cases simply give the player CARRIER, or CARRIER + 1 for a mismatch.
bool vehicle_gun_view(object* t, human_turret_view* out) {
  if (!turret_view_for_humans(t, out)) return false;
  out->on_vehicle = true;
  out->vehicle = CARRIER;
  return true;
}

}  // namespace

// A hand-over needs both a gun on a vehicle and a local player whose vehicle_handle equals the
// gun's. The last case has matching handles but a free-standing gun, which shows that the handle
// alone is not enough.
TEST_F(turret_operator_test, a_character_leaving_a_vehicle_gun_hands_it_to_the_local_player_in_that_vehicle) {
  struct hand_over_case {
    const char* what;
    bool vehicle_gun;
    object_handle player_vehicle;
    bool handed;
  };
  const hand_over_case cases[] = {
      {"the local player rides the gun's vehicle", true, CARRIER, true},
      {"the local player rides another vehicle", true, CARRIER + 1, false},
      {"the local player is on foot", true, OBJECT_HANDLE_NONE, false},
      {"a free-standing gun", false, CARRIER, false},
  };
  float x = 0.0f;
  for (const hand_over_case& c : cases) {
    SCOPED_TRACE(c.what);
    human_turret_hooks_get().view = c.vehicle_gun ? vehicle_gun_view : turret_view_for_humans;
    turret* t = make("mg", {x, 0.0f, 0.0f});
    ASSERT_TRUE(t);
    human* n = npc_at({x, 0.0f, -1.0f});
    player* p = player_at({x + 2.0f, 0.0f, -1.0f});
    ASSERT_TRUE(n && p);
    // Objects of earlier cases stay in the world, so each case moves 10 m along x: the guns stand
    // at 0, 10, 20 and 30.
    x += 10.0f;
    p->vehicle_handle = c.player_vehicle;
    ASSERT_TRUE(human_mount_turret(n, t, false, true));
    human_dismount_turret(n);
    EXPECT_EQ(n->status.turret, OBJECT_HANDLE_NONE);
    EXPECT_EQ(t->operator_handle, c.handed ? p->handle : OBJECT_HANDLE_NONE);
    EXPECT_EQ(p->status.turret, c.handed ? t->handle : OBJECT_HANDLE_NONE);
    // The player leaving the gun hands it to nobody.
    human_dismount_turret(p);
    // In the first case the player itself meets the hand-over's conditions, being local and in the
    // gun's vehicle, yet the gun must not come back to it. In the other cases the player held no
    // turret and the operator was already none.
    EXPECT_EQ(t->operator_handle, OBJECT_HANDLE_NONE);
  }
}

TEST_F(turret_operator_test, dismounting_frees_the_turret_and_starts_its_return_to_rest) {
  turret* t = make("centred");
  ASSERT_TRUE(t);
  player* p = player_at({0.0f, 0.0f, -1.0f});
  ASSERT_TRUE(human_mount_turret(p, t, true, false));
  EXPECT_TRUE(g_aligned);  // the row centres the camera on entry
  // Set by hand, together with the held trigger below, so that the dismount has a turret stance to
  // end and a trigger to release.
  p->movement_state = HUMAN_ACTION_TURRET;
  t->state_flags |= TURRET_S_PRIMARY_HELD;

  human_dismount_turret(p);
  EXPECT_EQ(t->operator_handle, OBJECT_HANDLE_NONE);
  EXPECT_EQ(p->status.turret, OBJECT_HANDLE_NONE);
  EXPECT_EQ(p->movement_state, HUMAN_ACTION_ON_FOOT);
  // Two timers start: one on the player for its pose, one on the turret for its return.
  EXPECT_TRUE(timestamp_valid(p->turret_pose_timer));
  EXPECT_TRUE(timestamp_valid(t->return_timer));
  EXPECT_EQ(t->state_flags & TURRET_S_PRIMARY_HELD, 0);
  EXPECT_EQ(weapon_from_handle(t->primary_weapon)->owner, OBJECT_HANDLE_NONE);
  EXPECT_EQ(g_camera_leaves, 1);
  EXPECT_FLOAT_EQ(p->orientation.forward.y, 0.0f);

  // Leaving again only clears the link.
  human_dismount_turret(p);
  // Still one: the second dismount finds no turret and makes no further camera call.
  EXPECT_EQ(g_camera_leaves, 1);
}

TEST_F(turret_operator_test, the_operator_is_drawn_to_three_quarters_of_a_metre_from_its_turret) {
  turret* t = make("mg");
  ASSERT_TRUE(t);
  human* n = npc_at({0.3f, 0.0f, -2.0f});
  ASSERT_TRUE(human_mount_turret(n, t, false, true));
  // Read after mounting, so the expected landing point starts from wherever the mount left the
  // human.
  const vector3 start = n->position;
  struct {
    float frame_time;
    bool moves;
  } const cases[] = {{1.0f / 30.0f, true}, {0.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame_time);
    // Junk values show that the update replaces the velocity instead of adding to it; a leftover 9
    // would fail the checks on y and on the zero length.
    n->root_motion_velocity = vector3{9.0f, 9.0f, 9.0f};
    turret_operator_post_update(t, c.frame_time);
    EXPECT_TRUE(n->human_flags[1] & HUMAN_F1_ADD_ROOT_MOTION);
    EXPECT_FLOAT_EQ(n->root_motion_velocity.y, 0.0f);
    // No finite velocity can close a distance in zero time, so the expected result is no motion at
    // all.
    if (!c.moves) {
      EXPECT_FLOAT_EQ(vector3_length(n->root_motion_velocity), 0.0f);
      continue;
    }
    // No movement step is run; the landing point is worked out from the velocity. With the turret
    // at the origin the human starts about 2.02 m away and has to cover 1.27 m in 1/30 s, roughly
    // 38 m/s. Height is dropped, as the distance is horizontal.
    const vector3 lands = start + n->root_motion_velocity * c.frame_time;
    vector3 off = lands - t->position;
    off.y = 0.0f;
    EXPECT_NEAR(vector3_length(off), HUMAN_TURRET_OPERATOR_DISTANCE, 1e-4f);
    // It faces the turret.
    const vector3 to_turret = vector3_normalized_xz_safe(t->position - start);
    EXPECT_NEAR(vector3_dot(n->orientation.forward, to_turret), 1.0f, 1e-4f);
  }
}

// The turrets stand 4 m apart and their part meshes reach 0.3 m to either side. From x = 2 the
// nearest faces are therefore 1.7 m away: a radius of 0.5 meets neither and 1.8 meets both. The
// 100 m sphere covers all ten turrets, but the count stops at the size of the caller's array. A
// negative radius finds nothing even at the centre that succeeds in the first case.
TEST_F(turret_operator_test, turrets_near_a_point_are_those_whose_boxes_meet_the_sphere) {
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(make("mg", {4.0f * static_cast<float>(i), 0.0f, 0.0f}));
  object_handle found[TURRETS_NEAR_MAX];
  struct {
    vector3 centre;
    float radius;
    int count;
  } const cases[] = {
      {{0.0f, 0.5f, 0.0f}, 0.1f, 1},  // inside the first box
      {{2.0f, 0.5f, 0.0f}, 0.5f, 0},  // between two boxes
      {{2.0f, 0.5f, 0.0f}, 1.8f, 2},  // reaching both
      {{18.0f, 0.5f, 0.0f}, 100.0f, TURRETS_NEAR_MAX},
      {{0.0f, 0.5f, 0.0f}, -1.0f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    EXPECT_EQ(turrets_near_point(c.centre, c.radius, found), c.count);
  }
}

TEST_F(turret_operator_test, the_player_finds_a_turret_it_faces_behind_the_gun) {
  turret* t = make("mg");
  ASSERT_TRUE(t);
  vector3 spot;
  // The offsets below are measured from the turret's own mounting point, so the cases hold
  // wherever the rig puts it.
  turret_get_operator_position(t, &spot);
  player* p = player_at(spot);
  ASSERT_TRUE(p);
  struct {
    float heading;  // of the player, radians
    vector3 offset;
    bool found;
  } const cases[] = {
      {0.0f, {0.0f, 0.0f, 0.0f}, true},   {0.0f, {0.5f, 0.0f, 0.3f}, true},
      {0.0f, {0.0f, 0.0f, -1.2f}, false},  // too far behind the mounting point
      {0.0f, {0.0f, 0.5f, 0.0f}, false},   // too high
      {2.0f, {0.0f, 0.0f, 0.0f}, false},   // looking away
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    p->position = spot + c.offset;
    matrix33_rotation_y(p->orientation, c.heading);
    EXPECT_EQ(turret_find_for_player(p) == t->handle, c.found);
  }
  // Back to the spot and the default facing, so that the refusal below is due to the other human.
  // That human never mounts; standing 0.2 m from the spot is enough to block it.
  p->position = spot;
  p->orientation = matrix33{};
  human* other = npc_at(spot + vector3{0.2f, 0.0f, 0.0f});  // on the mounting point
  ASSERT_TRUE(other);
  EXPECT_EQ(turret_find_for_player(p), OBJECT_HANDLE_NONE);
}

TEST_F(turret_operator_test, the_operator_pose_reads_the_gun_and_the_limits_of_its_own_turret) {
  turret* t = make("mg");
  ASSERT_TRUE(t);
  human* n = npc_at({0.0f, 0.0f, -1.0f});
  // Writes the human's side of the link without the turret's; the pose needs a real operator and
  // stays null until the mount.
  n->status.turret = t->handle;
  EXPECT_EQ(turret_operator_pose(n), nullptr);  // linked, not operating
  ASSERT_TRUE(human_mount_turret(n, t, false, true));
  human_turret_pose* pose = turret_operator_pose(n);
  ASSERT_NE(pose, nullptr);
  // The bounds are compared with the turret's current yaw limits, and the orientation below with
  // the gun object itself, not with values from the row.
  EXPECT_FLOAT_EQ(pose->high_bound, t->yaw_max);
  EXPECT_FLOAT_EQ(pose->low_bound, t->yaw_min);
  EXPECT_TRUE(pose->has_weapon);
  const object* gun = object_from_handle(t->primary_weapon);
  EXPECT_TRUE(matrix33_nearly_equal(pose->weapon_orientation, gun->orientation, 1e-6f));
  EXPECT_EQ(pose->mount_flags, 0);
}

// The cloth of the local player keeps moving on a turret of its own: one it operates that no
// driver or automation fires.
TEST_F(turret_operator_test, the_local_player_is_on_its_own_turret_only_at_one_no_driver_fires) {
  turret* mg = make("mg");
  turret* automated = make("auto", {5.0f, 0.0f, 0.0f});
  ASSERT_TRUE(mg && automated) << thread_scratch_text();
  EXPECT_FALSE(local_player_on_own_turret()) << "no local player";
  player* p = player_at({0.5f, 0.0f, -1.0f});
  ASSERT_TRUE(p);
  EXPECT_FALSE(local_player_on_own_turret()) << "on foot";
  ASSERT_TRUE(human_mount_turret(p, mg, true, false));
  EXPECT_TRUE(local_player_on_own_turret());
  // The same operator link on a gun its automation fires.
  p->status.turret = automated->handle;
  // Both ends are written by hand because an automated turret refuses users, so a normal mount
  // could not produce this state.
  automated->operator_handle = p->handle;
  EXPECT_FALSE(local_player_on_own_turret());
  // Undoes the forged link. The "mg" turret's operator_handle was left alone, so restoring the
  // player's side makes the pair agree again.
  automated->operator_handle = OBJECT_HANDLE_NONE;
  p->status.turret = mg->handle;
}
