// The event atoms' match tests: event nodes built from script elements hear raised records through
// the listener pool; a table of records and arguments gives each node's fired count, and the
// buildings' own lists, the riding-shotgun gate and the classes a test names run over a small world.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "app/mission_flow.h"
#include "app/missions.h"
#include "base/mempool.h"
#include "base/xml.h"
#include "characters/teams.h"
#include "script/activity_services.h"
#include "script/audio_services.h"
#include "script/script_arguments.h"
#include "script/script_events.h"
#include "script/script_listeners.h"
#include "script/script_memory.h"
#include "script/script_nodes.h"
#include "tests/world/world_fixture.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/restricted_area.h"
#include "world/prop_keys.h"
#include "world/team.h"

namespace {

// All bits set. It serves as the handle of no object, as the mark of an emptied object list, and
// as the word form of the -1 that test_voice_line gives for an unknown line.
constexpr uint32_t NONE = 0xffffffffu;
// SetUp makes this the local player's handle. The tests create no object for it, so the atoms have
// to recognise the player by the handle alone.
constexpr uint32_t PLAYER = 0x0a000077u;
// Record words are unsigned integers, so a float travels as its bit pattern: 0.5f becomes
// 0x3f000000. A plain conversion would cut it to 0.
constexpr uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// A building of the world's building class (type 2, subtype 1) without the destruction behind it.
class building_stand_in : public object {
 public:
  // The same name that building_class_register registers and building() creates by.
  const char* get_class_name() override { return "test_building"; }
  void release() override;
};

// The pool is built on first use and lives until the program ends, so it is there for the
// registry's callback and for release() alike, whichever comes first.
object_class_pool<building_stand_in, 8>& building_pool() {
  static object_class_pool<building_stand_in, 8> pool("test buildings");
  return pool;
}
void building_stand_in::release() { building_pool().give_back(this); }

// The registration runs once per process, on the first call; later tests get the stored result.
// SetUp calls it for each test and stops if it failed.
bool building_class_register() {
  static const bool registered = [] {
    uint32_t id;
    return object_type_registry_register(
        &id, "test_building", [] { return static_cast<object*>(building_pool().take()); },
        [](uint8_t* type, uint8_t* subtype) {
          *type = OBJECT_TYPE_MOVER;
          *subtype = 1;
        },
        [] { return 0; }, [] { return "test_building"; }, 0, 8);
  }();
  return registered;
}

// Voice lines by name for the enumerated arguments: "line_a" 3, "line_b" 4.
int test_voice_line(const char* name) {
  // The name is tested for null first, since strcmp may not be given a null pointer.
  if (name && std::strcmp(name, "line_a") == 0) return 3;
  if (name && std::strcmp(name, "line_b") == 0) return 4;
  // As an unsigned word, -1 equals NONE. The "no_line" row raises exactly that word, so an unknown
  // line must be turned down explicitly and not merely compared.
  return -1;
}

// A global, because the service callback that reads it is a lambda without captures. SetUp clears
// it so that no test inherits the value of another.
bool g_riding_shotgun = false;

class script_event_atoms : public world_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(building_class_register()) << message();
    world_test::SetUp();
    zone_ = zone("terr_07_07");
    // The node counts, the memory mark and the listener count are taken before the test builds
    // anything, so TearDown compares against a state that already includes what the world itself
    // uses.
    for (int i = 0; i < 4; ++i) used_[i] = script_node_pool_used(i);
    mark_ = script_argument_memory().get_mark();
    listeners_ = script_listeners_used();
    local_player_set_handle(PLAYER);
    missions_clear();
    mission_a_ = mission_add("mission_a", 0);
    mission_add("mission_b", 0);
    mission_flow_reset();
    // Set after the reset so that the choice stands. mission_a is now the mission that the
    // mission_specific rows match, and mission_b the one they do not.
    mission_flow.running_mission = mission_a_;
    // Replaces the voice line lookup before any node is built, so the names in the voice_line
    // arguments resolve through test_voice_line.
    script_audio_services_get().voice_line_find = test_voice_line;
    g_riding_shotgun = false;
    script_activity_services_get().riding_shotgun_current = [] { return g_riding_shotgun; };
  }
  void TearDown() override {
    // The nodes go first: the counts below are only right once they are released, and the argument
    // memory must not be rolled back under nodes still in use.
    for (int i = 0; i < count_; ++i) built_[i]->release();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(script_node_pool_used(i), used_[i]) << "pool " << i;
    EXPECT_EQ(script_listeners_used(), listeners_);
    script_argument_memory().release_to_mark(mark_);
    // Takes out the callbacks that SetUp installed, so later tests do not run with this fixture's
    // functions.
    script_activity_services_reset();
    script_audio_services_reset();
    mission_flow_reset();
    missions_clear();
    local_player_set_handle(OBJECT_HANDLE_NONE);
    world_test::TearDown();
  }

  // The event node of the element, listening; null when it does not build.
  script_event* listen(const char* text) {
    // The tree is allocated from xml_, which the fixture owns, so it stays valid for the whole
    // test.
    const xml_node* root = xml_parse_text(text, &xml_);
    script_node* node = root ? script_build_event_node(root, nullptr) : nullptr;
    EXPECT_NE(node, nullptr) << text << ": " << message();
    if (!node || count_ == MAX) return nullptr;
    // TearDown releases each recorded node, so a test must not release one itself.
    built_[count_++] = node;
    return static_cast<script_event*>(node);
  }

  object* building() { return create("test_building", {}, zone_); }

  world_zone* zone_ = nullptr;
  int mission_a_ = -1;

 private:
  // Nodes are kept until TearDown, and the table test builds one for each of the 47 rows of
  // MATCHES, so this also limits how far that table can grow.
  static constexpr int MAX = 64;
  // Holds 65536 bytes for all the elements parsed in one test.
  fixed_mempool<1 << 16> xml_{"event atom test xml"};
  script_node* built_[MAX] = {};
  int count_ = 0;
  int used_[4] = {};
  int listeners_ = 0;
  size_t mark_ = 0;
};

// Each row gets a node of its own and one raised record.
struct match_case {
  const char* event;  // the event element
  // The id, then the words, then a pointer to text or data where the event has one.
  script_event_record record;
  int fired;  // the node's count after the raise
};

const match_case MATCHES[] = {
    // A fall across the number: new <= number < old.
    {"<event>viz_control_lowered<number>0.5</number></event>", {15, {bits(0.6f), bits(0.5f)}}, 1},
    {"<event>viz_control_lowered<number>0.5</number></event>", {15, {bits(0.6f), bits(0.2f)}}, 1},
    {"<event>viz_control_lowered<number>0.5</number></event>", {15, {bits(0.5f), bits(0.4f)}}, 0},
    {"<event>viz_control_lowered<number>0.5</number></event>", {16, {bits(0.6f), bits(0.5f)}}, 0},  // another id
    {"<event>civilian_morale_lowered<number>0.5</number></event>", {16, {bits(0.7f), bits(0.5f)}}, 1},
    {"<event>civilian_morale_lowered<number>0.5</number></event>", {16, {bits(0.5f), bits(0.3f)}}, 0},
    // A rise across the number: old < number <= new.
    {"<event>civilian_morale_raised<number>0.5</number></event>", {17, {bits(0.4f), bits(0.5f)}}, 1},
    {"<event>civilian_morale_raised<number>0.5</number></event>", {17, {bits(0.5f), bits(0.7f)}}, 0},
    // Whole numbers: the new alert level (word 1) at least the number; the salvage at least it; the
    // continuous attack's squads exactly it.
    {"<event>alert_level_raised<number>2.7</number></event>", {32, {2, 1}}, 1},
    {"<event>alert_level_raised<number>2</number></event>", {32, {1, 2}}, 0},
    {"<event>player_gets_num_salvage<number>10</number></event>", {53, {9}}, 0},
    {"<event>player_gets_num_salvage<number>10</number></event>", {53, {12}}, 1},
    {"<event>continuous_attack_num_squads_reached_end<number>2</number></event>", {48, {3}}, 0},
    // The posted text against the name, any case.
    {"<event>user_event<string>Open_Gate</string></event>", {61, {}, "open_gate"}, 1},
    {"<event>user_event<string>Open_Gate</string></event>", {61, {}, "open_gates"}, 0},
    {"<event>user_event<string>Open_Gate</string></event>", {61, {}, nullptr}, 0},
    // The voice line's started byte and line.
    {"<event>dialogue_line_finished<voice_line>line_a</voice_line></event>", {14, {0, 3}}, 1},
    {"<event>dialogue_line_finished<voice_line>line_a</voice_line></event>", {14, {1, 3}}, 0},
    {"<event>dialogue_line_finished<voice_line>line_a</voice_line></event>", {14, {0, 4}}, 0},
    {"<event>dialogue_line_started<voice_line>line_b</voice_line></event>", {14, {1, 4}}, 1},
    {"<event>dialogue_line_started<voice_line>no_line</voice_line></event>", {14, {1, NONE}}, 0},
    // The selected mission, whatever the record holds.
    {"<event>mission_specific_success<mission_handle>mission_a</mission_handle></event>", {25, {7, 8, 9}}, 1},
    {"<event>mission_specific_success<mission_handle>mission_b</mission_handle></event>", {25}, 0},
    {"<event>mission_specific_failure<mission_handle>MISSION_A</mission_handle></event>", {26, {0}}, 1},
    // The vehicle's remaining health (word 3, a float) at most the number.
    {"<event>vehicle_damage_threshold<object>2a</object><number>0.3</number></event>", {40, {0x2a, 5, bits(0.25f)}}, 1},
    {"<event>vehicle_damage_threshold<object>2a</object><number>0.3</number></event>", {40, {0x2a, 5, bits(0.35f)}}, 0},
    {"<event>vehicle_damage_threshold<object>2a</object><number>0.3</number></event>", {40, {0x2b, 5, bits(0.1f)}}, 0},
    // The attacker (word 2) is the player; a handle that names nothing is not a vehicle he drives.
    {"<event>player_damages_vehicle<object>2a</object></event>", {40, {0x2a, PLAYER, bits(0.5f)}}, 1},
    {"<event>player_damages_vehicle<object>2a</object></event>", {40, {0x2a, 0x2b, bits(0.5f)}}, 0},
    {"<event>player_damages_vehicle<object>2a</object></event>", {40, {0x2b, PLAYER, bits(0.5f)}}, 0},
    // Words in their places.
    {"<event>object_enter_trigger_region<object>10</object><object>20</object></event>", {20, {0x10, 0x20}}, 1},
    {"<event>object_exit_trigger_region<object>10</object><object>20</object></event>", {21, {0x20, 0x10}}, 0},
    {"<event>player_enter_trigger_region<object>20</object></event>", {20, {PLAYER, 0x20}}, 1},
    {"<event>player_enter_trigger_region<object>20</object></event>", {20, {0x10, 0x20}}, 0},
    {"<event>npc_anyone_enters_vehicle<object>2a</object></event>", {43, {0x11, 0x2a}}, 1},
    {"<event>npc_anyone_enters_vehicle<object>2a</object></event>", {43, {0x2a, 0x11}}, 0},
    {"<event>player_used_action_node<object>61</object></event>", {51, {0x61, PLAYER, 0}}, 1},
    {"<event>player_used_action_node<object>61</object></event>", {51, {0x61, PLAYER, 1}}, 0},
    {"<event>player_started_action_node<object>61</object></event>", {51, {0x61, PLAYER, 1}}, 1},
    {"<event>player_started_action_node<object>61</object></event>", {51, {0x61, 0x11, 1}}, 0},
    {"<event>player_kills_vehicle_team<team>Civilian</team></event>",
     {35, {0x2a, static_cast<uint32_t>(TEAM_CIVILIAN)}},
     1},
    {"<event>player_kills_vehicle_team<team>Civilian</team></event>",
     {35, {static_cast<uint32_t>(TEAM_CIVILIAN), 0x2a}},
     0},
    {"<event>player_kills_vehicle_team<team>no_team</team></event>", {35}, 0},
    {"<event>squad_killed<object>51</object></event>", {33, {0x51}}, 1},
    {"<event>squad_killed<object>51</object></event>", {33, {0x52}}, 0},
    // No handle, or no argument at all, matches nothing.
    {"<event>squad_killed<object></object></event>", {33}, 0},
    {"<event>squad_killed</event>", {33}, 0},
};

TEST_F(script_event_atoms, each_record_fires_the_nodes_its_atom_matches_with_their_arguments) {
  // The team rows pair the name with the constant, so they prove something only if the name
  // resolves to that same value.
  ASSERT_EQ(TEAM_CIVILIAN, team_from_name("Civilian"));
  for (const match_case& c : MATCHES) {
    // Many rows share an element and differ only in the record, so the trace gives both the
    // element and the id.
    SCOPED_TRACE(c.event);
    SCOPED_TRACE(c.record.id);
    script_event* node = listen(c.event);
    ASSERT_NE(node, nullptr);
    // Nodes of earlier rows that have not matched are still listening and may hear this record
    // too. That does no harm, since only this row's own node is examined.
    script_raise_event(c.record);
    EXPECT_EQ(node->fired, c.fired);
    // A match of these atoms ends the node's listening (answer 1).
    EXPECT_EQ(node->listener == nullptr, c.fired == 1);
  }
}

TEST_F(script_event_atoms, a_raised_id_without_a_listening_node_does_nothing) {
  script_event* node = listen("<event>viz_control_lowered<number>0.5</number></event>");
  ASSERT_NE(node, nullptr);
  // A copy, compared by difference below, because earlier raises may already have moved the
  // counters.
  const script_event_statistics before = script_events_statistics();
  const int listeners = script_listeners_used();
  // These words are a fall from 0.6 to 0.5, which this node would accept under id 15. Under 16
  // nothing but the id keeps it from firing.
  script_raise_event(script_event_of(16, bits(0.6f), bits(0.5f)));
  script_raise_event(script_event_of(22));
  // A record counts as raised even if no node hears it; the matched count moves only with a match.
  EXPECT_EQ(script_events_statistics().raised, before.raised + 2);
  EXPECT_EQ(script_events_statistics().matched, before.matched);
  EXPECT_EQ(script_listeners_used(), listeners);
  EXPECT_EQ(node->fired, 0);
  EXPECT_NE(node->listener, nullptr);
}

TEST_F(script_event_atoms, a_building_list_counts_each_building_once_and_a_reset_does_not_refill_it) {
  object* b[3] = {building(), building(), building()};
  for (object* o : b) ASSERT_NE(o, nullptr) << message();
  // Handles are known only once the buildings exist, so the element is written at run time, with
  // the handles in hexadecimal as the object argument expects.
  char text[256];
  std::snprintf(text, sizeof text,
                "<event>num_buildings_destroyed<object_list><object>%x</object><object>%x</object>"
                "<object>%x</object></object_list></event>",
                b[0]->handle, b[1]->handle, b[2]->handle);
  script_event* node = listen(text);
  ASSERT_NE(node, nullptr);
  // The second building is reported twice. Its first report takes it off the list, so the repeat
  // finds nothing and the count stays at 1; the other two then bring it to 2 and 3.
  const object_handle order[] = {b[1]->handle, b[1]->handle, b[0]->handle, b[2]->handle};
  const int fired[] = {1, 1, 2, 3};
  for (int i = 0; i < 4; ++i) {
    script_raise_event(script_event_of(2, order[i]));
    EXPECT_EQ(node->fired, fired[i]) << "report " << i;
  }
  EXPECT_EQ(node->listener, nullptr) << "the last building ends the listening";
  // The atom removes handles from the node's own argument, so NONE in the first place means that
  // the list is empty.
  EXPECT_EQ(node->args[0]->value_as_object_list()[0], NONE) << "every building left the list";
  // The reset makes the node listen again and puts its count back to 0, but leaves the argument as
  // the matches left it. The three reports that follow therefore find no building to count.
  node->reset();
  ASSERT_NE(node->listener, nullptr);
  for (object* o : b) script_raise_event(script_event_of(2, o->handle));
  EXPECT_EQ(node->fired, 0) << "the list stays empty";
}

TEST_F(script_event_atoms, building_events_are_not_heard_while_riding_shotgun) {
  object* b = building();
  ASSERT_NE(b, nullptr) << message();
  char single[128], list[160];
  std::snprintf(single, sizeof single, "<event>building_destroyed<object>%x</object></event>", b->handle);
  // The list holds a single building, so one wrongly accepted report would empty it and the later
  // one could not fire.
  std::snprintf(list, sizeof list, "<event>num_buildings_damaged<object_list><object>%x</object></object_list></event>",
                b->handle);
  script_event* destroyed = listen(single);
  script_event* damaged = listen(list);
  // Both pointers are needed below; listen gives null for an element that does not build.
  ASSERT_TRUE(destroyed && damaged);
  // The gate has to be asked before the list is touched. Were the handle removed first, the same
  // report would fail once the gate opens again, and damaged->fired would stay at 0.
  g_riding_shotgun = true;
  script_raise_event(script_event_of(2, b->handle));
  script_raise_event(script_event_of(0, b->handle));
  EXPECT_EQ(destroyed->fired + damaged->fired, 0);
  g_riding_shotgun = false;
  // The same two records as before, so the change of the flag alone accounts for the different
  // result.
  script_raise_event(script_event_of(2, b->handle));
  script_raise_event(script_event_of(0, b->handle));
  EXPECT_EQ(destroyed->fired, 1);
  EXPECT_EQ(damaged->fired, 1) << "the gate took nothing out of the list";
}

// In several of these cases the handle in the record equals the argument and still must not fire,
// because the object behind it is of the wrong class or type.
TEST_F(script_event_atoms, a_handle_answers_only_for_the_class_its_test_names) {
  restricted_areas_world_load();
  // Unlike the other objects here, the area is created with properties of its own, a position and
  // a box, which are passed in this block.
  prop_block block;
  const float xyz[3] = {0.0f, 0.0f, 0.0f}, box[6] = {-5, -1, -5, 5, 1, 5};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_set_value(&block, pk_bb.hash, box, sizeof box);
  object_restricted_area* area =
      restricted_area_from_object(object_create(w_, class_id("object_restricted_area"), &block, zone_, NONE));
  navpoint* patrol = navpoint_from_object(create("navpoint", {}, zone_));
  navpoint* ground = navpoint_from_object(create("navpoint", {}, zone_));
  // Neither an area, a navpoint nor a building, so it stands for the wrong class in the cases
  // below.
  object* other = probe({}, zone_);
  ASSERT_NE(area, nullptr) << message();
  ASSERT_TRUE(patrol && ground) << message();
  ASSERT_NE(other, nullptr) << message();
  // Only this navpoint is made a patrol node. The other keeps the type it was created with, and
  // that must not match.
  patrol->navpoint_type = NAVPOINT_PATROL;
  // A patrol node's record: its second word is the node.
  const uint32_t at_patrol[2] = {0x51, patrol->handle}, at_ground[2] = {0x51, ground->handle};
  // player_exit_restricted_area and building_destroyed are each given the probe's handle in both
  // argument and record, and are turned down by class. player_under_attack takes the same probe,
  // since for an object that is not a squad equal handles are enough; 0x12 is another handle and
  // does not fire.
  const struct {
    const char* event;
    object_handle argument;
    script_event_record record;
    int fired;
  } cases[] = {
      {"player_enter_restricted_area", area->handle, {23, {area->handle}}, 1},
      {"player_exit_restricted_area", other->handle, {24, {other->handle}}, 0},
      {"patrol_any_squad_reached_node", patrol->handle, {49, {0x51}, at_patrol}, 1},
      {"patrol_any_squad_reached_node", ground->handle, {49, {0x51}, at_ground}, 0},
      // Not a squad: only the attacker itself.
      {"player_under_attack", other->handle, {45, {other->handle}}, 1},
      {"player_under_attack", other->handle, {45, {0x12}}, 0},
      {"building_destroyed", other->handle, {2, {other->handle}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    char text[128];
    // The argument is written in hexadecimal without a prefix, like the handles in MATCHES.
    std::snprintf(text, sizeof text, "<event>%s<object>%x</object></event>", c.event, c.argument);
    script_event* node = listen(text);
    ASSERT_NE(node, nullptr);
    script_raise_event(c.record);
    EXPECT_EQ(node->fired, c.fired);
  }
  // A disabled area is not entered.
  area->flags |= RESTRICTED_AREA_DISABLED;
  // The same event, area and record as in the first case, which fired. Only the flag has changed,
  // so it alone must stop the match.
  char text[128];
  std::snprintf(text, sizeof text, "<event>player_enter_restricted_area<object>%x</object></event>", area->handle);
  script_event* node = listen(text);
  ASSERT_NE(node, nullptr);
  script_raise_event(script_event_of(23, area->handle));
  EXPECT_EQ(node->fired, 0);
}

}  // namespace
