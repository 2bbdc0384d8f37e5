// Vehicles against hidden targets: the corners a circling vehicle visits, the piece a shelling tank
// draws, the weapon it shells an allied building with, and the two steps in a scene: a target seen
// again ends them, a tank with no building to shell gives up for 5 s, and so does one after 120 s;
// a tank whose gun hangs at the driver's seat shells the building its target hides in, an allied
// one with the gun's second weapon, and an artillery tank gives an allied building up.
#include "ai/vehicle_actions/hidden_targets.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/npc_ai_info.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "base/random.h"
#include "destruction/destroyable_shape.h"
#include "destruction/zvk_mover.h"
#include "tests/ai/combat/turret_fixture.h"
#include "tests/ai/nav_fixture.h"
#include "tests/ai/vehicle_actions/vehicle_scene.h"
#include "tests/weapons/turret_rows.h"
#include "weapons/turret.h"
#include "weapons/turret_aim.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

namespace hidden_target_cases {
namespace {

using vehicle_scene::vehicle_scene_test;

TEST(acquire_corners, a_circling_vehicle_visits_the_corners_in_one_direction_skipping_unreachable_ones) {
  const vector3 corners[4] = {{-30, 0, -30}, {30, 0, -30}, {30, 0, 30}, {-30, 0, 30}};
  struct row {
    const char* name;
    bool accepted[4];
    int side;
    std::vector<int> visits;  // from corner 0 on
  } rows[] = {
      {"all reachable, forward", {true, true, true, true}, 1, {1, 2, 3, 0}},
      {"all reachable, backward", {true, true, true, true}, 0, {3, 2, 1, 0}},
      {"corner 2 unreachable", {true, true, false, true}, 1, {1, 3, 0, 1}},
      {"corners 1 and 2 unreachable, backward", {true, false, false, true}, 0, {3, 0, 3}},
      {"none reachable: every corner in turn", {false, false, false, false}, 1, {1, 2, 3}},
  };
  for (const row& r : rows) {
    int at = 0;
    for (const int expected : r.visits) {
      at = acquire_pick_corner(corners, r.accepted, corners[at] + vector3{2, 0, 2}, r.side);
      EXPECT_EQ(at, expected) << r.name;
    }
  }
  // Far from all of them: the nearest reachable corner.
  const bool some[4] = {false, true, true, false};
  EXPECT_EQ(acquire_pick_corner(corners, some, {-100, 0, -40}, 1), 1);
  EXPECT_EQ(acquire_pick_corner(corners, some, {-100, 0, 40}, 1), 2);
}

TEST(pwn_pieces, a_building_with_no_pieces_left_gives_no_piece) {
  random_seed(3);
  EXPECT_EQ(pwn_piece_index(0), -1);
  EXPECT_EQ(pwn_piece_index(-4), -1);
  EXPECT_EQ(pwn_piece_index(1), 0);
  for (int i = 0; i < 100; ++i) {
    const int p = pwn_piece_index(7);
    ASSERT_GE(p, 0);
    ASSERT_LT(p, 7);
  }
  EXPECT_FALSE(pwn_piece_position(nullptr, nullptr, 3, nullptr));
}

TEST(pwn_weapons, an_allied_building_takes_the_secondary_weapon_and_an_artillery_tank_gives_up) {
  struct row {
    bool allied;
    int chunk;
    bool artillery;
    int choice;
  } rows[] = {
      {false, 2, false, 0}, {false, 2, true, 0}, {true, 1, false, 0}, {true, 2, false, 1}, {true, 3, true, -1},
  };
  for (const row& r : rows)
    EXPECT_EQ(pwn_weapon_choice(r.allied, r.chunk, r.artillery), r.choice)
        << r.allied << " " << r.chunk << " " << r.artillery;
}

class hidden_scene : public vehicle_scene::vehicle_mesh_scene {
 protected:
  // A seated driver whose target, last known 60 m ahead, is hidden from it.
  npc* hunter(human** target_out) {
    npc* n = planner_owner();
    vehicle* v = car({});
    human* target = thinker({0.0f, 0.0f, 60.0f});
    if (!n || !v || !target) return nullptr;
    seat(v, n, 0);
    n->status.target = target->handle;
    ai_awareness_new_entry(aw(n), target->handle, AI_AW_ENEMY_EXISTS, OBJECT_TYPE_HUMAN, target->position, 1.0f, 0);
    *target_out = target;
    return n;
  }
  ai_action* action(const char* row) { return const_cast<ai_action*>(ai_row_action(row)); }
};

TEST_F(hidden_scene, a_target_seen_again_ends_the_search_and_without_a_building_it_drives_to_the_last_known_place) {
  human* target = nullptr;
  npc* n = hunter(&target);
  ASSERT_NE(n, nullptr);
  ai_action* acquire = action("acquire_visual_in_vehicle_action");
  const ai_goal_context goal{};
  EXPECT_EQ(acquire->base_cost(n, goal), ACQUIRE_VISUAL_COST);
  EXPECT_EQ(action("pwn_in_tank_action")->base_cost(n, goal), -1) << "not a tank";
  ASSERT_EQ(acquire->enter(n, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(acquire->update(n), AI_STATUS_RUNNING);
  EXPECT_LT(vector3_distance(n->ai_info->vehicle_task.chase_destination, target->position), 0.01f);
  ai_awareness_new_entry(aw(n), target->handle, AI_AW_UNFRIENDLY, OBJECT_TYPE_HUMAN, target->position, 1.0f, 0);
  EXPECT_EQ(acquire->update(n), AI_STATUS_DONE);
}

TEST_F(hidden_scene, a_tank_gives_up_for_5_s_without_a_building_to_shell_and_after_two_minutes) {
  info_.special_vehicle_type = SPECIAL_VEHICLE_TANK;
  human* target = nullptr;
  npc* n = hunter(&target);
  ASSERT_NE(n, nullptr);
  ai_action* pwn = action("pwn_in_tank_action");
  EXPECT_EQ(pwn->base_cost(n, ai_goal_context{}), PWN_IN_TANK_COST);
  ai_planner_state& p = n->ai_info->planner;
  for (const int32_t wait : {0, PWN_GIVE_UP_MS + 100}) {
    ASSERT_EQ(pwn->enter(n, nullptr), AI_STATUS_DONE);
    vehicle_scene::advance_ms(wait);
    EXPECT_EQ(pwn->update(n), AI_STATUS_FAILED) << wait;
    EXPECT_TRUE(ai_planner_action_suspended(&p, pwn)) << wait;
    vehicle_scene::advance_ms(HIDDEN_SUSPEND_MS + 100);
    EXPECT_FALSE(ai_planner_action_suspended(&p, pwn)) << wait;
  }
  ai_action* smash = action("smash_building_action");
  EXPECT_EQ(smash->base_cost(n, ai_goal_context{}), -1);
  EXPECT_EQ(smash->enter(n, nullptr), AI_STATUS_FAILED);
  EXPECT_EQ(smash->update(n), AI_STATUS_FAILED);
}

// The hiding building found, the tank takes its firing place 50 m from the last known position
// toward itself; without a turret at its seat it then fails at once (no suspension: it may plan
// again), and the acquisition drives to the point 40 m from a building it is near.
TEST_F(hidden_scene, a_tank_picks_the_hiding_building_and_its_firing_place) {
  info_.special_vehicle_type = SPECIAL_VEHICLE_TANK;
  human* target = nullptr;
  npc* n = hunter(&target);
  ASSERT_NE(n, nullptr);
  prop_block block;
  ASSERT_TRUE(prop_block_make_transform(target->position + vector3{3.0f, 0.0f, 0.0f}, &block, matrix33{}, nullptr));
  object* building = object_create(w_, object_type_id("zvk_mover"), &block, zone_, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  ASSERT_NE(building, nullptr) << thread_scratch_text();
  EXPECT_EQ(hiding_building(target->position), building);
  EXPECT_EQ(hiding_building(target->position + vector3{0.0f, 0.0f, 40.0f}), nullptr) << "beyond 30 m";
  ai_action* pwn = action("pwn_in_tank_action");
  const int32_t shelled = pwn_buildings_shelled();
  ASSERT_EQ(pwn->enter(n, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(pwn->update(n), AI_STATUS_FAILED);
  EXPECT_FALSE(ai_planner_action_suspended(&n->ai_info->planner, pwn));
  const ai_vehicle_task& task = n->ai_info->vehicle_task;
  EXPECT_EQ(task.pwn_building, building->handle);
  EXPECT_EQ(pwn_buildings_shelled(), shelled + 1);
  EXPECT_NEAR(vector3_distance_xz(task.pursuit_point, target->position), PWN_FIRING_DISTANCE, 0.01f);
  EXPECT_LT(task.pursuit_point.z, target->position.z) << "toward the tank";
  // Within 50 m of the building the circling vehicle stands off 40 m from it.
  n->position = target->position - vector3{0.0f, 0.0f, 45.0f};
  ai_action* acquire = action("acquire_visual_in_vehicle_action");
  ASSERT_EQ(acquire->enter(n, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(acquire->update(n), AI_STATUS_RUNNING);
  EXPECT_NEAR(vector3_distance_xz(task.chase_destination, building->position), ACQUIRE_STAND_OFF, 0.01f);
}

// A tank whose gun, with a cannon beside its main gun, hangs at the driver's seat: the VIZ rifleman
// drives it, and the guard he targets, 20 m ahead, hides in a building of destroyable data.
class tank_shelling_scene : public behaviour_bed::turret_bed {
 protected:
  void SetUp() override {
    turret_bed::SetUp();
    ASSERT_TRUE(turret_rows_read(turret_row("tank_gun", "<SecondaryWeapon>sniper</SecondaryWeapon>")));
    ai_vehicle_status_clear();
  }
  void TearDown() override {
    if (building_) {
      building_->shape = nullptr;
      building_->shape_kind = 0;
    }
    tank_.destroy(w_);
    ai_vehicle_status_clear();
    turret_bed::TearDown();
  }
  // The rifleman at the wheel, the guard hidden from him in the building.
  npc* crew(int special_type, bool allied) {
    gun_ = turret_make(w_, zone_, "tank_gun", origin_ + vector3{0.0f, 0.0f, -1.0f});
    if (!gun_) return nullptr;
    made_.push_back(gun_);
    turret_set_yaw_limits(gun_, PI, -PI);
    turret_set_pitch_limits(gun_, PI / 3.0f, -PI / 3.0f);
    tank_.info.special_vehicle_type = special_type;
    vehicle* v = tank_.make(w_, zone_, origin_ + vector3{0.0f, 0.0f, -1.0f}, gun_, 0);
    if (!v) return nullptr;
    vehicle_scene::seat_human(v, soldier_, 0);
    empty_hands(soldier_);
    ai_awareness_new_entry(aw(soldier_), target_->handle, AI_AW_ENEMY_EXISTS, OBJECT_TYPE_HUMAN, target_->position,
                           1.0f, 0);
    building_ = static_cast<zvk_mover*>(place("zvk_mover", target_->position - origin_));
    if (!building_) return nullptr;
    building_->shape = &shape_;  // destroyable data with no piece left standing to aim at
    building_->shape_kind = 1;
    building_->team = allied ? soldier_->team : -1;
    return soldier_;
  }
  // The first update of "pwn in tank": its status, the fire request the gun's shot leaves (none when
  // it gave up, which suspends the step), and the building and aim point it shells.
  void shell(int special_type, bool allied, int status, uint8_t fire) {
    npc* n = crew(special_type, allied);
    ASSERT_NE(n, nullptr) << thread_scratch_text();
    ai_action* pwn = row("pwn_in_tank_action");
    ASSERT_EQ(pwn->base_cost(n, ai_goal_context{}), PWN_IN_TANK_COST);
    ASSERT_EQ(pwn->enter(n, nullptr), AI_STATUS_DONE);
    EXPECT_EQ(pwn->update(n), status) << thread_scratch_text();
    EXPECT_EQ(n->ai_info->combat.fire_request, fire);
    EXPECT_EQ(ai_planner_action_suspended(&n->ai_info->planner, pwn), status == AI_STATUS_FAILED);
    if (status != AI_STATUS_RUNNING) return;
    EXPECT_EQ(n->ai_info->vehicle_task.pwn_building, building_->handle);
    EXPECT_LT(vector3_distance(gun_->aim_point, target_->position + vector3{0.0f, 1.0f, 0.0f}), 0.01f)
        << "the first shots go at the target's last known place";
  }
  vehicle_scene::turret_car tank_;
  turret* gun_ = nullptr;
  zvk_mover* building_ = nullptr;
  zvk_destroyable_shape shape_;
};

TEST_F(tank_shelling_scene, a_building_of_nobodys_is_shelled_with_the_main_gun) {
  shell(SPECIAL_VEHICLE_TANK, false, AI_STATUS_RUNNING, AI_FIRE_PRIMARY);
}

TEST_F(tank_shelling_scene, an_allied_building_is_shelled_with_the_second_weapon) {
  shell(SPECIAL_VEHICLE_TANK, true, AI_STATUS_RUNNING, AI_FIRE_SECONDARY);
}

TEST_F(tank_shelling_scene, an_artillery_tank_gives_an_allied_building_up_for_5_s) {
  shell(SPECIAL_VEHICLE_ARTILLERY_TANK, true, AI_STATUS_FAILED, 0);
}

}  // namespace
}  // namespace hidden_target_cases
