// Activity nodes: spawns tied to their start node or removed at level start, delivery pairs and
// their times, the demolitions master's building rule, area defense without a record, and house
// arrest completion up and down.
#include <gtest/gtest.h>

#include "base/xtbl.h"
#include "tests/world/level_objects/activity_fixture.h"
#include "world/level_objects/activity_nodes.h"
#include "world/level_objects/activity_tables.h"
#include "world/level_objects/start_nodes.h"

namespace {

class activity_nodes_test : public activity_world {
 protected:
  // Puts the spawn at the zone's centre. The result is null when the activity name is not in the
  // table the fixture loaded, which the first test checks with "nothing".
  object* spawn(const char* activity) {
    prop_block block;
    at(&block, {0, 0, 0});
    text(&block, pk_activity_type, activity);
    return make("object_activity_spawn", &block);
  }
  // Each delivery node gets the same position, so a partner can be told apart only by its pair
  // number and its start flag, not by distance.
  object_delivery_node* delivery(int32_t pair, bool start) {
    prop_block block;
    at(&block, {2, 0, 2});
    text(&block, pk_delivery_type, "parcel");
    number(&block, pk_pair_number, pair);
    flag(&block, pk_start_node, start);
    return delivery_node_from_object(make("object_delivery_node", &block));
  }
};

// The spawn stands at the centre, top 5 away and below 6 away as top's child. The spawn ties
// itself to below although top is nearer, so being the child decides here, not distance.
TEST_F(activity_nodes_test, a_spawn_takes_the_raid_below_its_start_raid_node_and_one_without_a_start_node_goes) {
  object* raid_spawn = spawn("raid");
  object* lonely = spawn("house_arrest");
  ASSERT_TRUE(raid_spawn && lonely) << thread_scratch_text();
  EXPECT_EQ(spawn("nothing"), nullptr);
  prop_block top_block;
  at(&top_block, {5, 0, 0});
  text(&top_block, pk_raid_type, "hill");
  object* top = make("object_raid_node", &top_block);
  prop_block below_block;
  at(&below_block, {6, 0, 0});
  text(&below_block, pk_raid_type, "hill");
  object* below = make("object_raid_node", &below_block, top->handle);
  ASSERT_TRUE(top && below);
  // The handle is copied while the object is alive. After the pending deletes the pointer must not
  // be read, but the handle can still be looked up and then gives null.
  const object_handle lonely_handle = lonely->handle;
  activity_spawns_resolve();
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(object_from_handle(lonely_handle), nullptr);
  object_activity_spawn* s = activity_spawn_from_object(raid_spawn);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->start_node, below->handle);
  EXPECT_EQ(s->start_node_type, RAID_NODE_TYPE);
  EXPECT_EQ(activity_spawn_get_start_node(s), below);
  // No second activity_spawns_resolve follows, so the getter takes this flag into account at the
  // time of the call and does not rely on the resolved node alone.
  mission_story_complete = true;  // after the story the raid starts from the parent
  EXPECT_EQ(activity_spawn_get_start_node(s), top);
  // Completion starts out false even with the parent reported as start node, and marking below
  // completed is enough to turn it true.
  EXPECT_FALSE(activity_spawn_start_node_completed(s));
  raid_node_set_completed(raid_node_from_object(below));
  EXPECT_TRUE(activity_spawn_start_node_completed(s));
}

TEST_F(activity_nodes_test, delivery_ends_find_each_other_and_keep_their_best_and_last_times) {
  object_delivery_node* start = delivery(7, true);
  object_delivery_node* end = delivery(7, false);
  ASSERT_TRUE(start && end) << thread_scratch_text();
  // An end node of another pair gives the partner search a wrong candidate to pass over.
  delivery(8, false);
  EXPECT_EQ(delivery_node_find_partner(start), end);
  EXPECT_EQ(delivery_node_find_partner(end), start);
  // Starting from -1 shows that the call writes 0 to the output even when it returns false for a
  // node without a time.
  int32_t best = -1;
  EXPECT_FALSE(delivery_node_best_time(start, &best));
  EXPECT_EQ(best, 0);
  const struct {
    int32_t time, best, last;
  } steps[] = {{60000, 60000, 60000}, {50000, 50000, 50000}, {70000, 50000, 70000}};
  // The first time becomes the best whatever it is, 50000 replaces 60000, and 70000 leaves the
  // best at 50000 while still becoming the last time.
  for (const auto& step : steps) {
    delivery_node_record_time(start, step.time, 55000);
    EXPECT_TRUE(delivery_node_best_time(start, &best));
    EXPECT_EQ(best, step.best);
    EXPECT_EQ(start->last_time, step.last);
  }
  // Of the three times only 50000 is below the par of 55000. The flag is still set after the
  // slower 70000, so a later miss does not take it back.
  EXPECT_EQ(start->flags & DELIVERY_PAR_BEATEN, DELIVERY_PAR_BEATEN);
  EXPECT_EQ(start->get_save_kind(), SAVE_KIND_PROPERTIES);
  delivery_node_record_time(end, 1000, 55000);  // only a start node keeps times
  EXPECT_FALSE(delivery_node_has_best_time(end));
  prop_block unknown;
  at(&unknown, {0, 0, 0});
  text(&unknown, pk_delivery_type, "missing");
  EXPECT_EQ(make("object_delivery_node", &unknown), nullptr);
}

TEST_F(activity_nodes_test, a_demolitions_master_node_not_hanging_from_a_building_is_not_created) {
  // The record is complete and loaded, so the refusals below come from the missing building and
  // not from an unknown type.
  xml_node* t = xtbl_open_text(
      "<root><Table><Demolitions_Master><Name>dm</Name><Demo_Info_Body_Text>B</Demo_Info_Body_Text><Level>1</Level>"
      "<Radio_Message>r</Radio_Message><Use_Vehicle_Spawn>false</Use_Vehicle_Spawn><Par_Time>1</Par_Time>"
      "<Unlimited_Ammo>false</Unlimited_Ammo><Multiple_Target_Buildings>false</Multiple_Target_Buildings>"
      "<Briefing_Destroy_Message>B</Briefing_Destroy_Message><Corner_HUD_Destroy_Message>C</Corner_HUD_Destroy_Message>"
      "<Info_Title_1>T</Info_Title_1><Success_String>S</Success_String><Failure_String_Ammo>A</Failure_String_Ammo>"
      "<Failure_String_Time>T</Failure_String_Time><Failure_String_Range>R</Failure_String_Range>"
      "<Failure_String_Death>D</Failure_String_Death><Active_Range>3</Active_Range></Demolitions_Master></Table></"
      "root>");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(demolitions_master_table_load_from(t, -1), 1);
  xtbl_close(t);
  prop_block block;
  at(&block, {0, 0, 0});
  text(&block, pk_demolitions_master_type, "dm");
  // Empties the message text first, so that the words searched for below can only come from this
  // creation.
  msg_clear();
  EXPECT_EQ(make("object_demolitions_master_node", &block), nullptr);
  EXPECT_NE(std::string(thread_scratch_text()).find("does not hang from a building"), std::string::npos);
  // Having a parent is not enough: a ladder is a valid object to hang from but no building, so the
  // second node is refused too.
  object* ground = create("ladder", {0, 0, 0}, zone_);
  prop_block child;
  at(&child, {0, 0, 0});
  text(&child, pk_demolitions_master_type, "dm");
  EXPECT_EQ(make("object_demolitions_master_node", &child, ground->handle), nullptr);
  activity_tables_clear();
}

// Unlike a delivery node, which is refused for an unknown type, this node is created with a null
// record and counts as available.
TEST_F(activity_nodes_test, an_area_defense_node_without_a_record_writes_an_empty_name_and_is_still_placed) {
  prop_block block;
  at(&block, {0, 0, 0});
  text(&block, pk_area_defense_type, "nowhere");
  object_area_defense_node* n = area_defense_node_from_object(make("object_area_defense_node", &block));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->record, nullptr);
  EXPECT_TRUE(area_defense_node_is_available(n));
  prop_block saved;
  ASSERT_TRUE(n->serialize_prop_block(&saved, false));
  // The buffer starts as "x" so that an empty result proves the name was written. The saved name
  // comes out empty, not as "nowhere", so the unknown name does not survive a save.
  char name[16] = "x";
  ASSERT_TRUE(prop_block_get_string(pk_area_defense_type, &saved, name, sizeof name));
  EXPECT_STREQ(name, "");
}

}  // namespace
