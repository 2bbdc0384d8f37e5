// The local player's aim over a stand-in camera and trace: the ray's length, candidates beside the
// view ray and their strength, the lock's drop and states, the special camera modes, the scope, the
// remembered enemy and the fire button's lock-out.
#include "characters/player_aim.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/frame_timer.h"
#include "characters/equipment_services.h"
#include "characters/human_weapons.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "services/interface_services.h"
#include "tests/characters/equipment_fixture.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/weapon_records.h"

namespace {

// Script and record for the hooks below: a test fills in the camera, the trace result, the vehicle
// and the look before an update. The trace stores the ray it was asked for in last_start and
// last_end, so a test can measure it afterwards.
struct aim_stage {
  player_aim_camera camera;
  vector3 last_start, last_end;
  bool hit = false;
  player_aim_hit hit_result;
  player_aim_vehicle vehicle;
  player_aim_look look;
};
// The hook lambdas capture nothing and reach the running test's stage through this pointer. It is
// set in SetUp and is null again after TearDown.
aim_stage* g_stage = nullptr;

class player_aim_test : public equipment_test {
 protected:
  void SetUp() override {
    equipment_test::SetUp();
    g_stage = &stage_;
    player_aim_reset();
    player_aim_hooks_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    human_weapon_services_reset();
    team_attitudes_reset();
    // Tests make a target friendly by moving it to team 0, the player's own team, so this attitude
    // is set again after the reset.
    team_set_attitude(0, 0, 1);
    player_aim_hooks& hooks = player_aim_hooks_get();
    hooks.camera = [](player_aim_camera* out) { return *out = g_stage->camera, true; };
    // No geometry is tested: the ray is only recorded, and the answer is whatever the stage holds.
    // A hit can therefore name an object wherever it stands.
    hooks.trace = [](human*, const vector3& start, const vector3& end, player_aim_hit* out) {
      g_stage->last_start = start;
      g_stage->last_end = end;
      *out = g_stage->hit_result;
      return g_stage->hit;
    };
    // Says yes for whichever human is asked about, so when a test sees no lock the cause lies
    // elsewhere, such as having no weapon.
    hooks.weapon_locks_on = [](const human*) { return true; };
    // Only an object whose type is vehicle gets the staged state; others are refused, so humans
    // under the crosshair are not judged as vehicles.
    character_vehicle_services_get().vehicle_state = [](const object* obj, player_aim_vehicle* out) {
      if (obj->type != OBJECT_TYPE_VEHICLE) return false;
      return *out = g_stage->vehicle, true;
    };
    hooks.look_get = [](player_aim_look* out) { *out = g_stage->look; };
    hooks.look_set = [](const player_aim_look& look) { g_stage->look = look; };
    human_weapon_services_get().view = [](object* weapon, human_weapon_view* out) {
      if (!weapon) return false;
      *out = human_weapon_view{};
      out->ammo_type = AMMO_BULLET;
      return true;
    };
    frame_timer_set_fixed(33333);
    frame_timer_tick();
    me_ = make_player();
    ASSERT_NE(me_, nullptr);
    me_->team = 0;
    // player_update_aim_target takes no argument, so the player under test has to be registered as
    // the local one before the first update.
    local_player_set_handle(me_->handle);
    o_ = fakes_.origin;
    // The camera stands 3 m behind the player at the height of a human's aim point. An enemy with
    // its feet level with the player's is then off the view ray only by its x offset.
    stage_.camera.position = o_ + vector3{0.0f, AIM_HUMAN_POINT_HEIGHT, -3.0f};
  }
  void TearDown() override {
    local_player_set_handle(OBJECT_HANDLE_NONE);
    // The hooks go before g_stage is cleared, because they dereference it without a check.
    player_aim_hooks_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    human_weapon_services_reset();
    team_attitudes_reset();
    frame_timer_reset();
    g_stage = nullptr;
    equipment_test::TearDown();
  }

  void arm() { human_set_equipped_entry(me_, give(me_, 0, 30, 0)); }
  // A hostile human with its feet at the offset from the origin.
  human* enemy_at(const vector3& offset) {
    human* h = make_npc();
    if (!h) return nullptr;
    h->team = 1;
    h->position = o_ + offset;
    return h;
  }
  // The count is widened before it is multiplied, so the product is formed in 64 bits: 500 ms
  // becomes 500000 for both arguments.
  static void advance_ms(int ms) { game_clock_advance(int64_t(ms) * 1000, int64_t(ms) * 1000); }

  aim_stage stage_;
  player* me_ = nullptr;
  vector3 o_;
};

TEST_F(player_aim_test, without_a_weapon_the_ray_is_ten_metres_nothing_locks_and_the_factors_are_zero) {
  human* foe = enemy_at({0.0f, 0.0f, 10.0f});
  ASSERT_NE(foe, nullptr);
  stage_.hit = true;
  stage_.hit_result = {foe->handle, foe->position};
  player_update_aim_target();
  EXPECT_NEAR(vector3_distance(stage_.last_start, stage_.last_end), AIM_RAY_UNARMED, 1e-3f);
  EXPECT_EQ(me_->aim_target, foe->handle);
  EXPECT_EQ(me_->lock_target, OBJECT_HANDLE_NONE);
  EXPECT_EQ(player_aim_assist_get().target, foe->handle) << "the candidate is still chosen";
  EXPECT_EQ(player_aim_assist_get().strength, 0.0f);
  EXPECT_EQ(player_aim_assist_get().range_factor, 0.0f);
  // Armed, the ray reaches the camera's far distance and starts level with the player.
  arm();
  player_update_aim_target();
  EXPECT_NEAR(vector3_distance(stage_.last_start, stage_.last_end), AIM_CAMERA_FAR_DEFAULT, 1e-2f);
  EXPECT_NEAR(stage_.last_start.z, o_.z, 1e-3f) << "the ray starts at the player's distance from the camera";
  EXPECT_GT(player_aim_assist_get().range_factor, 0.0f);
  EXPECT_EQ(me_->lock_target, foe->handle);
  // In the scope the assist is off.
  me_->zoom_mode = AIM_ZOOM_SCOPE;
  player_update_aim_target();
  EXPECT_EQ(player_aim_assist_get().strength, 0.0f);
  EXPECT_EQ(player_aim_assist_get().range_factor, 0.0f);
}

TEST_F(player_aim_test, candidates_by_lateral_offset_and_never_between_camera_and_player) {
  arm();
  // The expected strengths fit a value that is full up to 0.3 and falls evenly to zero at 1.0:
  // 0.65 gives (1 - 0.65) / 0.7 = 0.5, and 0.999 gives about 0.0014, which the tolerance accepts
  // as zero. Zero strength still leaves a candidate.
  const struct {
    float lateral;
    float strength;
    bool candidate;
  } cases[] = {{0.0f, 1.0f, true}, {0.3f, 1.0f, true}, {0.65f, 0.5f, true}, {0.999f, 0.0f, true}, {1.01f, 0.0f, false}};
  for (const auto& c : cases) {
    // Starts each offset afresh, so a candidate kept from the previous one cannot affect the
    // result.
    player_aim_reset();
    human* foe = enemy_at({c.lateral, 0.0f, 20.0f});
    ASSERT_NE(foe, nullptr);
    player_update_aim_target();
    const player_aim_assist_state& s = player_aim_assist_get();
    EXPECT_EQ(s.target == foe->handle, c.candidate) << "offset " << c.lateral;
    if (c.candidate) {
      EXPECT_NEAR(s.strength, c.strength, 5e-3f) << "offset " << c.lateral;
    }
    foe->team = 0;  // out of the way of the next case
  }
  // A foe on the ray between the camera and the player is passed over; one beyond it is taken.
  player_aim_reset();
  // With the camera at z = -3 and the player at 0, z = -1 is 2 m along the view ray but still 1 m
  // short of the player.
  human* near = enemy_at({0.0f, 0.0f, -1.0f});
  ASSERT_NE(near, nullptr);
  player_update_aim_target();
  EXPECT_EQ(player_aim_assist_get().target, OBJECT_HANDLE_NONE);
  // The near foe stays hostile and in place, so this also shows that passing it over does not end
  // the search.
  human* far = enemy_at({0.0f, 0.0f, 30.0f});
  ASSERT_NE(far, nullptr);
  player_update_aim_target();
  EXPECT_EQ(player_aim_assist_get().target, far->handle);
  // The camera's special modes keep the aim target, point and lock; the candidate search still runs.
  stage_.hit = true;
  stage_.hit_result = {far->handle, far->position};
  player_update_aim_target();
  const vector3 point = me_->aim_point;
  stage_.camera.mode = AIM_CAMERA_MODE_SPECIAL_B;
  // The trace now misses, so the target and point that remain can only come from the update
  // before.
  stage_.hit = false;
  player_update_aim_target();
  EXPECT_EQ(me_->aim_target, far->handle);
  EXPECT_EQ(me_->lock_target, far->handle);
  EXPECT_TRUE(vector3_nearly_equal(me_->aim_point, point, 1e-4f));
}

TEST_F(player_aim_test, the_lock_runs_through_its_states_and_drops_on_a_destroyed_or_friendly_vehicle) {
  arm();
  human* foe = enemy_at({0.0f, 0.0f, 20.0f});
  ASSERT_NE(foe, nullptr);
  stage_.hit = true;
  stage_.hit_result = {foe->handle, foe->position};
  player_update_aim_target();
  EXPECT_EQ(me_->lock_target, foe->handle);
  // The waits add up from the moment of locking: 500 ms is still state 0, 501 ms is state 1 and
  // 2001 ms is state 2.
  const struct { int ms, state; } steps[] = {{500, 0}, {1, 1}, {1500, 2}};
  for (const auto& s : steps) {
    advance_ms(s.ms);
    player_update_aim_target();
    EXPECT_EQ(player_lock_state(me_), s.state) << "after " << s.ms << " more ms";
  }
  // A vehicle under the crosshair: locked, then dropped when destroyed, and when its team turns friendly.
  object* vehicle = make_object("item", o_ + vector3{0.0f, 0.0f, 15.0f});
  ASSERT_NE(vehicle, nullptr);
  // An item plays the vehicle: overwriting its type is enough for the vehicle_state hook to answer
  // with the staged state. The old type is kept to be put back at the end.
  const uint8_t type = vehicle->type;
  vehicle->type = OBJECT_TYPE_VEHICLE;
  stage_.vehicle.seats = 2;
  for (int how = 0; how < 2; ++how) {
    // Undoes the previous pass and clears the lock, so the assertion below proves a new lock on an
    // intact, hostile vehicle.
    stage_.vehicle.destroyed = false;
    stage_.vehicle.team = 1;
    me_->lock_target = OBJECT_HANDLE_NONE;
    stage_.hit = true;
    stage_.hit_result = {vehicle->handle, vehicle->position};
    player_update_aim_target();
    ASSERT_EQ(me_->lock_target, vehicle->handle) << how;
    if (how == 0)
      stage_.vehicle.destroyed = true;
    else
      stage_.vehicle.team = 0;
    // The trace still hits the vehicle, so the lock is dropped even though the crosshair has not
    // left it.
    player_update_aim_target();
    EXPECT_EQ(me_->lock_target, OBJECT_HANDLE_NONE) << (how == 0 ? "destroyed" : "friendly");
  }
  vehicle->type = type;
}

TEST_F(player_aim_test, the_assist_slows_and_steers_and_fire_is_refused_while_locked_out_or_holding) {
  arm();
  // An offset of 0.3 is still within full strength, which the slowed speed below depends on.
  human* foe = enemy_at({0.3f, 0.0f, 20.0f});
  ASSERT_NE(foe, nullptr);
  player_update_aim_target();
  ASSERT_EQ(player_aim_assist_get().target, foe->handle);
  foe->velocity = {2.0f, 0.0f, 0.0f};
  stage_.look.input_x = 0.5f;
  player_apply_aim_assist();
  EXPECT_NEAR(stage_.look.speed_yaw, 0.5f, 1e-4f) << "full strength slows to Aim_assist_slow_amount";
  // Turning towards +x lowers the yaw, and a single call may turn by no more than
  // AIM_STEER_STEP_MAX.
  EXPECT_LT(stage_.look.yaw, 0.0f) << "the view follows the candidate moving right";
  EXPECT_GE(stage_.look.yaw, -AIM_STEER_STEP_MAX);
  // Sprinting switches the assist off.
  stage_.look = player_aim_look{};
  me_->player_flags |= PLAYER_F_SPRINTING;
  player_apply_aim_assist();
  EXPECT_EQ(stage_.look.speed_yaw, 1.0f);
  me_->player_flags &= ~PLAYER_F_SPRINTING;
  // The fire button: passed on, refused while holding an object and during the lock-out.
  EXPECT_TRUE(player_fire_input(false, false));
  me_->held_object = foe->handle;
  EXPECT_FALSE(player_fire_input(true, false));
  // Emptied first, so the next refusal can come only from the lock-out.
  me_->held_object = OBJECT_HANDLE_NONE;
  player_fire_lockout_start(500);
  EXPECT_FALSE(player_fire_input(true, false));
  advance_ms(501);
  EXPECT_TRUE(player_fire_input(false, false));
}

}  // namespace
