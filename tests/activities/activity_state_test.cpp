// What the framework keeps across world loads and saved games, and what it answers: the world
// events' listeners registered once however often a world loads, the saved masks and pending node
// with the refusal of a damaged record, the cached questions, the names and the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "activities/activity_events.h"
#include "activities/activity_exit_line.h"
#include "activities/activity_manager.h"
#include "activities/activity_table.h"
#include "activities/ui_services.h"
#include "base/cfile.h"
#include "base/xtbl.h"
#include "script/script_events.h"
#include "tests/activities/activity_bed.h"
#include "world/districts.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/script_event_ids.h"

namespace activity_testing {
namespace {

class activity_state : public activity_bed {
 protected:
  // The section as the saved world writes it.
  std::vector<uint8_t> saved() {
    // Far more room than the section needs, which is 132 bytes; the unused rest is cut off below.
    std::vector<uint8_t> buffer(4096);
    cfile* f = cf_open_memory(buffer.data(), buffer.size(), "wb");
    // Expectations are used because a gtest assertion returns without a value and so cannot stand
    // in a function that returns one.
    EXPECT_NE(f, nullptr);
    EXPECT_TRUE(activity_save(f));
    // The position is read before the file is closed. With the buffer cut to it, the size of the
    // result is the size of the section.
    buffer.resize(static_cast<size_t>(cf_tell(f)));
    cf_close(f);
    return buffer;
  }
  // Taken by value because the memory file wants a writable buffer. A file that does not open
  // counts as a refused load and is not closed.
  static bool loaded(std::vector<uint8_t> bytes) {
    cfile* f = cf_open_memory(bytes.data(), bytes.size(), "rb");
    const bool ok = f && activity_load(f);
    if (f) cf_close(f);
    return ok;
  }
};

TEST_F(activity_state, five_world_loads_leave_one_listener_for_each_event_and_one_call_for_each_raise) {
  test_modal* a = modal(ACTIVITY_DELIVERY);
  test_free* b = free_activity(ACTIVITY_MAYHEM);
  // If each world load registered its listeners again, the counts below would rise with the loads
  // and one raised event would be heard several times.
  for (int load = 0; load < 5; ++load) activity_world_init();
  EXPECT_EQ(activity_listeners_on(SCRIPT_EVENT_JOINED_PLAYER_SQUAD), 1);
  EXPECT_EQ(activity_listeners_on(SCRIPT_EVENT_ACTION_NODE), 1);
  ASSERT_TRUE(a->load(node(), ACTIVITY_DISTRICT_NONE));
  // A loaded activity needs a frame to become Ready, where it counts as active. The free one below
  // is run directly.
  frames(1);
  ASSERT_TRUE(b->run());
  script_raise_event(script_event_of(SCRIPT_EVENT_JOINED_PLAYER_SQUAD, 0xffffffffu));
  EXPECT_EQ(a->calls[OP_HUMAN_EVENT], 1);
  EXPECT_EQ(b->calls[OP_HUMAN_EVENT], 1);
  // The action node's flag (word 3) tells a start from a use; a blocked activity hears neither.
  script_raise_event(script_event_of(SCRIPT_EVENT_ACTION_NODE, 7, 1, 1));
  // The block falls between the two raises on purpose. The mayhem hears the start before it and
  // misses the use after it, while the delivery hears both.
  mayhem_hold(ACTIVITY_HOLD_MISSION);
  script_raise_event(script_event_of(SCRIPT_EVENT_ACTION_NODE, 7, 1, 0));
  EXPECT_EQ(a->calls[OP_ACTION_NODE_STARTED], 1);
  EXPECT_EQ(a->calls[OP_ACTION_NODE_USED], 1);
  EXPECT_EQ(b->calls[OP_ACTION_NODE_STARTED], 1);
  EXPECT_EQ(b->calls[OP_ACTION_NODE_USED], 0);
}

TEST_F(activity_state, save_and_load_keep_every_types_two_masks_and_the_pending_node) {
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    activity_base* a = activity_table_entry(type);
    // Each type gets its own values and the two masks differ, so swapped masks or shifted types
    // would show. Type 3 gets hold 3 and block 0x106, since the shift is done before the or.
    a->s.hold_mask = static_cast<uint32_t>(type);
    a->s.block_mask = 0x100u | static_cast<uint32_t>(type) << 1;
  }
  activity_manager().pending_node = 0x12ff0042u;
  const std::vector<uint8_t> bytes = saved();
  // Four bytes for the pending node, then two masks of four bytes each for the 16 types: 132
  // bytes.
  EXPECT_EQ(bytes.size(), 4u + 16u * 8u);
  // Wipes the live masks, so the values found after the load can only have come from the saved
  // bytes.
  activity_world_init();
  ASSERT_EQ(activity_table_entry(ACTIVITY_CAR_BOMB)->s.block_mask, 0u) << "a world load clears the masks";
  ASSERT_TRUE(loaded(bytes)) << thread_scratch_text();
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    SCOPED_TRACE(activity_type_name(type));
    EXPECT_EQ(activity_table_entry(type)->s.hold_mask, static_cast<uint32_t>(type));
    EXPECT_EQ(activity_table_entry(type)->s.block_mask, 0x100u | static_cast<uint32_t>(type) << 1);
  }
  EXPECT_EQ(activity_manager().pending_node, 0x12ff0042u);
}

TEST_F(activity_state, a_short_record_is_refused_with_its_place_and_changes_nothing) {
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) activity_table_entry(type)->s.block_mask = 0xabu;
  activity_manager().pending_node = 5;
  const std::vector<uint8_t> whole = saved();
  // The live values now differ from the saved ones, 0x1 against 0xab and 9 against 5, so a record
  // that was applied in part would be noticed.
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) activity_table_entry(type)->s.block_mask = 0x1u;
  activity_manager().pending_node = 9;
  // The cuts follow the layout. With 4 bytes the pending node is whole and type 1 is missing. With
  // 48, five types are whole and type 6 has only its first mask. One byte less than the whole cuts
  // into the last mask of type 16.
  const struct {
    size_t keep;
    const char* reason;
  } cases[] = {
      {0, "before the pending node"},
      {3, "before the pending node"},
      {4, "type 1 (Vehicle_Rail)"},
      {4 + 8 * 5 + 4, "type 6 (Courier)"},
      {whole.size() - 1, "type 16 (Area_Defense)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep);
    EXPECT_FALSE(loaded(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(c.keep))));
    EXPECT_NE(std::strstr(thread_scratch_text(), c.reason), nullptr) << thread_scratch_text();
    // In the 48 byte row types 1 to 5 could be read in full and must still keep their old masks:
    // nothing is applied until the whole record has been read.
    for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) EXPECT_EQ(activity_table_entry(type)->s.block_mask, 0x1u);
    EXPECT_EQ(activity_manager().pending_node, 9u);
  }
}

TEST_F(activity_state, the_alert_freeze_and_the_player_check_are_asked_again_once_a_second) {
  const struct {
    const char* question;
    bool (*ask)();
    // A pointer to a member lets one loop switch a different answer of the test activity in each
    // row.
    bool test_answers::*answer;
    bool needs_current;
  } cases[] = {
      {"alert frozen", activity_alert_frozen, &test_answers::freezes_alert, true},
      {"player check vetoed", activity_player_check_vetoed, &test_answers::vetoes_player_check, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    activity_world_init();
    test_modal* a = modal(ACTIVITY_DELIVERY);
    ASSERT_TRUE(a->load(node(), ACTIVITY_DISTRICT_NONE));
    frames(1);
    ASSERT_TRUE(a->start());
    frames(1);
    ASSERT_TRUE(a->is_current());
    a->answers.*c.answer = true;
    // A full cache period passes first, so an answer kept from the frames above has run out and
    // the question is really asked.
    advance(ACTIVITY_CACHE_MS);
    EXPECT_TRUE(c.ask());
    a->answers.*c.answer = false;
    // The activity now answers no, but 999 ms after the last asking the kept yes still stands. One
    // millisecond later it is asked again.
    advance(ACTIVITY_CACHE_MS - 1);
    EXPECT_TRUE(c.ask()) << "the answer is kept for 1000 ms";
    advance(1);
    EXPECT_FALSE(c.ask());
    // A blocked activity is not asked.
    a->answers.*c.answer = true;
    // The activity would answer yes here, so the no that is expected can only come from the block.
    a->s.block_mask = 1;
    advance(ACTIVITY_CACHE_MS);
    EXPECT_FALSE(c.ask());
    a->s.block_mask = 0;
    a->cancel();
    frames(40);
  }
}

TEST_F(activity_state, the_queries_read_the_current_activity) {
  test_modal* raid = modal(ACTIVITY_RAID_ATTACK);
  // Checked before anything is loaded; the current name is null then and not an empty string.
  EXPECT_TRUE(activity_none_active());
  EXPECT_EQ(activity_current_name(), nullptr);
  ASSERT_TRUE(raid->load(node(), ACTIVITY_DISTRICT_NONE));
  EXPECT_FALSE(activity_none_active()) << "the offensive raid in Load counts";
  frames(1);
  ASSERT_TRUE(raid->start());
  frames(1);
  EXPECT_TRUE(activity_current_is_raid());
  EXPECT_STREQ(activity_current_name(), "parcel");
  EXPECT_EQ(activity_running_type(), ACTIVITY_RAID_ATTACK);
  EXPECT_TRUE(activity_all_allow_korrid_reinforcement());
  // One refusal is enough to turn the answer for all activities to false.
  raid->answers.refuses_reinforcement = true;
  EXPECT_FALSE(activity_all_allow_korrid_reinforcement());
  raid->answers.claims = true;
  // Null will do as the object here, since the test activity answers from its flag without looking
  // at it.
  EXPECT_TRUE(activity_current_claims_object(nullptr));
  raid->s.block_mask = 1;
  EXPECT_FALSE(activity_current_claims_object(nullptr)) << "a blocked activity claims nothing";
  raid->s.block_mask = 0;
  EXPECT_GE(activity_ms_since_phase(ACTIVITY_RAID_ATTACK), 0);
  EXPECT_EQ(activity_phase_of(ACTIVITY_RAID_ATTACK), ACTIVITY_PHASE_RUNNING);
  // Type 17 lies just past the last type, and a type outside the table answers -1.
  EXPECT_EQ(activity_phase_of(17), -1);
  raid->on_failure();
  // The cancel after the failure must not be counted as another failure; the total below stays at
  // 1.
  raid->cancel();
  EXPECT_EQ(activity_totals_get().failed[ACTIVITY_RAID_ATTACK], 1);
  EXPECT_NE(std::find(observed_.begin(), observed_.end(), "sound Activity_failed"), observed_.end());
  EXPECT_FALSE(activity_current_is_raid());
}

TEST(activity_names, types_and_states_are_found_by_name_without_regard_to_case) {
  // Only the case is forgiven. Type 8 is spelt with a space, so the form with an underscore is not
  // found, and neither is an empty or null name.
  const struct {
    const char* name;
    int type;
  } types[] = {{"Vehicle_Rail", 1},  {"mission_vrail", 2}, {"RAID DEFEND", 8}, {"Raid Attack", 9}, {"car_BOMB", 15},
               {"Area_Defense", 16}, {"Raid_Defend", -1},  {"", -1},           {nullptr, -1}};
  for (const auto& c : types) EXPECT_EQ(activity_type_from_name(c.name), c.type) << (c.name ? c.name : "null");
  // The whole name has to match: "Run" is no short form of "Running".
  const struct {
    const char* name;
    int state;
  } states[] = {{"wait", 0},    {"LOAD", 1},     {"Ready", 2}, {"starting", 3},
                {"Running", 4}, {"shutdown", 5}, {"Run", -1},  {nullptr, -1}};
  for (const auto& c : states) EXPECT_EQ(activity_state_from_name(c.name), c.state) << (c.name ? c.name : "null");
}

TEST(activity_table_entries, every_type_has_its_family_and_name_and_entry_0_is_empty) {
  // These tests have no fixture to prepare the table, so it is registered here before it is read.
  ASSERT_TRUE(activity_table_register());
  EXPECT_EQ(activity_table_entry(0), nullptr);
  EXPECT_EQ(activity_table_entry(ACTIVITY_TYPE_COUNT), nullptr);
  // The types expected to be modal; for the types left out, modal() has to answer false.
  const int modal_types[] = {1, 3, 4, 6, 8, 9, 10, 11, 13, 16};
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    const activity_base* a = activity_table_entry(type);
    ASSERT_NE(a, nullptr) << type;
    EXPECT_EQ(a->type(), type);
    // Goes from type to name and back, which would fail if two types shared a name.
    EXPECT_EQ(activity_type_from_name(activity_type_name(type)), type);
    const bool modal = std::find(std::begin(modal_types), std::end(modal_types), type) != std::end(modal_types);
    EXPECT_EQ(a->modal(), modal) << activity_type_name(type);
  }
  // The exclusive group, in its order.
  EXPECT_EQ(std::vector<int>(std::begin(ACTIVITY_EXCLUSIVE_GROUP), std::end(ACTIVITY_EXCLUSIVE_GROUP)),
            (std::vector<int>{2, 13, 6, 8, 9}));
}

TEST_F(activity_state, a_member_of_the_exclusive_group_waits_while_another_is_active) {
  test_modal* convoy = modal(ACTIVITY_CONVOY);
  test_modal* courier = modal(ACTIVITY_COURIER);
  test_modal* delivery = modal(ACTIVITY_DELIVERY);
  ASSERT_TRUE(convoy->load(node(), ACTIVITY_DISTRICT_NONE));
  frames(1);
  // Being Ready is enough to hold the group. The convoy has not been started when the courier is
  // refused.
  ASSERT_EQ(convoy->s.state, ACTIVITY_STATE_READY);
  EXPECT_FALSE(activity_exclusive_group_clear(ACTIVITY_COURIER));
  EXPECT_FALSE(courier->can_start());
  EXPECT_TRUE(delivery->can_start()) << "the delivery is not of the group";
  EXPECT_TRUE(activity_exclusive_group_clear(ACTIVITY_CONVOY)) << "its own state does not count";
}

// The hint while an activity is Ready: the two tool tips first, each once, then the GPS message
// with the activity's icon; every district liberated adds the last tool tip. The hint's timer is
// spent each time.
std::vector<std::string>* g_tips_shown = nullptr;
// Looks the tip up in the record that the test bed keeps, so a tip counts as shown as soon as it
// has been logged. That is what moves the next hint on to the next tip.
bool tip_shown(const char* name) {
  return g_tips_shown &&
         std::find(g_tips_shown->begin(), g_tips_shown->end(), "tool tip " + std::string(name)) != g_tips_shown->end();
}
// Only the hint's own text is known here, and it keeps its %s for the icon; another name gives
// null.
const char* gps_text(const char* name) { return std::strcmp(name, "HUD_GPS_HINT") == 0 ? "Go to %s" : nullptr; }
// Raised before it is returned, so the first message gets 41 and no handle equals the -1 that
// stands for no message.
int32_t g_message_handle = 40;
std::string g_message;
int32_t show_message(const char* text, float seconds) {
  // The time is written in tenths of a second to avoid comparing floats as text, so 4.0 s reads as
  // 40.
  g_message = std::string(text) + " for " + std::to_string(static_cast<int>(seconds * 10.0f));
  return ++g_message_handle;
}

class iconic : public test_modal {
 public:
  using test_modal::test_modal;
  const char* get_hud_icon() override { return "ui_convoy_icon"; }
};

TEST_F(activity_state, the_new_activity_hint_shows_its_tool_tips_then_the_gps_message) {
  // Points at a member of the fixture, so it has to be cleared again before the test ends.
  g_tips_shown = &observed_;
  activities_ui_services_get().tool_tip_shown = tip_shown;
  activities_ui_services_get().loc_text = gps_text;
  activities_ui_services_get().secondary_message = show_message;
  // The activity lives on the stack, so it is taken out of the table on the last line, before it
  // goes out of scope.
  iconic a(ACTIVITY_CONVOY);
  activity_table_replace(ACTIVITY_CONVOY, &a);
  a.on_world_unload();
  ASSERT_TRUE(a.load(node(), ACTIVITY_DISTRICT_NONE));
  frames(1);
  ASSERT_EQ(a.s.state, ACTIVITY_STATE_READY);
  // Three rounds because each hint shows one thing: the first tool tip, then the second, then the
  // GPS message.
  for (int hint = 0; hint < 3; ++hint) {
    // A time of 0 lets the timer run out at once, so the next frame shows the hint without
    // waiting.
    timestamp_set(activity_manager().hint, 0);
    frames(1);
    EXPECT_FALSE(timestamp_valid(activity_manager().hint)) << "the hint's timer is spent";
    frames(1);  // an unset timer shows nothing
  }
  // Both districts must be liberated for the last tool tip. The fourth hint below then shows it,
  // although the other two tips are already used up.
  district_stand_in_set_liberated(DISTRICT_HARBOUR, true);
  district_stand_in_set_liberated(DISTRICT_HILLS, true);
  timestamp_set(activity_manager().hint, 0);
  frames(1);
  std::vector<std::string> tips;
  for (const std::string& o : observed_)
    if (o.rfind("tool tip ", 0) == 0) tips.push_back(o);
  // The exact list checks the order and also that no tip came twice in four hints.
  EXPECT_EQ(tips, (std::vector<std::string>{"tool tip New_Activity", "tool tip Korrid_Action_GPS",
                                            "tool tip Korrid_Action_Final"}));
  EXPECT_EQ(g_message, "Go to ui_convoy_icon for 40");
  EXPECT_EQ(activity_manager().hint_message, g_message_handle);
  // Running takes the hint off the HUD.
  ASSERT_TRUE(a.start());
  frames(1);
  // The handle goes back to -1 once the activity runs, which marks that no hint message is up.
  EXPECT_EQ(activity_manager().hint_message, -1);
  g_tips_shown = nullptr;
  activity_table_replace(ACTIVITY_CONVOY, nullptr);
}

TEST_F(activity_state, a_pending_node_is_taken_up_at_the_next_frame_whether_or_not_it_resolves) {
  const object_handle live = node()->handle;
  // The rows build on each other and asked is a running total. The live node makes it 1, a handle
  // that resolves to nothing and an empty one leave it there, and the live node again makes it 2.
  const struct {
    object_handle pending;
    int asked;  // the direct starts asked for so far
  } cases[] = {{live, 1}, {0x12ff4444u, 1}, {OBJECT_HANDLE_NONE, 1}, {live, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pending);
    activity_manager().pending_node = c.pending;
    frames(1);
    // The pending node is cleared even when its handle resolves to nothing, so a dead handle is
    // not tried again in each frame.
    EXPECT_EQ(activity_manager().pending_node, OBJECT_HANDLE_NONE);
    EXPECT_EQ(activity_manager().nodes_asked, c.asked);
    // In the second and third rows this is still the node of the first, since only a node that
    // resolves is recorded.
    EXPECT_EQ(activity_manager().last_node_asked, live);
    frames(1);
    EXPECT_EQ(activity_manager().nodes_asked, c.asked) << "a pending node is taken up once";
  }
}

// A raid class that takes over a released squad.
class taking : public test_modal {
 public:
  using test_modal::test_modal;
  // Notes the squad even when it would refuse it, so being asked and taking over can be checked
  // apart.
  bool raid_query(object* squad) override {
    ++asked;
    taken = squad;
    return accepts;
  }
  int asked = 0;
  bool accepts = true;
  object* taken = nullptr;
};

TEST_F(activity_state, a_released_squad_goes_to_the_first_active_activity_that_takes_it) {
  xml_node* t = xtbl_open_text(
      "<root><Table><Squads><Name>five</Name><team_name>VIZ</team_name><member_count>5</member_count></Squads>"
      "</Table></root>");
  ASSERT_NE(t, nullptr);
  squad_definitions_load_from(t);
  xtbl_close(t);
  prop_block squad_block;
  at(&squad_block, {4, 0, 4});
  // The squad refers to its definition by index and not by name, so the definitions must be loaded
  // before this lookup.
  const int32_t index = squad_definition_index_of("five");
  prop_block_set_value(&squad_block, pk_squad_def_index.hash, &index, 4);
  object* squad = make("object_squad", &squad_block);
  ASSERT_NE(squad, nullptr) << thread_scratch_text();
  prop_block node_block;
  at(&node_block, {6, 0, 6});
  text(&node_block, pk_squad_def, "five");
  object_squad_spawn_node* spawn = squad_spawn_node_from_object(make("object_squad_spawn_node", &node_block));
  ASSERT_NE(spawn, nullptr) << thread_scratch_text();
  // Ties the squad to the node by hand, as if the node had spawned it. Releasing goes by the
  // node's handle and finds the squad through this link.
  spawn->squad = squad->handle;

  taking defend(ACTIVITY_RAID_DEFEND), attack(ACTIVITY_RAID_ATTACK);
  activity_table_replace(ACTIVITY_RAID_DEFEND, &defend);
  activity_table_replace(ACTIVITY_RAID_ATTACK, &attack);
  defend.on_world_unload();
  attack.on_world_unload();
  activity_release_squad(spawn->handle);
  EXPECT_EQ(defend.asked + attack.asked, 0) << "an activity in Wait is not asked";
  ASSERT_TRUE(attack.load(node(), ACTIVITY_DISTRICT_NONE));
  frames(1);
  ASSERT_TRUE(attack.is_active());
  // Only the attack raid has been loaded by now. The defending one is still in Wait and is passed
  // over, so the squad goes to the attack raid.
  activity_release_squad(spawn->handle);
  EXPECT_EQ(attack.asked, 1);
  EXPECT_EQ(attack.taken, squad);
  // The squad's own handle and a node of another kind are both ignored, and the count of 1 from
  // the earlier release must not change.
  activity_release_squad(squad->handle);  // not a squad spawn node
  activity_release_squad(node()->handle);
  EXPECT_EQ(attack.asked, 1);
  // The definitions loaded above sit in shared tables and would otherwise be there for later
  // tests.
  squad_tables_clear();
  activity_table_replace(ACTIVITY_RAID_DEFEND, nullptr);
  activity_table_replace(ACTIVITY_RAID_ATTACK, nullptr);
}

TEST_F(activity_state, the_exit_line_counts_by_type_and_names_the_current_modal_type) {
  test_modal* a = modal(ACTIVITY_DELIVERY);
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(a->load(node(), ACTIVITY_DISTRICT_NONE));
    frames(1);
    ASSERT_TRUE(a->start());
    frames(1);
    // The second run is left going on purpose, so that a modal activity is current when the exit
    // line is taken.
    if (run > 0) break;
    a->on_success();
    a->finish();
    // Gives the finished activity enough frames to leave Shutdown, as it has to be back in Wait
    // before it can be loaded again.
    frames(40);
    // Drops the cooldown that follows a finished run, which could otherwise refuse the second
    // load.
    a->s.cooldown.value = 0;
  }
  // The free activity is running too, yet the line below counts only the two delivery starts and
  // names the delivery as current, so a free one enters neither figure.
  free_activity(ACTIVITY_MAYHEM)->run();
  // Takes the figures that the text is written from, so it has to come before the line is made.
  activity_exit_take();
  char line[640];
  activity_exit_line_text(line, sizeof line);
  // A bracket gives type and count, so 4:2 means that type 4, the delivery, started twice. A total
  // of zero has no bracket.
  EXPECT_STREQ(
      line,
      "zvk: activities: started 2 (4:2), succeeded 1 (4:1), failed 0, cancelled 0, offered 0, current modal at "
      "exit 4, critical area warnings 0, failures 0, rewards paid 0, relevant peak 0");
}

}  // namespace
}  // namespace activity_testing
