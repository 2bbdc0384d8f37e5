// Tank attacks on buildings: squads of the "Tanks" group spawned against a list of buildings, the
// list of five orders checked every frame with its minimap markers, the squad beyond the list,
// where a squad appears without a spawn point in range, and the claims of the squads' leaders.
#include "ai/campaign/tank_attacks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/campaign/campaign_services.h"
#include "ai/campaign/orders_upkeep.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/squad_scene.h"
#include "tests/world/level_objects/squad_world_fixture.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/spawn_region.h"
#include "world/level_objects/squad.h"
#include "world/object_hierarchy.h"
#include "world/prop_keys.h"

namespace {

// make_tank is installed as a plain hook without access to the fixture, so SetUp leaves the world
// and zone here for it.
world* g_world = nullptr;
world_zone* g_zone = nullptr;

// Every tank the squads get is a probe typed as a vehicle.
object_handle make_tank(const char*, const vector3& at, const matrix33&) {
  prop_block block;
  prop_block_place(&block, at);
  object* o = object_create(g_world, class_id("test_probe"), &block, g_zone, OBJECT_HANDLE_NONE);
  if (!o) return OBJECT_HANDLE_NONE;
  // The type is changed only after creation, so the world still has the object filed as a probe.
  // TearDown has to change it back before the world goes.
  o->type = OBJECT_TYPE_VEHICLE;
  return o->handle;
}

class tank_attacks_test : public squad_world {
 protected:
  void SetUp() override {
    squad_world::SetUp();
    g_world = w_;
    g_zone = zone_;
    xml_node* t = xtbl_open_text(
        "<root><Table><Squads><Name>tank_crew</Name><team_name>VIZ</team_name><member_count>1</member_count>"
        "</Squads><Vehicle_Spawn_Group><Name>Tanks</Name><Vehicle>demo_tank</Vehicle></Vehicle_Spawn_Group>"
        "</Table></root>");
    ASSERT_NE(t, nullptr);
    squad_definitions_load_from(t);
    spawn_vehicle_groups_load_from(t);
    xtbl_close(t);
    // Installed after g_world and g_zone are set, as the hook uses both to create the tank.
    level_area_hooks_get().vehicle_create = make_tank;
    tank_orders_reset();
    campaign_notices_clear();
    // Targets and corners may be drawn at random; a fixed seed keeps the runs alike.
    random_seed(7);
  }
  void TearDown() override {
    for (int i = 0; i < building_count_; ++i) {
      // Buildings were also created as probes and retyped, so they get their old type and subtype
      // back before the world is torn down.
      buildings_[i]->type = PROBE_TYPE;
      buildings_[i]->subtype = 0xff;
    }
    // The world's type lists hold the tanks as probes.
    squads_each([](object_squad* s) {
      // The handle may no longer resolve, for a squad without a tank or one whose tank is gone.
      if (object* v = object_from_handle(s->vehicle)) v->type = PROBE_TYPE;
    });
    tank_orders_reset();
    level_area_hooks_reset();
    squad_world::TearDown();
  }

  // A building that tanks may take down, 10 m on each side, at an offset from the centre.
  probe_object* building(vector3 offset) {
    probe_object* b = probe(centre_ + offset, zone_);
    b->type = OBJECT_TYPE_MOVER;
    b->subtype = OBJECT_SUBTYPE_BUILDING_MOVER;
    b->box_set = true;
    b->box_min = vector3{-5, 0, -5};
    b->box_max = vector3{5, 10, 5};
    b->mass = 5000.0f;
    // The world box is filled in by hand to match the local one: a building at offset 20 on x
    // spans 15 to 25 from the centre.
    b->world_box = bbox{b->position + b->box_min, b->position + b->box_max};
    // A test may make at most eight buildings, the size of the array.
    buildings_[building_count_++] = b;
    return b;
  }
  object_spawn_region* region(vector3 offset) {
    prop_block block;
    place(&block, centre_ + offset);
    return spawn_region_from_object(make("object_spawn_region", &block));
  }
  // The squad that carries the listed orders.
  static object_squad* listed_squad(int index) { return orders_squad(orders_from_id(tank_orders_at(index))); }
  int markers() {
    object_handle out[TANK_ORDERS_MAX];
    return tank_markers(out, TANK_ORDERS_MAX);
  }

  probe_object* buildings_[8] = {};
  int building_count_ = 0;
};

TEST_F(tank_attacks_test, three_squads_against_two_buildings_each_aim_at_one_of_them) {
  probe_object* a = building({20, 0, 0});
  probe_object* b = building({-20, 0, 0});
  object* both[] = {a, b};
  EXPECT_EQ(tank_attack_buildings(3, both, 2), 3);
  ASSERT_EQ(tank_orders_count(), 3);
  for (int i = 0; i < 3; ++i) {
    const orders* o = orders_from_id(tank_orders_at(i));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->kind, ORDERS_KIND_TANK);
    EXPECT_EQ(o->team, 1);
    EXPECT_EQ(o->flags & 0x3, 0);
    // Either building will do, as the choice between them is not fixed; what counts is that the
    // target comes from the list.
    EXPECT_TRUE(o->target == a->handle || o->target == b->handle);
    ASSERT_EQ(o->target_count, 2) << "the orders carry the whole list";
    EXPECT_EQ(o->target_list[0], a->handle);
    EXPECT_EQ(o->target_list[1], b->handle);
    object_squad* s = listed_squad(i);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(object_from_handle(s->vehicle), nullptr) << "a tank of the group";
  }
  // The script's list ends at its first empty entry.
  object* cut[] = {a, nullptr, b};
  // The empty second entry hides b, so both new squads get a list of one and must aim at a. With 3
  // + 2 = 5 the order list is now full.
  EXPECT_EQ(tank_attack_buildings(2, cut, 3), 2);
  ASSERT_EQ(tank_orders_count(), TANK_ORDERS_MAX);
  for (int i = 3; i < TANK_ORDERS_MAX; ++i) {
    const orders* o = orders_from_id(tank_orders_at(i));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->target, a->handle);
    EXPECT_EQ(o->target_count, 1);
  }
  // The return value counts spawned squads, not listed ones: the sixth appears and returns 1 while
  // the list stays at five.
  EXPECT_EQ(tank_attack_buildings(1, both, 2), 1);
  EXPECT_EQ(tank_orders_count(), TANK_ORDERS_MAX) << "a sixth squad is not listed";
  EXPECT_EQ(tank_attack_counts_get().unlisted, 1);
  EXPECT_EQ(tank_attack_buildings(0, both, 2), 0);
  // An empty first entry leaves no targets, so nothing spawns even though two squads were asked
  // for and a follows it.
  object* none[] = {nullptr, a};
  EXPECT_EQ(tank_attack_buildings(2, none, 2), 0);
}

TEST_F(tank_attacks_test, orders_without_a_qualifying_building_go_on_the_next_frame_with_their_marker) {
  probe_object* a = building({20, 0, 0});
  probe_object* b = building({-20, 0, 0});
  object* only_a[] = {a};
  object* both[] = {a, b};
  ASSERT_TRUE(tank_attack_spawn(only_a, 1));
  ASSERT_TRUE(tank_attack_spawn(both, 2));
  // The ids are kept because the list closes up when orders are removed, so an index does not stay
  // with its orders.
  const int32_t on_a = tank_orders_at(0), on_both = tank_orders_at(1);
  tank_orders_update();
  EXPECT_EQ(markers(), 2);
  const int drawn = campaign_notices_get().minimap_markers;
  EXPECT_EQ(drawn, 2);
  a->dead = true;
  tank_orders_update();
  EXPECT_EQ(orders_from_id(on_a), nullptr) << "no building of its list is left";
  ASSERT_NE(orders_from_id(on_both), nullptr) << "one of its buildings stands";
  EXPECT_EQ(tank_orders_count(), 1);
  // The surviving orders have moved from index 1 to index 0.
  EXPECT_EQ(tank_orders_at(0), on_both);
  EXPECT_EQ(markers(), 1);
  // The notice count is a running total: two markers from the first update plus one from this one.
  EXPECT_EQ(campaign_notices_get().minimap_markers, drawn + 1);
  // The object still exists, but no longer counts as a vehicle, which is enough to drop its
  // marker. The orders remain, so the type can be put back for the next step.
  object_from_handle(orders_squad(orders_from_id(on_both))->vehicle)->type = PROBE_TYPE;
  tank_orders_update();
  EXPECT_EQ(markers(), 0) << "no marker for a squad without a vehicle";
  object_from_handle(orders_squad(orders_from_id(on_both))->vehicle)->type = OBJECT_TYPE_VEHICLE;
  b->dead = true;
  tank_orders_update();
  EXPECT_EQ(orders_from_id(on_both), nullptr);
  EXPECT_FALSE(tank_orders_pending());
  EXPECT_EQ(markers(), 0);
  EXPECT_EQ(tank_attack_counts_get().freed, 2);
}

// The sixth squad's orders are not listed: its buildings' fall does not free them while its squad
// lives, and the pool's collector frees them once nothing refers to them.
TEST_F(tank_attacks_test, a_sixth_squad_keeps_its_orders_while_it_lives) {
  probe_object* a = building({20, 0, 0});
  object* list[] = {a};
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(tank_attack_spawn(list, 1));
  ASSERT_EQ(tank_orders_count(), TANK_ORDERS_MAX);
  object_squad* sixth = nullptr;
  squads_each([&](object_squad* s) {
    bool listed = false;
    // The sixth squad is recognised by elimination: its orders match none of the five listed ids.
    for (int i = 0; i < TANK_ORDERS_MAX; ++i) listed = listed || s->orders == tank_orders_at(i);
    if (!listed) sixth = s;
  });
  ASSERT_NE(sixth, nullptr);
  const int32_t id = sixth->orders;
  a->dead = true;
  tank_orders_update();
  // The five listed orders shared the fallen building, so a single update empties the list.
  EXPECT_EQ(tank_orders_count(), 0);
  EXPECT_NE(orders_from_id(id), nullptr) << "not checked by the tank list";
  orders_collect_unused();
  EXPECT_NE(orders_from_id(id), nullptr) << "its squad still refers to them";
  object* v = object_from_handle(sixth->vehicle);
  // Restores the type under which the world filed the tank, before the tank is destroyed along
  // with its squad.
  if (v) v->type = PROBE_TYPE;
  squad_destroy_with_vehicle(sixth);
  // The squad has to be really gone before the collector runs, since its reference is what kept
  // the orders alive.
  world_run_pending(w_, 1);
  orders_collect_unused();
  EXPECT_EQ(orders_from_id(id), nullptr) << "collected once unreferenced";
}

TEST_F(tank_attacks_test, without_a_spawn_point_in_range_the_squad_stands_at_a_corner_of_the_grown_box) {
  probe_object* a = building({0, 0, 0});
  probe_object* b = building({30, 0, 10});
  player_->position = centre_ + vector3{0, 0, 100};
  region({100, 0, 0});  // too near the building
  region({0, 0, 200});  // in range of the building but 100 m from the player
  object* list[] = {a, b};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(tank_attack_spawn(list, 2)) << thread_scratch_text();
    const object_squad* s = listed_squad(i);
    ASSERT_NE(s, nullptr);
    // The two boxes together span x from -5 to 35 and z from -5 to 15. Grown by 100 m sideways
    // that gives -105 to 135 and -105 to 115; the height stays 0 to 10.
    const vector3 lo = centre_ + vector3{-105, 0, -105}, hi = centre_ + vector3{135, 10, 115};
    const vector3 p = s->position;
    // x and z are each checked against both sides, so any of the four corners passes but a point
    // along an edge does not.
    EXPECT_TRUE(std::fabs(p.x - lo.x) < 0.01f || std::fabs(p.x - hi.x) < 0.01f) << p.x;
    EXPECT_TRUE(std::fabs(p.z - lo.z) < 0.01f || std::fabs(p.z - hi.z) < 0.01f) << p.z;
  }
}

TEST_F(tank_attacks_test, a_spawn_region_in_range_of_the_building_and_away_from_the_player_is_used) {
  probe_object* a = building({0, 0, 0});
  player_->position = centre_ + vector3{0, 0, -200};
  object_spawn_region* r = region({0, 0, 200});
  // A decoy farther out: had it been chosen, the squad's z would not match the first region's. The
  // region at 200 m is 400 m from the player.
  region({0, 0, 351});
  object* list[] = {a};
  ASSERT_TRUE(tank_attack_spawn(list, 1));
  EXPECT_EQ(listed_squad(0)->position.z, r->position.z);
}

TEST_F(tank_attacks_test, without_the_group_nothing_spawns_and_a_world_load_frees_the_listed_orders) {
  probe_object* a = building({20, 0, 0});
  object* list[] = {a};
  ASSERT_TRUE(tank_attack_spawn(list, 1));
  // Taken before the reset, after which the list no longer gives the id.
  const int32_t id = tank_orders_at(0);
  tank_orders_reset();
  EXPECT_EQ(orders_from_id(id), nullptr);
  EXPECT_EQ(tank_orders_count(), 0);
  EXPECT_EQ(tank_orders_at(0), -1);
  // This removes the "Tanks" group along with the squad definitions, so the same call that worked
  // above now has nothing to spawn.
  squad_tables_clear();
  EXPECT_FALSE(tank_attack_spawn(list, 1));
  EXPECT_FALSE(tank_attack_spawn(list, 0));
}

}  // namespace

namespace {

// Tank squads led by characters with AI records: a building is claimed by the other listed squads
// whose leader aims at it.
class tank_claims_test : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    ASSERT_TRUE(world_classes_register()) << thread_scratch_text();
    squad_tables_clear();
    orders_world_reset();
    tank_orders_reset();
    // Installs squad hooks for the scene; TearDown undoes them with squad_object_hooks_reset.
    goal_scenes::squad_scene_members_install();
    xml_node* t = xtbl_open_text(
        "<root><Table><Squads><Name>tank_crew</Name><team_name>VIZ</team_name><member_count>1</member_count>"
        "</Squads><Vehicle_Spawn_Group><Name>Tanks</Name><Vehicle>no_such_tank</Vehicle></Vehicle_Spawn_Group>"
        "</Table></root>");
    ASSERT_NE(t, nullptr);
    squad_definitions_load_from(t);
    spawn_vehicle_groups_load_from(t);
    xtbl_close(t);
  }
  void TearDown() override {
    tank_orders_reset();
    squad_object_hooks_reset();
    squad_tables_clear();
    orders_world_reset();
    awareness_test::TearDown();
  }
  // A listed tank squad against the targets, led by a new character.
  npc* led_squad(object* const* targets, int count) {
    if (!tank_attack_spawn(targets, count)) return nullptr;
    // New orders go at the end of the list, so the last entry is the squad just spawned. This
    // holds only while the list has room.
    object_squad* s = orders_squad(orders_from_id(tank_orders_at(tank_orders_count() - 1)));
    // Leaders are spaced by the list's length: the first stands at z = 5, the second at z = 10.
    npc* leader = thinker(vector3{0, 0, 5.0f * static_cast<float>(tank_orders_count())});
    if (!s || !leader || !squad_add_member(s, leader->handle)) return nullptr;
    // Set explicitly, because the claim check goes by the squad's leader and what that leader
    // looks at.
    s->leader = leader->handle;
    return leader;
  }
};

TEST_F(tank_claims_test, a_building_is_claimed_by_the_other_listed_squads_whose_leader_aims_at_it) {
  // Characters stand in for buildings here; the claims are asked for by handle, so the aim is all
  // that has to match.
  npc* x = make_npc({40, 0, 0});
  npc* y = make_npc({-40, 0, 0});
  ASSERT_TRUE(x && y);
  object* targets[] = {x, y};
  npc* first = led_squad(targets, 2);
  npc* second = led_squad(targets, 2);
  ASSERT_TRUE(first && second) << thread_scratch_text();
  // The squads were listed in the order they were made, so index 0 holds the first leader's orders
  // and index 1 the second's.
  const orders* mine = orders_from_id(tank_orders_at(0));
  const orders* theirs = orders_from_id(tank_orders_at(1));
  aw(first)->look.target_handle = x->handle;
  EXPECT_FALSE(tank_building_claimed(x->handle, mine)) << "its own leader's aim is no claim";
  EXPECT_TRUE(tank_building_claimed(x->handle, theirs));
  EXPECT_FALSE(tank_building_claimed(y->handle, theirs));
  aw(second)->look.target_handle = y->handle;
  EXPECT_TRUE(tank_building_claimed(y->handle, mine));
  EXPECT_TRUE(tank_building_claimed(x->handle, nullptr)) << "without orders of its own every listed squad counts";
  // The first leader still aims at x; only his death takes the claim away.
  first->hit_points = -1.0f;
  EXPECT_FALSE(tank_building_claimed(x->handle, theirs)) << "a dead leader claims nothing";
}

}  // namespace
