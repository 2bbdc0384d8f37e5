// The activity framework's script actions run as a script runs them, over the bed with the game's
// wiring: the spawning switch cancels the ambient modal activities but the timed delivery and the
// demolitions master and lets new ones start once it is lifted; the diversions' switch spares the
// continuous attack and the mission vehicle rail; an activity spawn object lifts the block and a
// raid node offers its raid; listed house-arrest nodes are enabled; a released squad reaches the
// activity that takes it; restorable objects are registered (800 at most, shared with the spawn
// object's children of its own type).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activities/activity_manager.h"
#include "activities/activity_table.h"
#include "app/restorable_objects.h"
#include "base/mempool.h"
#include "base/xtbl.h"
#include "game/script_services_wiring.h"
#include "script/activity_services.h"
#include "tests/activities/activity_bed.h"
#include "tests/script/action_runner.h"
#include "world/level_objects/activity_nodes.h"
#include "world/level_objects/activity_tables.h"
#include "world/level_objects/population.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"

namespace activity_testing {
namespace {

// Stands for an object that is not loaded: the cases pass it where an action expects the handle of
// a live one.
constexpr uint32_t UNLOADED = 0x7000abcd;

// At file scope because the recording lambda captures nothing and so cannot reach the fixture.
std::vector<uint32_t> g_raids_offered;

// Runs each action against the game's own answers, except that raid offers are only recorded. The
// services table outlives a test, so SetUp keeps a copy and TearDown writes it back.
class activity_actions : public activity_bed {
 protected:
  void SetUp() override {
    activity_bed::SetUp();
    restorable_objects_clear();
    g_raids_offered.clear();
    // The game's answers to the scripts, and a record of the raids offered.
    saved_services_ = script_activity_services_get();
    ASSERT_TRUE(script_activity_services_wiring_install());
    // Replaced after the wiring is installed, so the recorder is what stays in the slot.
    script_activity_services_get().raid_spawn_activity = [](uint32_t node) { g_raids_offered.push_back(node); };
  }
  void TearDown() override {
    script_activity_services_get() = saved_services_;
    restorable_objects_clear();
    activity_tables_clear();
    squad_tables_clear();
    activity_bed::TearDown();
  }
  void run(const char* action, const std::vector<std::string>& elements) { run_script_action(action, elements, &xml_); }
  static std::string flag_element(bool on) { return on ? "<flag>true</flag>" : "<flag>false</flag>"; }
  // No handles give an empty object_list element, which the restore test uses as a case of its
  // own.
  static std::string list(const std::vector<uint32_t>& handles) {
    std::string text = "<object_list>";
    for (uint32_t h : handles) text += object_element(h);
    return text + "</object_list>";
  }
  // A test activity of the type's family brought to Running.
  activity_base* running(int type) {
    // The free family reaches Running by run() alone, with no frame in between.
    if (!activity_type_is_modal(type)) {
      test_free* a = free_activity(type);
      return a->run() ? a : nullptr;
    }
    // The modal family needs the manager between its steps: one frame after load() makes it ready
    // to start, one after start() brings it to Running. Any refusal on the way answers null, which
    // the callers assert on.
    test_modal* a = modal(type);
    if (!a->load(node(), ACTIVITY_DISTRICT_NONE)) return nullptr;
    frames(1);
    if (!a->start()) return nullptr;
    frames(1);
    return a->s.state == ACTIVITY_STATE_RUNNING ? a : nullptr;
  }
  // Every activity ended and released, the cancels counted from none.
  void settle() {
    // Forty frames of 33 ms give the cancelled activities 1,320 ms of game time to shut down. The
    // totals are cleared last, so these cancels do not count in the case that follows.
    activity_cancel_all();
    frames(40);
    activity_totals_clear();
  }
  object* raid_node(object_handle parent = OBJECT_HANDLE_NONE) {
    prop_block block;
    at(&block, {5, 0, 5});
    text(&block, pk_raid_type, "hill");
    return make("object_raid_node", &block, parent);
  }
  // Loads the one definition, "sq", that the house-arrest record and the squad objects refer to.
  // An ASSERT here ends only this helper, not the test that called it.
  static void load_squads() {
    xml_node* t = xtbl_open_text(
        "<root><Table><Squads><Name>sq</Name><team_name>VIZ</team_name><member_count>2</member_count></Squads>"
        "</Table></root>");
    ASSERT_NE(t, nullptr);
    squad_definitions_load_from(t);
    xtbl_close(t);
  }

  fixed_mempool<1 << 18> xml_{"activity actions xml"};
  script_activity_services saved_services_{};
};

// Each case brings one activity to Running, blocks spawning, checks who was cancelled, then lifts
// the block. The courier is the newcomer: it is in the table throughout but loaded only after the
// lift, so its refusal and its later start both come from the switch.
TEST_F(activity_actions, the_spawning_switch_cancels_ambient_modal_activities_and_its_lifting_lets_new_ones_start) {
  const struct {
    int type;
    bool cancelled;
  } cases[] = {{ACTIVITY_TANKS_A_LOT, true},
               {ACTIVITY_HOUSE_ARREST, true},
               {ACTIVITY_DELIVERY, false},
               {ACTIVITY_DEMOLITIONS_MASTER, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(activity_type_name(c.type));
    settle();
    activity_base* a = running(c.type);
    ASSERT_NE(a, nullptr);
    test_modal* next = modal(ACTIVITY_COURIER);
    run("activity_set_spawn", {flag_element(false)});
    frames(40);
    EXPECT_EQ(activity_totals_get().cancelled[c.type], c.cancelled ? 1 : 0);
    EXPECT_EQ(a->s.state == ACTIVITY_STATE_RUNNING, !c.cancelled);
    // The block bit goes with the cancel: a spared type keeps a mask of 0, so it is not held back
    // either.
    EXPECT_EQ(a->s.block_mask, c.cancelled ? 1u << SCRIPT_ACTIVITY_BLOCK_BIT : 0u);
    // The cancels start the modal cooldowns (a waiting activity's too); the block outlasts them.
    advance(ACTIVITY_COOLDOWN_MAX_MS + FRAME_MS);
    EXPECT_FALSE(next->can_start()) << "a new ambient modal activity is blocked";

    run("activity_set_spawn", {flag_element(true)});
    frames(1);
    EXPECT_EQ(a->s.state == ACTIVITY_STATE_RUNNING, !c.cancelled) << "lifting the block restarts nothing";
    EXPECT_EQ(a->s.block_mask, 0u);
    // Being able to load is not enough, so a frame follows: the manager itself must take the
    // newcomer to Ready.
    ASSERT_TRUE(next->load(node(), ACTIVITY_DISTRICT_NONE));
    frames(1);
    EXPECT_EQ(next->s.state, ACTIVITY_STATE_READY);
  }
  // The loop settles only at the start of a case, so the last case's activities are ended here.
  settle();
}

// The same pattern for the free family, with a car bomb as the newcomer. It is started by calling
// run() directly, so a refusal shows at once in the answer.
TEST_F(activity_actions, the_diversions_switch_spares_the_continuous_attack_and_the_mission_vehicle_rail) {
  const struct {
    int type;
    bool cancelled;
  } cases[] = {{ACTIVITY_KILLING_SPREE, true},
               {ACTIVITY_MAYHEM, true},
               {ACTIVITY_CONT_ATTACK, false},
               {ACTIVITY_MISSION_VRAIL, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(activity_type_name(c.type));
    settle();
    activity_base* a = running(c.type);
    ASSERT_NE(a, nullptr);
    test_free* next = free_activity(ACTIVITY_CAR_BOMB);
    // The flag has the opposite sense to activity_set_spawn's: true blocks here, while false
    // blocks there.
    run("activity_disable_diversions", {flag_element(true)});
    frames(40);
    EXPECT_EQ(activity_totals_get().cancelled[c.type], c.cancelled ? 1 : 0);
    EXPECT_EQ(a->s.state == ACTIVITY_STATE_RUNNING, !c.cancelled);
    EXPECT_FALSE(next->run()) << "a new diversion is blocked";
    run("activity_disable_diversions", {flag_element(false)});
    // No frame runs between the action and these checks, so the lift has to take effect within the
    // action.
    EXPECT_EQ(a->s.block_mask, 0u);
    EXPECT_TRUE(next->run());
  }
  settle();
}

// An object that exists lifts the block whatever its kind here, but only the raid node is also
// offered, by its own handle. A handle that resolves to nothing leaves the block in place.
TEST_F(activity_actions, an_activity_spawn_object_lifts_the_block_and_a_raid_node_offers_its_raid) {
  object* delivery = node();
  object* raid = raid_node();
  ASSERT_TRUE(delivery && raid) << thread_scratch_text();
  const struct {
    const char* what;
    uint32_t spawn;
    bool lifted;
    std::vector<uint32_t> offered;
  } cases[] = {{"not loaded", UNLOADED, false, {}},
               {"no object", OBJECT_HANDLE_NONE, false, {}},
               {"a delivery node", delivery->handle, true, {}},
               {"a raid node", raid->handle, true, {raid->handle}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_modal* next = modal(ACTIVITY_TANKS_A_LOT);
    g_raids_offered.clear();
    // Blocked again in every case, because an earlier case may have lifted it; the assertion below
    // confirms the starting point before the spawn action runs.
    run("activity_set_spawn", {flag_element(false)});
    advance(ACTIVITY_COOLDOWN_MAX_MS + FRAME_MS);  // past the cooldown the block's cancel started
    ASSERT_FALSE(next->can_start());
    run("activity_spawn", {object_element(c.spawn)});
    EXPECT_EQ(next->can_start(), c.lifted);
    EXPECT_EQ(g_raids_offered, c.offered);
  }
}

TEST_F(activity_actions, listed_house_arrest_nodes_are_enabled_and_other_nodes_are_left_alone) {
  // Loaded first because the house-arrest record below names the squad "sq" in its reinforcement
  // list.
  load_squads();
  xml_node* t = xtbl_open_text(
      "<root><Table><house_arrest><Name>home</Name><Level>2</Level><Radio_Message>r</Radio_Message>"
      "<reinforcement_list><reinforcement_data><squad_def>sq</squad_def><spawn_delay>20</spawn_delay>"
      "</reinforcement_data></reinforcement_list></house_arrest></Table></root>");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(house_arrest_table_load_from(t, -1), 1) << thread_scratch_text();
  xtbl_close(t);
  object_house_arrest_node* arrests[3] = {};
  // All three nodes start disabled, so an enabled one can only be the action's doing.
  for (object_house_arrest_node*& h : arrests) {
    prop_block block;
    at(&block, {3, 0, 3});
    text(&block, pk_house_arrest_type, "home");
    flag(&block, pk_disabled, true);
    h = house_arrest_node_from_object(make("object_house_arrest_node", &block));
    ASSERT_NE(h, nullptr) << thread_scratch_text();
  }
  object* raid = raid_node();
  ASSERT_NE(raid, nullptr);
  // The unloaded handle and the raid node sit between two house-arrest nodes: the last one is
  // enabled only if the walk passes both of them.
  run("activity_enable_specific", {list({arrests[0]->handle, UNLOADED, raid->handle, arrests[2]->handle})});
  EXPECT_FALSE(arrests[0]->disabled);
  EXPECT_TRUE(arrests[1]->disabled) << "not listed";
  EXPECT_FALSE(arrests[2]->disabled) << "the walk goes on past a node that is not loaded";
}

// A raid class that takes over a released squad.
class taking : public test_modal {
 public:
  using test_modal::test_modal;
  // Answering true claims the squad; the pointer is kept so the test can tell which squad arrived
  // and how often.
  bool raid_query(object* squad) override {
    taken.push_back(squad);
    return true;
  }
  std::vector<object*> taken;
};

TEST_F(activity_actions, a_released_squad_reaches_the_active_activity_that_takes_it) {
  load_squads();
  prop_block squad_block;
  at(&squad_block, {4, 0, 4});
  const int32_t index = squad_definition_index_of("sq");
  // The squad object takes its definition as an index, 4 bytes wide, while the spawn node below
  // takes it by name.
  prop_block_set_value(&squad_block, pk_squad_def_index.hash, &index, 4);
  object* squad = make("object_squad", &squad_block);
  prop_block node_block;
  at(&node_block, {6, 0, 6});
  text(&node_block, pk_squad_def, "sq");
  object_squad_spawn_node* spawn = squad_spawn_node_from_object(make("object_squad_spawn_node", &node_block));
  ASSERT_TRUE(squad && spawn) << thread_scratch_text();
  // Linked by hand, since the action is given the spawn node's handle but the activity must
  // receive the squad itself.
  spawn->squad = squad->handle;
  taking attack(ACTIVITY_RAID_ATTACK);
  activity_table_replace(ACTIVITY_RAID_ATTACK, &attack);
  // Does by hand what the bed's install() does for its own classes, as this instance lives on the
  // test's stack.
  attack.on_world_unload();
  ASSERT_TRUE(attack.load(node(), ACTIVITY_DISTRICT_NONE));
  frames(1);
  ASSERT_TRUE(attack.is_active());
  // The unloaded handle goes first and must release nothing: the list compared below holds exactly
  // one squad.
  run("release_squad_to_manager", {object_element(UNLOADED)});
  run("release_squad_to_manager", {object_element(spawn->handle)});
  EXPECT_EQ(attack.taken, std::vector<object*>{squad});
  // The table holds the address of a local, so it is taken out before the test returns.
  activity_table_replace(ACTIVITY_RAID_ATTACK, nullptr);
}

// Three raid nodes form a chain, top to child to grandchild, with a delivery node beside the
// child. Restoring under the top must reach the whole chain and skip the delivery node.
TEST_F(activity_actions, restorable_objects_are_registered_under_the_spawn_object_and_its_own_kind_of_children) {
  object* top = raid_node();
  ASSERT_NE(top, nullptr);
  object* child = raid_node(top->handle);
  ASSERT_NE(child, nullptr);
  object* grandchild = raid_node(child->handle);
  prop_block other_block;
  at(&other_block, {1, 0, 1});
  text(&other_block, pk_delivery_type, "parcel");
  number(&other_block, pk_pair_number, 2);
  object* other = make("object_delivery_node", &other_block, top->handle);
  ASSERT_TRUE(grandchild && other) << thread_scratch_text();
  std::vector<uint32_t> many;
  // 900 handles exceed the limit of 800, so the first 800 are kept, 0x100000 to 0x10031f, and the
  // remaining 100 are dropped.
  for (uint32_t i = 0; i < 900; ++i) many.push_back(0x100000 + i);

  run("activity_restore_object", {object_element(top->handle), list(many)});
  const restorable_list l = restorable_objects_find(top->handle);
  ASSERT_EQ(l.count, RESTORABLE_LIST_MAX);
  EXPECT_EQ(std::vector<uint32_t>(l.handles, l.handles + l.count),
            std::vector<uint32_t>(many.begin(), many.begin() + RESTORABLE_LIST_MAX));
  // Compares the pointers, not the contents: the descendants must share the top's list rather than
  // hold copies.
  for (object* o : {child, grandchild}) EXPECT_EQ(restorable_objects_find(o->handle).handles, l.handles);
  EXPECT_EQ(restorable_objects_find(other->handle).count, 0) << "a child of another kind";
  EXPECT_EQ(restorable_objects_handles_stored(), RESTORABLE_LIST_MAX) << "one stored list";

  // The mission's name is the same action; input it cannot take registers nothing.
  const struct {
    const char* what;
    uint32_t spawn;
    std::vector<uint32_t> handles;
    // Entries expected after the case. Three are there already, for the top, child and grandchild,
    // and only the last case adds a fourth. The order matters, since the empty list uses the same
    // unloaded handle and must come before it is registered.
    int entries;
  } cases[] = {{"no spawn object", OBJECT_HANDLE_NONE, {0x10, 0x11}, 3},
               {"an empty list", UNLOADED, {}, 3},
               {"a spawn object already listed", top->handle, {0x10}, 3},
               {"a spawn object not loaded", UNLOADED, {0x10, 0x11}, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    run("mission_restore_object", {object_element(c.spawn), list(c.handles)});
    EXPECT_EQ(restorable_objects_count(), c.entries);
  }
  // An entry goes by the handle alone, so both objects are found although the spawn object is not
  // loaded.
  EXPECT_EQ(restorable_objects_find(UNLOADED).count, 2);
  // The repeated registration with one handle did not replace or shorten the first list.
  EXPECT_EQ(restorable_objects_find(top->handle).count, RESTORABLE_LIST_MAX);
}

}  // namespace
}  // namespace activity_testing
