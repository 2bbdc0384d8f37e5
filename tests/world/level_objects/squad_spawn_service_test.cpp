// The squad spawn service: what the request hands the new squad through its property block (the
// vehicle group by its index, the spawn words, the owner), the orders it makes, the squad it
// returns again, and requests undone whole when the orders or the squad cannot be made.
#include "world/level_objects/squad_spawn_service.h"

#include "tests/world/level_objects/squad_world_fixture.h"
#include "world/level_objects/level_area_hooks.h"

namespace {

// Puts whole requests through squad_get_or_spawn in a world that holds the definition "five", two
// vehicle groups and a player at the zone's centre. Each test starts from request(), which can be
// met as it stands, and changes just the fields it is about. The call answers through the request
// as well as by its result: the squad's handle and the orders' id are written back into it, and
// the release functions later work from those two.
class squad_spawn_service_test : public squad_world {
 protected:
  void SetUp() override {
    squad_world::SetUp();
    xml_node* t = xtbl_open_text(
        "<root><Table><Vehicle_Spawn_Group><Name>cars</Name><Vehicle>sedan</Vehicle></Vehicle_Spawn_Group>"
        "<Vehicle_Spawn_Group><Name>trucks</Name><Vehicle>truck</Vehicle></Vehicle_Spawn_Group></Table></root>");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(spawn_vehicle_groups_load_from(t), 2);
    xtbl_close(t);
    // No vehicle object comes out of this hook, so the tests can check which group a squad carries
    // without a car being made for it.
    level_area_hooks_get().vehicle_create = [](const char*, const vector3&, const matrix33&) {
      return OBJECT_HANDLE_NONE;
    };
  }
  void TearDown() override {
    // The hooks are reached through a global getter and would outlive the fixture, so the fake is
    // taken out here.
    level_area_hooks_reset();
    squad_world::TearDown();
  }
  // Both positions are set because a zero vector counts as no position, for the squad and for its
  // orders alike.
  squad_spawn_info request() {
    squad_spawn_info info;
    squad_spawn_info_init(&info);
    info.position = centre_ + vector3{10.0f, 0.0f, 0.0f};
    info.definition = squad_definition_from_name("five");
    info.orders.kind = ORDERS_KIND_DRIVE_BY;
    info.orders.position = centre_;
    return info;
  }
};

TEST_F(squad_spawn_service_test, the_squad_gets_the_requests_fields_through_its_block_and_its_orders) {
  squad_spawn_info info = request();
  info.group = spawn_vehicle_group_find("trucks");
  info.npc_flags[1] = 0x20400;
  info.human_flags[3] = 0x40;
  info.vehicle_flags[0] = 0x8;
  info.vehicle_hp_mult = 2.5f;
  info.squad_flags = SQUAD_PRIORITY_TARGET;
  info.map_icon_type = 4;
  info.parent = player_->handle;
  object_squad* s = squad_get_or_spawn(&info);
  ASSERT_NE(s, nullptr) << thread_scratch_text();
  EXPECT_EQ(info.squad, s->handle);
  EXPECT_EQ(s->vehicle_group, spawn_vehicle_group_find("trucks")) << "the group's index was carried";
  EXPECT_EQ(s->npc_flags[1], 0x20400u);
  EXPECT_EQ(s->human_flags[3], 0x40u);
  EXPECT_EQ(s->vehicle_flags[0], 0x8u);
  EXPECT_EQ(s->vehicle_hp_mult, 2.5f);
  EXPECT_TRUE(s->squad_flags & SQUAD_PRIORITY_TARGET);
  EXPECT_EQ(s->map_icon_type, 4);
  EXPECT_EQ(s->owner, player_->handle);
  const orders* o = orders_from_id(info.orders_id);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(squad_orders_record(s), o);
  EXPECT_EQ(o->team, 1) << "the definition's team";
  // The second call finds info.squad filled in by the first. The orders count of 1 below shows
  // that it made no second set of orders either.
  EXPECT_EQ(squad_get_or_spawn(&info), s) << "a request that holds its squad answers it again";
  EXPECT_EQ(orders_used(), 1);
}

TEST_F(squad_spawn_service_test, a_request_that_cannot_be_met_leaves_nothing_behind) {
  struct bad {
    const char* name;
    void (*spoil)(squad_spawn_info& info);
  } cases[] = {
      {"no definition", [](squad_spawn_info& i) { i.definition = nullptr; }},
      {"no position",
       [](squad_spawn_info& i) {
         i.position = vector3{0.0f, 0.0f, 0.0f};
       }},
      {"orders kind 19", [](squad_spawn_info& i) { i.orders.kind = 19; }},
      {"orders team 4", [](squad_spawn_info& i) { i.orders.team = 4; }},
      {"orders without a position",
       [](squad_spawn_info& i) {
         i.orders.position = vector3{0.0f, 0.0f, 0.0f};
       }},
  };
  // Each case spoils a fresh request, so a refusal has one cause. Nothing is cleaned up between
  // cases, so orders or a squad left by one would also fail the counts of the next.
  for (const bad& c : cases) {
    squad_spawn_info info = request();
    c.spoil(info);
    EXPECT_EQ(squad_get_or_spawn(&info), nullptr) << c.name;
    EXPECT_EQ(info.squad, OBJECT_HANDLE_NONE) << c.name;
    EXPECT_EQ(orders_used(), 0) << c.name;
    object_handle list[4];
    EXPECT_EQ(squads_collect(list, 4), 0) << c.name;
  }
}

TEST_F(squad_spawn_service_test, releasing_a_request_frees_its_orders_and_destroys_its_squad) {
  squad_spawn_info info = request();
  object_squad* s = squad_get_or_spawn(&info);
  ASSERT_NE(s, nullptr);
  // The copy carries the same orders id and squad handle. Releasing through it leaves info
  // untouched, so squad_release below runs with an orders id that has already been freed and must
  // still destroy the squad.
  squad_spawn_info orders_only = info;
  squad_spawn_release_orders(&orders_only);
  EXPECT_EQ(orders_used(), 0);
  EXPECT_FALSE(s->is_being_destroyed()) << "the orders alone";
  squad_release(&info);
  EXPECT_TRUE(s->is_being_destroyed());
  EXPECT_EQ(info.squad, OBJECT_HANDLE_NONE);
}

}  // namespace
