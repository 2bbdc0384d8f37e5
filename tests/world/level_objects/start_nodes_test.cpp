// Mission start nodes held and released with their missions (their action nodes and squad spawn
// nodes with them), the last node of a mission, raid
// chains and their refusal without a raid, and the player start's flags through a save.
#include <gtest/gtest.h>

#include "app/mission_flow.h"
#include "base/xtbl.h"
#include "services/script_services.h"
#include "tests/world/level_objects/activity_fixture.h"
#include "tests/world/node_types_fixture.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/population.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad_definitions.h"
#include "world/level_objects/start_nodes.h"

namespace {

// Reads start nodes from property blocks and follows how they react to missions and raids. The
// state they share is global: mission_flow names the running mission, the missions carry flags and
// a start node, and mission_start_nodes_frame is the pass that brings the nodes in line with both.
// Tests change that state directly, run the pass and look at the nodes' children and at the map
// icons the activity hooks counted. SetUp clears the pass's switch so that nothing carries over
// from the test before.
class start_nodes_test : public activity_world {
 protected:
  void SetUp() override {
    activity_world::SetUp();
    // The mission runtime as the game answers it today: a mission runs while the flow names one.
    script_services_get().mission_running = [] { return mission_flow.running_mission >= 0; };
    mission_start_nodes_clear_switch();
    squad_tables_clear();
    xml_node* t = xtbl_open_text(
        "<root><Table><Squads><Name>guards</Name><team_name>Vururedo</team_name><member_count>2</member_count>"
        "</Squads></Table></root>");
    ASSERT_NE(t, nullptr);
    squad_definitions_load_from(t);
    xtbl_close(t);
  }
  void TearDown() override {
    activity_world::TearDown();
    script_services_reset();
    squad_tables_clear();
  }
  // The parent handle is what ties the spawn node to a start node, which then holds and releases
  // it.
  object_squad_spawn_node* squad_spawn(const vector3& p, object_handle parent) {
    prop_block block;
    at(&block, p);
    text(&block, pk_squad_def, "guards");
    return squad_spawn_node_from_object(make("object_squad_spawn_node", &block, parent));
  }
  object_mission_start_node* mission_node(const char* mission, const vector3& p) {
    prop_block block;
    at(&block, p);
    text(&block, pk_mission_info, mission);
    return mission_start_node_from_object(make("object_mission_start_node", &block));
  }
  object_raid_node* raid(const vector3& p, object_handle parent = OBJECT_HANDLE_NONE, const char* type = "hill") {
    prop_block block;
    at(&block, p);
    // A null type leaves the property out altogether, which lets a test tell a block without a
    // type from one with an unknown type.
    if (type) text(&block, pk_raid_type, type);
    return raid_node_from_object(make("object_raid_node", &block, parent));
  }
};

TEST_F(start_nodes_test, a_node_holds_its_action_node_while_a_mission_runs_and_after_its_mission_is_done) {
  object_mission_start_node* node = mission_node("m1", {0, 0, 0});
  ASSERT_NE(node, nullptr) << thread_scratch_text();
  action_node* held = action_node_from_object(create("object_action_node", {1, 0, 0}, zone_, nullptr, node->handle));
  ASSERT_NE(held, nullptr) << thread_scratch_text();
  object_squad_spawn_node* squads = squad_spawn({2, 0, 0}, node->handle);
  ASSERT_NE(squads, nullptr) << thread_scratch_text();
  // Disabled by hand first, so that the pass below has something to undo and its release can be
  // seen.
  spawn_node_set_disabled(squads, true);
  // Held by reference, so each later check reads the current counts.
  const activity_hooks_record& r = activity_hooks_record_get();
  EXPECT_EQ(r.map_icons_added, 1);  // shown as it was read
  mission_start_nodes_frame();
  EXPECT_EQ(held->disabled & 0x200u, 0u);
  EXPECT_EQ(squads->flags & SPAWN_NODE_DISABLED, 0u) << "released with the node";

  // 0 is the index of "m1", the node's own mission.
  mission_flow.running_mission = 0;  // the mission starts: the node hides and holds
  mission_start_nodes_frame();
  EXPECT_EQ(r.map_icons_removed, 1);
  EXPECT_EQ(held->disabled & 0x200u, 0x200u);
  EXPECT_EQ(squads->flags & SPAWN_NODE_DISABLED, SPAWN_NODE_DISABLED);
  // With nothing changed since, a second pass must not hide the node again, so the count of
  // removed icons stays at 1.
  mission_start_nodes_frame();  // once until the other pass has run
  EXPECT_EQ(r.map_icons_removed, 1);

  // The flag is set before the mission stops running, so the next pass finds it already done. The
  // node is then not shown again, which is why the count of added icons stays at 1 and its
  // children remain held.
  mission_at(0)->flags |= MISSION_FLAG_DONE;  // it ends completed
  mission_flow.running_mission = -1;
  mission_start_nodes_frame();
  EXPECT_FALSE(mission_start_node_is_available(node));
  EXPECT_EQ(r.map_icons_added, 1);
  EXPECT_EQ(held->disabled & 0x200u, 0x200u);
  EXPECT_EQ(squads->flags & SPAWN_NODE_DISABLED, SPAWN_NODE_DISABLED) << "still held once its mission is done";
}

TEST_F(start_nodes_test, the_mission_keeps_the_node_read_last_and_a_node_needs_a_known_mission) {
  object_mission_start_node* first = mission_node("m1", {0, 0, 0});
  // The name differs only in case and still finds the same mission, so this node replaces the
  // first as its start node.
  object_mission_start_node* second = mission_node("M1", {5, 0, 0});
  ASSERT_TRUE(first && second);
  EXPECT_EQ(mission_from_name("m1")->start_node, second->handle);
  EXPECT_EQ(mission_node("nowhere", {9, 0, 0}), nullptr);
  // A block without a mission is refused just like one that names an unknown mission.
  prop_block bare;
  at(&bare, {9, 0, 0});
  EXPECT_EQ(make("object_mission_start_node", &bare), nullptr);
}

TEST_F(start_nodes_test, completing_a_raid_node_in_the_middle_marks_the_whole_chain) {
  object_raid_node* top = raid({0, 0, 0});
  ASSERT_NE(top, nullptr) << thread_scratch_text();
  object_raid_node* middle = raid({1, 0, 0}, top->handle);
  object_raid_node* bottom = raid({2, 0, 0}, middle->handle);
  ASSERT_TRUE(middle && bottom);
  EXPECT_TRUE(raid_node_is_available(middle));
  EXPECT_TRUE(raid_node_is_defensive(middle));
  // Started from the middle, the marking has to go up to the parent and down to the child; a walk
  // in one direction would leave one of the three open.
  raid_node_set_completed(middle);
  for (object_raid_node* r : {top, middle, bottom}) {
    EXPECT_EQ(r->completed, START_NODE_COMPLETED);
    // A completed node asks to have its properties saved, so that the completion can be kept.
    EXPECT_EQ(r->get_save_kind(), SAVE_KIND_PROPERTIES);
  }
  EXPECT_FALSE(raid_node_is_available(top));
  EXPECT_EQ(raid({3, 0, 0}, OBJECT_HANDLE_NONE, nullptr), nullptr);
  EXPECT_EQ(raid({3, 0, 0}, OBJECT_HANDLE_NONE, "unknown"), nullptr);
}

TEST_F(start_nodes_test, a_player_start_keeps_its_flags_team_and_checkpoint_mission_through_its_block) {
  prop_block block;
  at(&block, {0, 0, 0});
  flag(&block, pk_initial_spawn);
  flag(&block, pk_checkpoint_respawn);
  text(&block, pk_mission_info, "m1");
  player_start* s = player_start_from_object(make("player_start", &block));
  ASSERT_NE(s, nullptr) << thread_scratch_text();
  EXPECT_TRUE(s->initial_spawn && s->checkpoint_respawn);
  // This flag was left out of the block and so reads as false, just as the team left out below
  // reads as -1.
  EXPECT_FALSE(s->respawn);
  EXPECT_EQ(s->mission_index, 0);
  EXPECT_EQ(s->mp_team, -1);
  EXPECT_EQ(s->loaded, 1);
  prop_block saved;
  // A second player start is read from the block written here, so a property that is lost on
  // writing or on reading shows up as a difference between the two.
  ASSERT_TRUE(s->serialize_prop_block(&saved, false));
  player_start* again = player_start_from_object(make("player_start", &saved));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->initial_spawn && again->checkpoint_respawn);
  EXPECT_EQ(again->mission_index, 0);
  vector3 lo, hi;
  again->get_world_bbox(&lo, &hi);
  // The box is 1 m wide along x, taken from the restored object.
  EXPECT_EQ(hi.x - lo.x, 1.0f);
}

}  // namespace
