/*
 * Prepares the global squad tables, orders and player handle around the road world, and gives
 * suites helpers to build squads and orders from. A fixture derived from it must call this SetUp
 * before adding its own tables, because the tables are cleared there, and this TearDown after its
 * own cleanup.
 */
#pragma once
// A road world with one squad definition of `member_count` members and the player standing at the
// zone's centre; squads are read from blocks at chosen points.

#include "base/xtbl.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"

class squad_world : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    squad_tables_clear();
    orders_world_reset();
    xml_node* t = xtbl_open_text(
        "<root><Table><Squads><Name>five</Name><team_name>VIZ</team_name><member_count>5</member_count></Squads>"
        "</Table></root>");
    ASSERT_NE(t, nullptr);
    squad_definitions_load_from(t);
    xtbl_close(t);
    zone_->state = ZONE_STATE_OBJECTS_CREATED;
    centre_ = (zone_->bounds_min + zone_->bounds_max) * 0.5f;
    centre_.y = 0.0f;
    player_ = probe(centre_, zone_);
    local_player_set_handle(player_->handle);
  }
  void TearDown() override {
    // The player belongs to the world that goes next, so its handle must not stay registered.
    local_player_set_handle(OBJECT_HANDLE_NONE);
    road_world::TearDown();
    squad_tables_clear();
    orders_world_reset();
  }

  // A block that cannot be read fails the test and still returns null.
  object_squad* squad_at(vector3 at) {
    prop_block block;
    place(&block, at);
    const int32_t index = squad_definition_index_of("five");
    prop_block_set_value(&block, pk_squad_def_index.hash, &index, 4);
    object_squad* s = squad_from_object(make("object_squad", &block));
    EXPECT_NE(s, nullptr) << thread_scratch_text();
    return s;
  }

  // Only fills in the description; no orders are made from it, and a zero position is passed on
  // unchanged.
  static orders_info info_of(int kind, vector3 at, object_handle target = OBJECT_HANDLE_NONE, int team = 0) {
    orders_info info;
    info.kind = kind;
    info.team = team;
    info.position = at;
    info.target = target;
    return info;
  }

  vector3 centre_;
  probe_object* player_ = nullptr;
};
