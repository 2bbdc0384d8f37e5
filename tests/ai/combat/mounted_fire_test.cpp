// The fire decisions of a gunner on a turret: the primary gun or the secondary weapon asked for,
// the pause after a burst, a gun whose blast can damage structures, which holds fire while its
// target stands within the blast's reach and something lies in the sweep ahead of its muzzle, and
// a gunner of a convoy, who holds fire at a target he cannot see or past another member's car.
#include <gtest/gtest.h>

#include "ai/combat/combat_fire.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "base/timestamp.h"
#include "game/road_network_wiring.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/combat/turret_fixture.h"
#include "tests/ai/convoy_scene.h"
#include "tests/world/level_objects/road_fixture.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/patrol.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/nav_hooks.h"

namespace mounted_fire_cases {
namespace {

using behaviour_bed::turret_bed;

constexpr float KNOCKDOWN = 2.0f;

class mounted_fire_test : public turret_bed {
 protected:
  void SetUp() override {
    turret_bed::SetUp();
    ASSERT_TRUE(
        turret_rows_read(turret_row("mg", "") + turret_row("mg2", "<SecondaryWeapon>cannon</SecondaryWeapon>")));
    t_ = gun({0.0f, 0.0f, 1.0f});
    ASSERT_NE(t_, nullptr);
    stand_at(t_);
    empty_hands(soldier_);
    soldier_->status.turret = t_->handle;
    ASSERT_TRUE(human_mount_turret(soldier_, t_, false, false));
    gun_row_ = const_cast<weapon_info*>(weapon_info_find("gun"));
    ASSERT_NE(gun_row_, nullptr);
    gun_row_->npc_refire_delay = 0.5f;
  }
  void TearDown() override {
    weapon_table_hooks_reset();
    turret_bed::TearDown();
  }
  ai_combat_state& combat() { return soldier_->ai_info->combat; }
  // The gun's blast: 2 m knockdown reach, and (with `structures`) damage to vehicles and buildings.
  void blast(bool structures) {
    blast_.knockdown_radius = KNOCKDOWN;
    blast_.radius = KNOCKDOWN;
    blast_.vehicle_damage_max = structures ? 100 : 0;
    gun_row_->explosion = &blast_;
    weapon_table_hooks_get().explosion_vehicle_damage_max = [](const explosion_info* e) {
      return static_cast<float>(e->vehicle_damage_max);
    };
  }
  bool muzzle(vector3* at, matrix33* orientation) {
    weapon* w = weapon_from_object(turret_get_primary_weapon(t_));
    return w && weapon_get_muzzle_transform(w, at, orientation);
  }
  // A crate `ahead` metres along the muzzle's line.
  void crate_ahead(float ahead) {
    vector3 at;
    matrix33 orientation;
    ASSERT_TRUE(muzzle(&at, &orientation));
    box(at + orientation.forward * ahead - origin_, {0.4f, 0.4f, 0.4f});
  }
  // Clears the burst, the request and the pause between two decisions.
  void fresh() {
    combat_stop_fire(soldier_->ai_info);
    combat().refire_time = timestamp{};
  }

  turret* t_ = nullptr;
  weapon_info* gun_row_ = nullptr;
  explosion_info blast_;
};

TEST_F(mounted_fire_test, the_gunner_fires_the_weapon_asked_for_and_pauses_after_the_burst) {
  ASSERT_TRUE(combat_try_fire_mounted_weapon(soldier_, t_, target_, true));
  EXPECT_EQ(combat().fire_request, AI_FIRE_PRIMARY) << "no secondary weapon: the gun fires";
  EXPECT_EQ(combat().burst_rounds, 1) << "a gun without a pattern fires single rounds";
  // The burst ends once the weapon let go of its trigger: the pause of the row's refire delay.
  EXPECT_FALSE(combat_try_fire_mounted_weapon(soldier_, t_, target_, false));
  EXPECT_EQ(combat().fire_request, 0);
  const int32_t pause = timestamp_time_left(combat().refire_time);
  EXPECT_GT(pause, 400);
  EXPECT_LE(pause, 500);
  EXPECT_FALSE(combat_try_fire_mounted_weapon(soldier_, t_, target_, false)) << "within the pause";
  EXPECT_EQ(combat().fire_request, 0);
  awareness_testing::advance_ms(501);
  EXPECT_TRUE(combat_try_fire_mounted_weapon_at_point(soldier_, t_, target_->position, false));
  EXPECT_EQ(combat().fire_request, AI_FIRE_PRIMARY);

  turret* pair = turret_make(w_, zone_, "mg2", origin_ + vector3{4.0f, 0.0f, 1.0f});
  ASSERT_NE(pair, nullptr) << thread_scratch_text();
  made_.push_back(pair);
  ASSERT_NE(turret_get_secondary_weapon(pair), nullptr);
  fresh();
  ASSERT_TRUE(combat_try_fire_mounted_weapon(soldier_, pair, target_, true));
  EXPECT_EQ(combat().fire_request, AI_FIRE_SECONDARY);
  fresh();
  ASSERT_TRUE(combat_try_fire_mounted_weapon_at_point(soldier_, pair, target_->position, false));
  EXPECT_EQ(combat().fire_request, AI_FIRE_PRIMARY);
  EXPECT_FALSE(combat_try_fire_mounted_weapon(soldier_, nullptr, target_, false)) << "no mount";
}

TEST_F(mounted_fire_test, the_sweep_ahead_of_the_muzzle_needs_a_blast_and_meets_what_lies_within_its_reach) {
  EXPECT_FALSE(combat_line_of_fire_clear(soldier_, t_, MOUNT_LINE_RADIUS)) << "no explosion: no sweep";
  blast(false);
  EXPECT_TRUE(combat_line_of_fire_clear(soldier_, t_, MOUNT_LINE_RADIUS)) << "the gunner and the mount are passed";
  crate_ahead(KNOCKDOWN + MOUNT_SWEEP_MARGIN + 1.0f);
  EXPECT_TRUE(combat_line_of_fire_clear(soldier_, t_, MOUNT_LINE_RADIUS)) << "a crate beyond the reach";
  crate_ahead(1.5f);
  EXPECT_FALSE(combat_line_of_fire_clear(soldier_, t_, MOUNT_LINE_RADIUS)) << "a crate within it";
}

TEST_F(mounted_fire_test, a_structure_damaging_gun_holds_fire_at_a_close_target_while_its_sweep_is_blocked) {
  vector3 at;
  matrix33 orientation;
  ASSERT_TRUE(muzzle(&at, &orientation));
  const float dx = at.x - t_->position.x, dz = at.z - t_->position.z;
  const float reach = KNOCKDOWN + MOUNT_SWEEP_MARGIN + std::sqrt(dx * dx + dz * dz);
  // The target stands off the muzzle's line, to the mount's side.
  const vector3 side = t_->orientation.right;
  blast(true);
  target_->position = t_->position + side * (reach - 0.1f);
  EXPECT_TRUE(combat_target_in_blast_zone(t_, target_));
  target_->position = t_->position + side * (reach + 0.1f);
  EXPECT_FALSE(combat_target_in_blast_zone(t_, target_));

  crate_ahead(1.5f);
  struct row {
    float distance;
    bool structures;
    bool fires;
    const char* what;
  };
  const row rows[] = {
      {reach - 0.1f, true, false, "within the blast's reach, the sweep blocked: held"},
      {reach + 0.1f, true, true, "beyond the reach"},
      {reach - 0.1f, false, true, "a blast that cannot damage structures"},
  };
  for (const row& r : rows) {
    blast(r.structures);
    target_->position = t_->position + side * r.distance;
    fresh();
    EXPECT_EQ(combat_try_fire_mounted_weapon(soldier_, t_, target_, false), r.fires) << r.what;
    EXPECT_EQ(combat().fire_request != 0, r.fires) << r.what;
  }
  // At a point the blast test always applies: a blocked sweep holds.
  blast(true);
  fresh();
  EXPECT_FALSE(combat_try_fire_mounted_weapon_at_point(soldier_, t_, t_->position + vector3{0.0f, 0.0f, 30.0f}, false));
  EXPECT_EQ(combat().fire_request, 0);
}

// A convoy on a road 30 m behind the gun: the gunner's squad and a second squad whose car (4 m by
// 2 m) the test places. The gunner's squad follows the convoy's orders.
class convoy_fire_test : public mounted_fire_test {
 protected:
  void SetUp() override {
    mounted_fire_test::SetUp();
    if (HasFatalFailure()) return;
    road_network_wiring_install_hooks();
    path_roads_world_load();
    squad_tables_clear();
    convoy_table_clear();
    xml_node* t = xtbl_open_text(
        "<root><Table>"
        "<Squads><Name>column</Name><team_name>VIZ</team_name><member_count>1</member_count></Squads>"
        "</Table></root>");
    ASSERT_NE(t, nullptr) << thread_scratch_text();
    squad_definitions_load_from(t);
    xtbl_close(t);
    ASSERT_TRUE(convoy_scenes::convoy_definition_load("column"));
    // The road along x, its patrol of two navpoints beside it, the convoy on it.
    const vector3 road = origin_ + vector3{0.0f, 0.0f, -30.0f};
    convoy_ = convoy_scenes::convoy_scene_create(w_, zone_, road);
    ASSERT_NE(convoy_, nullptr);
    own_ = squad_at(soldier_->position);
    other_ = squad_at(road);
    ASSERT_TRUE(own_ && other_);
    convoy_->members[0].squad = own_->handle;
    convoy_->members[1].squad = other_->handle;
    orders_info o;
    o.kind = ORDERS_KIND_CONVOY;
    o.team = 0;
    o.target = convoy_->handle;
    o.position = road;
    own_->orders = orders_ = orders_create(o);
    ASSERT_NE(orders_, -1) << thread_scratch_text();
    squad_add_member(own_, soldier_->handle);
    soldier_->ai_info->squad = own_->handle;
    ASSERT_EQ(ai_get_squad_convoy(soldier_->ai_info), convoy_);
    car_ = car();
    own_car_ = car();
    ASSERT_TRUE(car_ && own_car_);
    other_->vehicle = car_->handle;
    own_->vehicle = own_car_->handle;
    ASSERT_TRUE(muzzle(&muzzle_, &barrel_));
  }
  void TearDown() override {
    soldier_->ai_info->squad = OBJECT_HANDLE_NONE;
    if (orders_ != -1) orders_free_by_id(orders_);
    mounted_fire_test::TearDown();
    convoy_table_clear();
    squad_tables_clear();
    nav_hooks_reset();
  }
  object_squad* squad_at(const vector3& at) {
    prop_block block;
    convoy_scenes::at_point(&block, at);
    const int32_t index = squad_definition_index_of("column");
    prop_block_set_value(&block, pk_squad_def_index.hash, &index, 4);
    object_squad* s =
        squad_from_object(object_create(w_, object_type_id("object_squad"), &block, zone_, OBJECT_HANDLE_NONE));
    prop_block_free(&block);
    EXPECT_NE(s, nullptr) << thread_scratch_text();
    return s;
  }
  // A bare car 4 m long along x and 2 m wide, far away until placed.
  vehicle* car() {
    prop_block block;
    convoy_scenes::at_point(&block, origin_ + vector3{0.0f, 0.0f, -200.0f});
    vehicle* v = vehicle_from_object(
        object_create(w_, bare_vehicle_testing::bare_car_class(), &block, zone_, OBJECT_HANDLE_NONE));
    prop_block_free(&block);
    EXPECT_NE(v, nullptr) << thread_scratch_text();
    if (v) place(v, v->position);
    return v;
  }
  static void place(vehicle* v, const vector3& at) {
    v->position = at;
    v->world_box.min = at - vector3{2.0f, 1.0f, 1.0f};
    v->world_box.max = at + vector3{2.0f, 1.0f, 1.0f};
  }
  // The point `along` metres down the gun's line and `aside` metres across it.
  vector3 on_line(float along, float aside) const {
    vector3 across = vector3_cross(vector3{0.0f, 1.0f, 0.0f}, barrel_.forward);
    vector3_normalize_safe(across);
    return muzzle_ + barrel_.forward * along + across * aside;
  }

  object_convoy* convoy_ = nullptr;
  object_squad* own_ = nullptr;
  object_squad* other_ = nullptr;
  vehicle* car_ = nullptr;
  vehicle* own_car_ = nullptr;
  int32_t orders_ = -1;
  vector3 muzzle_;
  matrix33 barrel_;
};

// The car's radius is its half diagonal (2.24 m) times 1.21, 2.71 m, plus the blast's 2 m: the
// gunner holds fire while the car's centre lies within 4.71 m of the shot toward the target.
TEST_F(convoy_fire_test, a_convoy_gunner_holds_fire_past_another_members_car_and_at_an_unseen_target) {
  blast(false);
  target_->position = on_line(20.0f, 0.0f) - vector3{0.0f, 1.0f, 0.0f};
  ASSERT_TRUE(ai_can_see_object(aw(soldier_), target_));
  struct row {
    float along, aside;
    bool fires;
    const char* what;
  };
  const row rows[] = {
      {10.0f, 0.0f, false, "the other member's car across the shot"},
      {10.0f, 4.5f, false, "4.5 m aside: within its blast-widened radius"},
      {10.0f, 5.0f, true, "5 m aside: clear"},
      {25.0f, 0.0f, true, "beyond the target: the shot ends short of it"},
      {-200.0f, 0.0f, true, "far behind the gun"},
  };
  for (const row& r : rows) {
    place(car_, on_line(r.along, r.aside));
    fresh();
    EXPECT_EQ(combat_convoy_vehicle_in_line_of_fire(soldier_, t_, convoy_, target_), !r.fires) << r.what;
    EXPECT_EQ(combat_try_fire_mounted_weapon(soldier_, t_, target_, false), r.fires) << r.what;
    EXPECT_EQ(combat().fire_request != 0, r.fires) << r.what;
  }
  // The gunner's own squad's car in the shot does not hold it.
  place(car_, on_line(-200.0f, 0.0f));
  place(own_car_, on_line(10.0f, 0.0f));
  fresh();
  EXPECT_TRUE(combat_try_fire_mounted_weapon(soldier_, t_, target_, false)) << "the gunner's own car";
  // A target behind the gunner, out of his sight: a convoy gunner holds fire.
  target_->position = on_line(-15.0f, 0.0f) - vector3{0.0f, 1.0f, 0.0f};
  ASSERT_FALSE(ai_can_see_object(aw(soldier_), target_));
  fresh();
  EXPECT_FALSE(combat_try_fire_mounted_weapon(soldier_, t_, target_, false)) << "unseen";
  EXPECT_EQ(combat().fire_request, 0);
  // Out of the convoy, the same unseen target is fired at.
  soldier_->ai_info->squad = OBJECT_HANDLE_NONE;
  fresh();
  EXPECT_TRUE(combat_try_fire_mounted_weapon(soldier_, t_, target_, false)) << "no convoy";
}

}  // namespace
}  // namespace mounted_fire_cases
