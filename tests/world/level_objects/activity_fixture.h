#pragma once
// A world with the activity stand-ins, the missions and the activity hooks' record, for the
// activity, bomb-tag and start-node tests; objects are made from property blocks in one zone.

#include <gtest/gtest.h>

#include "app/mission_flow.h"
#include "base/xtbl.h"
#include "tests/world/world_fixture.h"
#include "world/level_objects/activity_hooks.h"
#include "world/level_objects/activity_stand_ins.h"
#include "world/object_classes.h"
#include "world/zone_grid.h"

class activity_world : public world_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << thread_scratch_text();
    world_test::SetUp();
    activity_hooks_reset();
    missions_clear();
    mission_flow_reset();
    activity_stand_ins_clear();
    xml_node* t = xtbl_open_text(
        "<root><Table><Activity><Name>raid</Name></Activity><Activity><Name>house_arrest</Name></Activity>"
        "<Activity><Name>area_defense</Name></Activity>"
        "<Raid><Name>hill</Name><Activity>raid</Activity><Kind>0</Kind></Raid>"
        "<Area_Defense><Name>wall</Name><Activity>area_defense</Activity></Area_Defense>"
        "<Delivery><Name>parcel</Name><Activity>raid</Activity></Delivery></Table></root>");
    ASSERT_NE(t, nullptr);
    activity_stand_ins_load_from(t);
    xtbl_close(t);
    ASSERT_EQ(mission_add("m1", MISSION_FLAG_UNLOCKED), 0);
    zone_ = zone("terr_07_07");
    centre_ = zone_center_from_name("terr_07_07");
  }
  void TearDown() override {
    world_test::TearDown();
    activity_hooks_reset();
    activity_stand_ins_clear();
    missions_clear();
    mission_flow_reset();
  }

  // A block at the position from the zone's centre, with the texts, bytes and integers given.
  void at(prop_block* block, const vector3& p) const {
    prop_block_set_transform(block, pk_op, centre_ + p, matrix33());
  }
  static void text(prop_block* block, const prop_key& key, const char* value) {
    prop_block_add_string(value, block, key);
  }
  static void flag(prop_block* block, const prop_key& key, bool on = true) {
    const uint8_t b = on ? 1 : 0;
    prop_block_set_value(block, key.hash, &b, 1);
  }
  static void number(prop_block* block, const prop_key& key, int32_t value) {
    prop_block_set_value(block, key.hash, &value, 4);
  }
  object* make(const char* class_name, prop_block* block, object_handle parent = OBJECT_HANDLE_NONE) {
    return object_create(w_, class_id(class_name), block, zone_, parent);
  }

  world_zone* zone_ = nullptr;
  vector3 centre_;
};
