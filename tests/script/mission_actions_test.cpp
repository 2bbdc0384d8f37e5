// The mission flow's actions run through their registered descriptors with parsed argument nodes,
// in a world of one zone with the local player: the requests and rules they leave only while a
// mission runs, the texts the failure and user events carry, the clock's ranges, the player's
// never-die bit, the spawn nodes' disable bits and the satellite view's range, which its console
// command sets the same way.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "ai/campaign/civilians_join.h"
#include "ai/campaign/mission_console.h"
#include "app/calendar.h"
#include "app/mission_flow.h"
#include "app/missions.h"
#include "base/console.h"
#include "base/mempool.h"
#include "base/xml.h"
#include "camera/camera_satellite.h"
#include "effects/effect_sound_hooks.h"
#include "script/script_arguments.h"
#include "script/script_atoms.h"
#include "script/script_listeners.h"
#include "script/script_nodes.h"
#include "tests/characters/damage_fixture.h"
#include "tests/script/action_runner.h"
#include "tests/script_event_watch.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/population.h"
#include "world/level_objects/spawn_node_hooks.h"
#include "world/level_objects/spawn_nodes.h"

namespace {

// Drives script actions by name against global game state and checks what each one leaves behind.
// The fixture resets the missions, the flow, the assist state, the clock and the camera before and
// after each test, because the actions write to state that outlives a test. A test chooses whether
// a mission runs, passes its arguments as element text through run, then reads the globals, the
// recorded script events or the objects themselves. Where a test walks a table of cases, they
// share one world and one player, so the loop itself has to put back what a case changed.
constexpr int EVENT_MISSION_SUCCESS = 25;
constexpr int EVENT_MISSION_FAILED = 26;
constexpr int EVENT_USER = 61;

class mission_actions : public damage_testing::damage_world_test {
 protected:
  // The base fixture goes first, since the player is made in its world. The resets are repeated
  // here although TearDown does them too, so a test does not depend on what ran earlier in the
  // process.
  void SetUp() override {
    damage_world_test::SetUp();
    missions_clear();
    mission_flow_reset();
    korrid_assist_reset();
    clock_reset();
    satellite_camera_get() = satellite_camera_state{};
    // As the game answers it: the mission flow's running index.
    script_services_get().mission_running = [] { return mission_flow.running_mission >= 0; };
    // Starts the record empty for the tests that compare script_event_count with an exact number.
    script_events_clear();
    player_ = make_player();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests use player_ without
    // checking it again.
    ASSERT_NE(player_, nullptr);
    player_set_local(player_);
    // Every group and turret type is known, so that the spawn nodes read.
    population_spawn_hooks_get().character_group_find = [](const char*, character_spawn_group*) { return true; };
    spawn_node_hooks_get().turret_type_known = [](const char*) { return true; };
  }
  // Unsets the local player first and leaves the base fixture for last, so the resets run while
  // its world is still up.
  void TearDown() override {
    player_set_local(nullptr);
    population_spawn_hooks_reset();
    spawn_node_hooks_reset();
    missions_clear();
    mission_flow_reset();
    korrid_assist_reset();
    clock_reset();
    satellite_camera_get() = satellite_camera_state{};
    damage_world_test::TearDown();
  }

  // A mission of that kind runs.
  void start_mission(uint16_t kind = MISSION_KIND_PLAIN) {
    // The index becomes running_mission, where 0 already counts as a running mission and -1 means
    // none. A failed ASSERT returns from this helper alone: the calling test goes on, without a
    // mission running.
    const int index = mission_add("test_mission", MISSION_FLAG_UNLOCKED);
    ASSERT_GE(index, 0);
    mission_at(index)->kind = kind;
    mission_flow.running_mission = index;
  }
  // Runs the action with one node per element, as a script runs it, and gives the nodes back.
  void run(const char* action, std::initializer_list<const char*> elements) {
    // The elements are copied into strings, so a c_str() of a temporary is good enough as an
    // argument: it has to live only until run returns.
    run_script_action(action, std::vector<std::string>(elements.begin(), elements.end()), &xml_);
  }
  // std::to_string writes six decimals, so 50.0f reaches the parser as 50.000000.
  static std::string number_element(float value) { return "<number>" + std::to_string(value) + "</number>"; }

  fixed_mempool<1 << 14> xml_{"mission actions xml"};
  player* player_ = nullptr;
};

// What a listener of the user and failure events heard: the last record's text.
std::string g_heard;
// Set to 0 before each action that is listened to. g_heard keeps its old text, so it is the count
// that proves the text came from this action.
int g_heard_count = 0;
// A record without a text is noted as the word (null), which keeps it apart from a record whose
// text is empty.
int hear_text(const script_event_record* record, script_listener*) {
  ++g_heard_count;
  g_heard = record->pointer ? static_cast<const char*>(record->pointer) : "(null)";
  return 0;
}

TEST_F(mission_actions, outside_a_mission_the_mission_only_actions_change_nothing) {
  const struct {
    const char* action;
    std::initializer_list<const char*> args;
  } cases[] = {
      {"mission_terminate", {}},
      {"mission_save_checkpoint", {}},
      {"mission_draft_mode", {}},
      {"mission_success", {}},
      {"mission_failure", {}},
      {"mission_set_failed", {"<string>X</string>"}},
      {"mission_set_unique_data",
       {"<object>10</object>", "<object>11</object>", "<object>12</object>", "<number>1</number>",
        "<number>2</number>"}},
      {"mission_clear_unique_data", {}},
      {"mission_lock_ped_level", {"<number>2</number>", "<number>3</number>"}},
      {"player_set_mission_never_die", {"<flag>true</flag>"}},
  };
  // A marker that either kind of write would destroy: setting the data would put 0x10 here and
  // clearing it would put 0xffffffff.
  mission_unique_data().handles[0] = 0x77;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    run(c.action, c.args);
    const mission_requests_state& r = mission_requests();
    EXPECT_FALSE(r.end || r.cleanup || r.checkpoint_save || r.draft_mode);
    EXPECT_FALSE(korrid_assist_state_get().draft_mode);
    EXPECT_EQ(mission_unique_data().handles[0], 0x77u);
    EXPECT_FALSE(mission_unique_data().set);
    EXPECT_EQ(player_->player_damage.flags[0] & PLAYER_F0_CANNOT_DIE, 0u);
    EXPECT_EQ(script_event_count(), 0);
  }
}

TEST_F(mission_actions, in_a_mission_the_requests_and_the_unique_data_are_left_for_the_flow) {
  start_mission();
  run("mission_terminate", {});
  run("mission_save_checkpoint", {});
  run("mission_draft_mode", {});
  const mission_requests_state& r = mission_requests();
  EXPECT_TRUE(r.end && r.cleanup && r.checkpoint_save && r.draft_mode);
  EXPECT_FALSE(korrid_assist_state_get().draft_mode) << "the flow starts it on the request";
  // The console's command sets the same request.
  mission_requests() = mission_requests_state{};
  ASSERT_TRUE(mission_console_register());
  ASSERT_TRUE(console_execute("mission_draft_mode"));
  EXPECT_TRUE(mission_requests().draft_mode);
  run("mission_set_unique_data", {"<object>10</object>", "<object>11</object>", "<object>12</object>",
                                  "<number>1.5</number>", "<number>2</number>"});
  // Refers to the live state, so the checks after mission_clear_unique_data see its effect without
  // fetching it again.
  const mission_unique_data_state& u = mission_unique_data();
  EXPECT_TRUE(u.set);
  // Object elements are read as hexadecimal without a prefix: the text 10 is handle 0x10, not ten.
  EXPECT_EQ(u.handles[0], 0x10u);
  EXPECT_EQ(u.handles[2], 0x12u);
  EXPECT_FLOAT_EQ(u.numbers[0], 1.5f);
  run("mission_clear_unique_data", {});
  EXPECT_FALSE(u.set);
  // A cleared handle is all ones, not 0.
  EXPECT_EQ(u.handles[0], 0xffffffffu);
  run("mission_end_warp", {"<object>abc</object>"});
  EXPECT_EQ(mission_end_warp_object, 0xabcu);
}

// Hit points must be above 0: 0 and -5 raise nothing, 40 raises one event. The count over all
// events shows that no other event comes along with it.
TEST_F(mission_actions, mission_success_is_raised_only_while_the_player_lives) {
  start_mission();
  const struct {
    float hit_points;
    int raised;
  } cases[] = {{0.0f, 0}, {-5.0f, 0}, {40.0f, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hit_points);
    script_events_clear();
    player_->hit_points = c.hit_points;
    run("mission_success", {});
    EXPECT_EQ(script_event_count_of(EVENT_MISSION_SUCCESS), c.raised);
    EXPECT_EQ(script_event_count(), c.raised);
  }
  // player_ still has the 40 hit points of the last case, so the silence here comes from the
  // missing local player and not from its health.
  player_set_local(nullptr);
  script_events_clear();
  run("mission_success", {});
  EXPECT_EQ(script_event_count(), 0) << "no player, no success";
}

TEST_F(mission_actions, the_failure_and_user_events_carry_their_texts_to_a_listener) {
  start_mission();
  script_listener* listeners[2] = {};
  int at = 0;
  // One listener for each event, both with the same callback. The returned pointers are kept
  // because they are what script_remove_listener takes at the end; without that, hear_text would
  // stay registered after this test.
  for (int id : {EVENT_MISSION_FAILED, EVENT_USER}) {
    script_listener filled;
    filled.event_id = id;
    filled.callback = hear_text;
    listeners[at++] = script_add_listener(filled);
  }
  const struct {
    const char* action;
    const char* arg;  // null: none
    int event;
    const char* heard;
  } cases[] = {{"post_event", "<string>open_gate</string>", EVENT_USER, "open_gate"},
               {"mission_set_failed", "<string>X</string>", EVENT_MISSION_FAILED, "X"},
               {"mission_failure", nullptr, EVENT_MISSION_FAILED, "(null)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    g_heard_count = 0;
    // Empties the recorded events but leaves the listeners in place, so they are added only once
    // for all cases.
    script_events_clear();
    if (c.arg)
      run(c.action, {c.arg});
    else
      run(c.action, {});
    // Since both listeners share the callback, exactly 1 also shows that the listener of the other
    // event was not called.
    EXPECT_EQ(g_heard_count, 1);
    EXPECT_EQ(g_heard, c.heard);
    EXPECT_EQ(script_event_count_of(c.event), 1);
  }
  // The user event is no mission's own: it is raised outside one too.
  mission_flow.running_mission = -1;
  g_heard_count = 0;
  run("post_event", {"<string>open_gate</string>"});
  EXPECT_EQ(g_heard_count, 1);
  for (script_listener* l : listeners) script_remove_listener(l);
}

// Hours run from 0 to 23 and minutes from 0 to 59. A bad half refuses the whole time: 12:60 leaves
// 11:00, so the valid hour is not taken on its own.
TEST_F(mission_actions, set_time_of_day_takes_only_a_time_of_day) {
  const struct {
    const char *hours, *minutes;
    int hour, minute;  // the clock afterwards
  } cases[] = {{"24", "0", 11, 0}, {"12", "60", 11, 0}, {"-1", "30", 11, 0}, {"14", "30", 14, 30}, {"0", "59", 0, 59}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.hours) + ":" + c.minutes);
    // Without a reset for each case, a refused time would show what the case before it had set
    // instead of 11:00.
    clock_reset();
    const std::string h = std::string("<number>") + c.hours + "</number>";
    const std::string m = std::string("<number>") + c.minutes + "</number>";
    run("set_time_of_day", {h.c_str(), m.c_str()});
    EXPECT_EQ(clock_hour, c.hour);
    EXPECT_EQ(clock_minute, c.minute);
  }
  run("pause_time_of_day", {"<flag>true</flag>"});
  EXPECT_EQ(clock_pause_switch, 1);
  run("pause_time_of_day", {"<flag>false</flag>"});
  EXPECT_EQ(clock_pause_switch, 0);
}

// After true the bit is on in both cases, yet false clears it only in the first. The flag word
// alone cannot tell the two apart, so the action has to know whether the bit was already on before
// it.
TEST_F(mission_actions, never_die_switched_on_by_other_code_stays_on) {
  start_mission();
  const struct {
    bool set_by_other_code;
    bool on_after_true, on_after_false;
  } cases[] = {{false, true, false}, {true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set_by_other_code);
    // A reference to the player's own word, so the checks below read what the action wrote.
    uint32_t& flags = player_->player_damage.flags[0];
    flags = c.set_by_other_code ? PLAYER_F0_CANNOT_DIE : 0;
    run("player_set_mission_never_die", {"<flag>true</flag>"});
    EXPECT_EQ((flags & PLAYER_F0_CANNOT_DIE) != 0, c.on_after_true);
    run("player_set_mission_never_die", {"<flag>false</flag>"});
    EXPECT_EQ((flags & PLAYER_F0_CANNOT_DIE) != 0, c.on_after_false);
  }
}

// With false the node gets SPAWN_NODE_DISABLED whether or not a mission runs. With true it gets
// SPAWN_NODE_DISABLED_MISSION, and outside a mission no bit at all.
TEST_F(mission_actions, disable_spawn_node_sets_bit_1_now_and_bit_2_only_in_a_mission) {
  const struct {
    bool in_mission;
    const char* until_mission_end;
    uint32_t flags;
  } cases[] = {{false, "true", 0},
               {false, "false", SPAWN_NODE_DISABLED},
               {true, "true", SPAWN_NODE_DISABLED_MISSION},
               {true, "false", SPAWN_NODE_DISABLED}};
  for (const char* node_class : {"object_npc_spawn_node", "object_turret_spawn_node"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(node_class) + (c.in_mission ? " in a mission, " : " outside, ") + c.until_mission_end);
      // Each case starts without a mission; the index that start_mission left in the case before
      // is put back here.
      mission_flow.running_mission = -1;
      if (c.in_mission) start_mission();
      prop_block block;
      const float xyz[3] = {origin_.x, origin_.y, origin_.z};
      prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
      // Both strings go into the block for either class, so one block serves both. The names are
      // arbitrary, since the hooks from SetUp accept every group and turret type.
      prop_block_add_string("group", &block, pk_spawn_set);
      prop_block_add_string("gun", &block, pk_turret_type);
      object* node = object_create(w_, object_type_id(node_class), &block, zone_, OBJECT_HANDLE_NONE);
      ASSERT_NE(node, nullptr) << thread_scratch_text();
      spawn_node_common* common = spawn_node_common_of(node);
      ASSERT_NE(common, nullptr);
      const uint32_t before = common->flags;
      const std::string flag = std::string("<flag>") + c.until_mission_end + "</flag>";
      run("disable_spawn_node", {object_element(node->handle).c_str(), flag.c_str()});
      EXPECT_EQ(common->flags & SPAWN_NODE_DISABLED_ANY, c.flags);
      // The rest of the flag word must come through unchanged, so the disable bits are masked out
      // on both sides.
      EXPECT_EQ(common->flags & ~SPAWN_NODE_DISABLED_ANY, before & ~SPAWN_NODE_DISABLED_ANY);
      missions_clear();
    }
  }
}

TEST_F(mission_actions, a_phantom_bullet_kills_a_protected_npc_and_without_the_gauss_rifle_plays_nothing) {
  npc* victim = make_npc({4.0f, 0.0f, 0.0f});
  ASSERT_NE(victim, nullptr);
  victim->human_flags[0] |= HUMAN_F0_PROTECTED;
  // Pins the condition the test rests on: with the weapon in the table, a count of 0 sounds would
  // not show what its absence does.
  ASSERT_EQ(weapon_info_find("gauss_rifle"), nullptr);
  int sounds = 0;
  // The hook's lambda captures nothing and reaches the local count through this static pointer,
  // which is set on each run because sounds is a new local each time.
  static int* counted = nullptr;
  counted = &sounds;
  // Starts from a copy of the current hooks, so only play_at_object is replaced.
  effect_sound_hooks hooks = effect_sound_hooks_get();
  hooks.play_at_object = [](int, object_handle, const vector3&, float) { return ++*counted; };
  effect_sound_hooks_install(hooks);
  // The second handle is all ones, the value get_npc_by_name gives when it finds no one.
  run("npc_kill_with_phantom_bullet", {object_element(victim->handle).c_str(), "<object>ffffffff</object>"});
  // Must happen before the test returns, since the hook writes to a local of this function.
  effect_sound_hooks_reset();
  EXPECT_TRUE(victim->is_dead());
  EXPECT_EQ(victim->human_flags[0] & HUMAN_F0_PROTECTED, 0u);
  EXPECT_EQ(sounds, 0);
}

TEST_F(mission_actions, the_satellite_range_is_the_default_unless_above_0_and_below_it_from_script_and_console) {
  ASSERT_TRUE(satellite_console_commands_register());
  // A value outside the limits gives the default and not the nearest limit: 0 does not become a
  // tiny range. 50 is inside and is kept as asked.
  const struct {
    float asked, range;
  } cases[] = {{0.0f, SATELLITE_DEFAULT_RANGE}, {200.0f, SATELLITE_DEFAULT_RANGE}, {50.0f, 50.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    // 1 is neither the default nor a value asked for, so an action that left the range alone would
    // fail.
    satellite_camera_get().range = 1.0f;
    run("satellite_camera_max_range", {number_element(c.asked).c_str()});
    EXPECT_FLOAT_EQ(satellite_camera_get().range, c.range) << "the action";
    // Set back once more, or the action's result would satisfy the check on the console command.
    satellite_camera_get().range = 1.0f;
    const std::string line = "satellite_camera_max_range " + std::to_string(c.asked);
    ASSERT_TRUE(console_execute(line.c_str()));
    EXPECT_FLOAT_EQ(satellite_camera_get().range, c.range) << "the console command";
  }
}

}  // namespace
