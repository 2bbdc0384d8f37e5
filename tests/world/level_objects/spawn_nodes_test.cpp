// Spawn nodes: the probabilities as read, the roll once per range entry, the day/night re-roll of
// squad nodes, the respawn timer by speed, the hostage and walker rules, the player's parked
// vehicle, and the player's respawn vehicle record in the saved game.
#include <cstring>
#include <vector>

#include "app/calendar.h"
#include "app/mission_flow.h"
#include "base/cfile.h"
#include "base/clock.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "characters/teams.h"
#include "game/spawn_node_wiring.h"
#include "tests/world/level_objects/road_fixture.h"
#include "tests/world/node_types_fixture.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/safehouse.h"
#include "world/level_objects/spawn_node_hooks.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_hooks.h"
#include "world/level_objects/squad_life.h"
#include "world/object_stream.h"

namespace {

// Serves as both the name and the identity of the one fake character: the hooks hand out this
// pointer as the opaque character record, and the name hook casts it back to a string.
const char CHARACTER[] = "soldier";
// The hooks below are lambdas without captures, so the world and zone they need live at namespace
// scope. SetUp fills them in for each test.
world* g_world = nullptr;
world_zone* g_zone = nullptr;
// Counted by the vehicle hook that SetUp installs. A test that puts its own hook in its place no
// longer moves this count.
int g_vehicles_made = 0;
// What the fake vehicles report: the last vehicle of the player, its type and state.
object_handle g_last_vehicle = OBJECT_HANDLE_NONE;
bool g_vehicle_alive = true;
const char* g_vehicle_type = "demo_car";
bool g_walker = false;
int32_t g_vehicle_class = 0;

// The clock takes microseconds, so 1 ms is passed as 1000, and both of its arguments move by the
// same amount. The widening comes before the multiplication, which keeps long steps from
// overflowing an int.
void advance_ms(int ms) { game_clock_advance(static_cast<int64_t>(ms) * 1000, static_cast<int64_t>(ms) * 1000); }

// Stands in for characters and vehicles alike, so the handle a node keeps belongs to a real object
// in the world. It gives OBJECT_HANDLE_NONE when creation fails and can be used once SetUp has set
// the world and zone.
object_handle make_probe(const vector3& at) {
  prop_block block;
  const float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  object* o = object_create(g_world, class_id("test_probe"), &block, g_zone, OBJECT_HANDLE_NONE);
  return o ? o->handle : OBJECT_HANDLE_NONE;
}

// Runs the real spawn nodes against fake characters and vehicles, with a probe as the player in
// the middle of the zone. Tests steer it through the g_ variables, the clock, clock_hour and the
// player's position.
class spawn_nodes_test : public road_world {
 protected:
  // The base comes first because the world and zone are copied from it. The reset clock and the
  // fixed seed make timers and rolls the same in every run, and hour 12 selects the day
  // probabilities.
  void SetUp() override {
    road_world::SetUp();
    game_clock_reset();
    random_seed(11);
    clock_hour = 12;
    mission_flow.running_mission = -1;
    g_world = w_;
    g_zone = zone_;
    g_vehicles_made = 0;
    g_last_vehicle = OBJECT_HANDLE_NONE;
    g_vehicle_alive = true;
    g_vehicle_type = "demo_car";
    g_walker = false;
    g_vehicle_class = 0;
    squad_object_hooks_get().spawn_character = [](const char*, const vector3& at, const matrix33&) {
      return make_probe(at);
    };
    // Gives the same character whatever the team, while the lookup by name below knows "soldier"
    // alone. A spawn set with another name therefore finds no character.
    squad_definition_hooks_get().character_for_team = [](int, int32_t*) -> const void* { return CHARACTER; };
    squad_definition_hooks_get().character_find = [](const char* name) -> const void* {
      return strcmp(name, CHARACTER) == 0 ? CHARACTER : nullptr;
    };
    squad_definition_hooks_get().character_team = [](const void*) { return 1; };
    squad_definition_hooks_get().character_name = [](const void* c) { return static_cast<const char*>(c); };
    level_area_hooks_get().vehicle_create = [](const char*, const vector3& at, const matrix33&) {
      ++g_vehicles_made;
      return make_probe(at);
    };
    spawn_node_hooks& h = spawn_node_hooks_get();
    // Every probe counts as a vehicle of the reported type.
    h.vehicle = [](object_handle v, spawn_vehicle_view* out) {
      const object* o = object_from_handle(v);
      // A handle that no longer resolves is not a vehicle, so a vehicle that has left the world is
      // reported as absent rather than as dead.
      if (!o) return false;
      *out = spawn_vehicle_view{};
      // Either the test's switch or the destruction of the probe makes the vehicle count as dead.
      out->alive = g_vehicle_alive && !o->is_being_destroyed();
      out->type = g_vehicle_type;
      out->position = o->position;
      return true;
    };
    h.vehicle_type_is_walker = [](const char*) { return g_walker; };
    h.vehicle_type_class = [](const char*) { return g_vehicle_class; };
    h.vehicle_type_known = [](const char* type) { return strcmp(type, "demo_car") == 0; };
    h.player_last_vehicle = [] { return g_last_vehicle; };
    squad_tables_clear();
    xml_node* t = xtbl_open_text(
        "<root><Table><Squads><Name>patrol</Name><team_name>VIZ</team_name><member_count>2</member_count></Squads>"
        "<Vehicle_Spawn_Group><Name>cars</Name><Vehicle>demo_car</Vehicle></Vehicle_Spawn_Group></Table></root>");
    ASSERT_NE(t, nullptr);
    squad_definitions_load_from(t);
    spawn_vehicle_groups_load_from(t);
    xtbl_close(t);
    // Set by hand, since the zone is built here rather than loaded.
    zone_->state = ZONE_STATE_OBJECTS_CREATED;
    centre_ = (zone_->bounds_min + zone_->bounds_max) * 0.5f;
    centre_.y = 0.0f;
    player_ = probe(centre_, zone_);
    // The local player is an ordinary probe, so a test moves the player by writing its position.
    local_player_set_handle(player_->handle);
    spawn_nodes_reset();
    // The patrol needs a start navpoint, given by handle, so the navpoint is made first. The
    // patrol then serves as the parent of the squad nodes.
    navpoint* start = point(centre_, NAVPOINT_PATROL);
    ASSERT_NE(start, nullptr) << thread_scratch_text();
    prop_block patrol;
    place(&patrol, centre_);
    const object_handle first = start->handle;
    prop_block_set_value(&patrol, pk_patrol_start.hash, &first, 4);
    patrol_ = make("object_patrol", &patrol);
    ASSERT_NE(patrol_, nullptr) << thread_scratch_text();
  }
  // Hooks, the respawn vehicle and the hour are global and would carry over into the next test.
  // The squad tables are cleared after the world is torn down, so its nodes and squads do not
  // outlive their definitions.
  void TearDown() override {
    local_player_set_handle(OBJECT_HANDLE_NONE);
    squad_object_hooks_reset();
    squad_definition_hooks_reset();
    level_area_hooks_reset();
    spawn_node_hooks_reset();
    player_respawn_vehicle_set(nullptr);
    population_spawn_hooks_reset();
    safehouses_world_load();
    clock_hour = 12;
    road_world::TearDown();
    squad_tables_clear();
    orders_world_reset();
  }

  // A node of the class at an offset from the centre, low-tag (a zone-file handle) or high-tag (a
  // run-time one); `edit` adds properties.
  object* node(const char* class_name, vector3 offset, bool low_tag, void (*edit)(prop_block*),
               object_handle parent = OBJECT_HANDLE_NONE) {
    prop_block block;
    place(&block, centre_ + offset);
    if (edit) edit(&block);
    object* o = nullptr;
    if (low_tag) {
      // A low-tag handle is the zone's top byte joined to a counter that starts at 0x100 and goes
      // up by one per node, so handles within one test do not collide. This way of creating takes
      // no block, so the properties are given when the object is added to the world.
      o = object_create_with_handle(w_, class_id(class_name), (zone_->handle_tag & 0xff000000u) | next_low_++, parent);
      if (o && !object_add_to_world(w_, o, &block)) o = nullptr;
    } else {
      o = object_create(w_, class_id(class_name), &block, zone_, parent);
    }
    EXPECT_NE(o, nullptr) << thread_scratch_text();
    if (o) object_stream_in(o, w_);  // the zone is loaded
    return o;
  }

  // The node stands about 7 m from the centre, where the player starts. The patrol as its parent
  // is what gives its squad patrol orders.
  object_squad_spawn_node* squad_node(bool low_tag, void (*edit)(prop_block*)) {
    return squad_spawn_node_from_object(node("object_squad_spawn_node", {5, 0, 5}, low_tag, edit, patrol_->handle));
  }

  // One run of the pass, a second on (the pass runs every 250..500 ms).
  void pass() {
    // One second is longer than the longest interval of 500 ms, so the update below does not skip
    // its pass.
    advance_ms(1000);
    spawn_nodes_update();
  }

  void walk_to(vector3 offset) { player_->position = centre_ + offset; }

  probe_object* player_ = nullptr;
  object* patrol_ = nullptr;
  vector3 centre_;
  uint32_t next_low_ = 0x00000100u;
};

// A plain function, because node() takes a function pointer. An edit that needs values of its test
// reads them from statics, as a capturing lambda would not convert.
void squad_def(prop_block* b) { prop_block_add_string("patrol", b, pk_squad_def); }
void cars(prop_block* b) { prop_block_add_string("cars", b, pk_spawn_set); }

TEST_F(spawn_nodes_test, probabilities_are_clamped_and_the_night_one_defaults_to_the_day_one) {
  // A day value of 1.7 is clamped to 1, and the missing night value becomes 1 too, not 1.7. A
  // night value of -3 becomes 0 and leaves the day value of 0.4 alone.
  const struct {
    float day;
    bool has_night;
    float night;
    float expected_day, expected_night;
  } cases[] = {{0.3f, false, 0.0f, 0.3f, 0.3f},
               {1.7f, false, 0.0f, 1.0f, 1.0f},
               {-0.2f, true, 0.5f, 0.0f, 0.5f},
               {0.4f, true, -3.0f, 0.4f, 0.0f}};
  static float s_day, s_night;
  static bool s_has_night;
  for (const auto& c : cases) {
    s_day = c.day;
    s_night = c.night;
    s_has_night = c.has_night;
    object_vehicle_spawn_node* v =
        vehicle_spawn_node_from_object(node("object_vehicle_spawn_node", {0, 0, 400}, true, [](prop_block* b) {
          cars(b);
          prop_block_set_value(b, pk_spawn_prob.hash, &s_day, 4);
          if (s_has_night) prop_block_set_value(b, pk_night_spawn_prob.hash, &s_night, 4);
        }));
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v->spawn_prob, c.expected_day) << c.day;
    EXPECT_FLOAT_EQ(v->night_spawn_prob, c.expected_night) << c.day;
    // Hour 23 counts as night, so the same node now answers with its other probability. Noon is
    // put back before the next case.
    clock_hour = 23;
    EXPECT_FLOAT_EQ(spawn_node_probability(*v), c.expected_night) << "at night";
    clock_hour = 12;
  }
}

TEST_F(spawn_nodes_test, a_node_rolls_once_per_range_entry_and_rolls_again_on_coming_back) {
  static float s_prob = 0.0f;
  s_prob = 0.0f;
  object_vehicle_spawn_node* v =
      vehicle_spawn_node_from_object(node("object_vehicle_spawn_node", {10, 0, 0}, true, [](prop_block* b) {
        cars(b);
        prop_block_set_value(b, pk_spawn_prob.hash, &s_prob, 4);
      }));
  ASSERT_NE(v, nullptr);
  pass();
  // The flag records that a roll took place, not that it was won. With a probability of 0 the node
  // is marked and has no vehicle.
  EXPECT_EQ(v->flags & SPAWN_NODE_ROLLED, SPAWN_NODE_ROLLED) << "in range: rolled (and lost)";
  // From here another roll is certain to win, so a vehicle made while the player stays in range
  // would show that the node had rolled twice.
  v->spawn_prob = v->night_spawn_prob = 1.0f;
  pass();
  EXPECT_EQ(g_vehicles_made, 0) << "one roll per range entry";
  // 300 m is out of the node's range, and the pass there clears the roll. Returning alone would
  // not do, because the node must be seen out of range once.
  walk_to({0, 0, 300});
  pass();
  EXPECT_EQ(v->flags & SPAWN_NODE_ROLLED, 0u) << "out of range the roll is lost";
  walk_to({0, 0, 0});
  pass();
  EXPECT_EQ(g_vehicles_made, 1) << "back in range: a second chance";
  EXPECT_NE(v->vehicle, OBJECT_HANDLE_NONE);
  EXPECT_EQ(spawn_node_link(v->vehicle), v->handle) << "the vehicle keeps the node's link";
}

TEST_F(spawn_nodes_test, at_18_00_squad_nodes_reroll_with_the_night_probability_and_a_loser_releases_its_squad) {
  // Without a day probability in the block the node wins its daytime roll. Just the night value is
  // set, to 0, so the roll after 18:00 is certain to lose.
  object_squad_spawn_node* n = squad_node(true, [](prop_block* b) {
    squad_def(b);
    const float night = 0.0f;
    prop_block_set_value(b, pk_night_spawn_prob.hash, &night, 4);
  });
  ASSERT_NE(n, nullptr);
  pass();
  pass();
  object_squad* s = squad_from_handle(n->squad);
  ASSERT_NE(s, nullptr) << "by day the node spawned its squad";
  EXPECT_EQ(squad_orders_kind(s), ORDERS_KIND_PATROL) << "default orders from the patrol parent";
  clock_hour = 18;
  // The clock has not moved since the last pass, so the change of hour must bring the new roll at
  // once and not wait for the next interval.
  spawn_nodes_update();
  EXPECT_EQ(n->squad, OBJECT_HANDLE_NONE) << "the node lost its roll";
  s = squad_from_handle(s->handle);
  // The squad may have left the world, be on its way out or just be released. Each of these counts
  // as the node letting go of it.
  EXPECT_TRUE(!s || s->is_being_destroyed() || (s->squad_flags & SQUAD_RELEASED)) << "its squad is released";
}

TEST_F(spawn_nodes_test, a_destroyed_squad_is_due_again_after_its_respawn_speed) {
  const struct {
    const char* speed;
    int32_t delay_ms;  // -1: never
  } cases[] = {{"Fast", 30000}, {"Medium", 120000}, {"None", -1}};
  static const char* s_speed;
  for (const auto& c : cases) {
    s_speed = c.speed;
    object_squad_spawn_node* n = squad_node(true, [](prop_block* b) {
      squad_def(b);
      prop_block_add_string(s_speed, b, pk_respawn_speed);
    });
    ASSERT_NE(n, nullptr);
    pass();
    pass();
    object_squad* s = squad_from_handle(n->squad);
    ASSERT_NE(s, nullptr) << c.speed;
    squad_destroy(s);
    // The pass notices that the squad is gone and starts the timer, so the whole delay is still
    // left when it is checked below.
    pass();  // the timer starts
    if (c.delay_ms < 0) {
      EXPECT_FALSE(timestamp_valid(n->respawn_time)) << "no timer without a speed";
      // Twenty steps of a minute are ten times the "Medium" delay of two minutes, and the update
      // runs after each step.
      for (int i = 0; i < 20; ++i) advance_ms(60000), spawn_nodes_update();
      const object_squad* left = squad_from_handle(n->squad);
      EXPECT_TRUE(!left || left->is_being_destroyed()) << "never respawned by the timer";
      continue;
    }
    EXPECT_EQ(timestamp_time_left(n->respawn_time), c.delay_ms) << c.speed;
    // For "Fast" this moves 29999 ms, at which the respawn is not due, and one more makes the full
    // 30000.
    advance_ms(c.delay_ms - 1);
    spawn_nodes_update();
    EXPECT_EQ(n->flags & SQUAD_NODE_RESPAWN_DUE, 0u) << c.speed << ": 1 ms early";
    advance_ms(1);
    // Called directly instead of through the pass, whose interval could hide which millisecond
    // made the respawn due.
    squad_spawn_node_respawn_timer(n, false);
    EXPECT_EQ(n->flags & SQUAD_NODE_RESPAWN_DUE, SQUAD_NODE_RESPAWN_DUE) << c.speed;
    EXPECT_EQ(n->flags & SPAWN_NODE_ROLLED, 0u) << "due, the node rolls again";
    pass();
    ASSERT_NE(squad_from_handle(n->squad), nullptr) << c.speed << ": respawned";
    // Spawning uses up the respawn: both the due flag and the timer are cleared, so the next loss
    // starts afresh.
    EXPECT_EQ(n->flags & SQUAD_NODE_RESPAWN_DUE, 0u);
    EXPECT_FALSE(timestamp_valid(n->respawn_time));
    squad_destroy(squad_from_handle(n->squad));
    // The node is removed together with its squad, so the next case is not disturbed by a second
    // node at the same place.
    object_destroy(n, w_, false);
  }
}

// An action node's "Spawn Child" reference goes through its parent: a vehicle node's vehicle, a
// character node's character, a squad node's squad (while it has no leader); nothing through any
// other parent.
TEST_F(spawn_nodes_test, an_action_node_under_a_spawn_node_refers_to_what_the_node_keeps) {
  test_action_node_types_load();
  object_vehicle_spawn_node* cars_node =
      vehicle_spawn_node_from_object(node("object_vehicle_spawn_node", {10, 0, 0}, false, cars));
  object_npc_spawn_node* people_node =
      npc_spawn_node_from_object(node("object_npc_spawn_node", {6, 0, 0}, false,
                                      [](prop_block* b) { prop_block_add_string(CHARACTER, b, pk_spawn_set); }));
  object_squad_spawn_node* squads_node = squad_node(false, squad_def);
  ASSERT_TRUE(cars_node && people_node && squads_node);
  // The vehicle and the character are put into their nodes by hand, so these two references do not
  // depend on a roll. The squad does come from its node, through the passes below.
  cars_node->vehicle = make_probe(centre_ + vector3{10, 0, 0});
  people_node->npc = make_probe(centre_ + vector3{6, 0, 0});
  pass();
  pass();
  object_squad* squad = squad_from_handle(squads_node->squad);
  ASSERT_NE(squad, nullptr);
  // Makes an action node as a child of the given object. The parent link is all that tells one
  // case from another.
  const auto under = [&](object* parent) {
    return action_node_from_object(node(
        "object_action_node", {0, 0, 3}, false,
        [](prop_block* b) { prop_block_add_string(TEST_ACTION_NODE_TYPE, b, pk_animation_type); }, parent->handle));
  };
  struct {
    object* parent;
    object_handle expected;
  } const cases[] = {{cars_node, cars_node->vehicle},
                     {people_node, people_node->npc},
                     {squads_node, squad->handle},  // a squad without a leader stands for itself
                     {patrol_, OBJECT_HANDLE_NONE}};
  for (const auto& c : cases) {
    action_node* a = under(c.parent);
    ASSERT_NE(a, nullptr);
    const object* ref = action_node_get_reference_object(a, ACTION_NODE_REF_SPAWN_CHILD);
    EXPECT_EQ(ref ? ref->handle : OBJECT_HANDLE_NONE, c.expected) << c.parent->get_class_name();
    // The parent reference works below any of the four, so the empty result for the patrol comes
    // from the kind of parent and not from a broken link.
    EXPECT_EQ(action_node_get_reference_object(a, ACTION_NODE_REF_PARENT), c.parent);
  }
}

TEST_F(spawn_nodes_test, a_hostage_node_never_spawns_by_itself) {
  object_npc_spawn_node* n =
      npc_spawn_node_from_object(node("object_npc_spawn_node", {5, 0, 0}, true,
                                      [](prop_block* b) { prop_block_add_string("Hostages_VIZ", b, pk_spawn_set); }));
  ASSERT_NE(n, nullptr);
  // The name of the spawn set alone marks the node. No probability is given in the block, yet both
  // end up at 0, so no roll can be won.
  EXPECT_EQ(n->flags & NPC_NODE_HOSTAGE, NPC_NODE_HOSTAGE);
  EXPECT_EQ(n->spawn_prob, 0.0f);
  EXPECT_EQ(n->night_spawn_prob, 0.0f);
  // Twenty forced runs that do not wait for the pass interval, enough to show that no repeated
  // roll lets the node through.
  for (int i = 0; i < 20; ++i) spawn_nodes_process_now();
  EXPECT_EQ(n->npc, OBJECT_HANDLE_NONE);
  // A node of a known character spawns it.
  object_npc_spawn_node* plain =
      npc_spawn_node_from_object(node("object_npc_spawn_node", {6, 0, 0}, true,
                                      [](prop_block* b) { prop_block_add_string(CHARACTER, b, pk_spawn_set); }));
  ASSERT_NE(plain, nullptr);
  spawn_nodes_process_now();
  EXPECT_NE(plain->npc, OBJECT_HANDLE_NONE);
  EXPECT_EQ(object_get_team(plain), 1) << "the node gives its group's team";
}

TEST_F(spawn_nodes_test, a_low_tag_walker_node_spawns_nothing_once_walkers_are_disallowed) {
  // Set before the nodes are made, because a node takes its walker flag from its vehicle group at
  // creation.
  g_walker = true;
  object_vehicle_spawn_node* low =
      vehicle_spawn_node_from_object(node("object_vehicle_spawn_node", {10, 0, 0}, true, cars));
  object_vehicle_spawn_node* high =
      vehicle_spawn_node_from_object(node("object_vehicle_spawn_node", {-10, 0, 0}, false, cars));
  ASSERT_NE(low, nullptr);
  ASSERT_NE(high, nullptr);
  EXPECT_EQ(low->flags & VEHICLE_NODE_WALKER, VEHICLE_NODE_WALKER);
  spawn_nodes_set_walkers_allowed(false);
  spawn_nodes_process_now();
  EXPECT_EQ(low->vehicle, OBJECT_HANDLE_NONE) << "walkers disallowed";
  EXPECT_NE(high->vehicle, OBJECT_HANDLE_NONE) << "a high-tag node spawns always";
  spawn_nodes_set_walkers_allowed(true);
  spawn_nodes_process_now();
  // The player has not left the range since the refusal, so being disallowed must not have used up
  // the node's one roll.
  EXPECT_NE(low->vehicle, OBJECT_HANDLE_NONE) << "allowed again";
}

TEST_F(spawn_nodes_test, the_players_last_vehicle_within_6_m_keeps_a_low_tag_node_from_spawning) {
  const struct {
    float distance;
    bool spawns;
  } cases[] = {{5.0f, false}, {7.0f, true}};
  float x = 0.0f;
  for (const auto& c : cases) {
    // Each case has a node 50 m further on, so the vehicle of one case is far outside the 6 m of
    // the other. The first node stands at x = 50 with the vehicle at 55, the second at x = 100
    // with the vehicle at 107.
    x += 50.0f;
    object_vehicle_spawn_node* n =
        vehicle_spawn_node_from_object(node("object_vehicle_spawn_node", {x, 0, 0}, true, cars));
    ASSERT_NE(n, nullptr);
    g_last_vehicle = make_probe(n->position + vector3{c.distance, 0, 0});
    spawn_nodes_process_now();
    EXPECT_EQ(n->vehicle != OBJECT_HANDLE_NONE, c.spawns) << c.distance << " m";
  }
}

// A safehouse's area holds a squad node and a vehicle node of its own (spawn_prob 0: it never wins
// a roll); a squad node stands outside. Disabling it switches off only the nodes inside; enabling
// it again switches them on and makes its vehicle; entering it makes the vehicle again once lost.
TEST_F(spawn_nodes_test, a_due_respawn_appears_where_the_placement_near_the_player_puts_it) {
  // The hook is a lambda without captures, so its answers and the count of its calls are statics,
  // set again at the start of the test.
  static int s_asked;
  static bool s_found;
  static vector3 s_place;
  s_asked = 0;
  s_found = false;
  s_place = centre_ + vector3{120.0f, 0.0f, 0.0f};
  population_spawn_hooks_get().placement_near_player = [](int32_t team, const vector3&, bool with_vehicles,
                                                          squad_placement* out, const matrix33&) {
    ++s_asked;
    *out = squad_placement{};
    // The place is filled in even when the hook answers false, so the node must go by the result
    // and not by the contents of the placement.
    out->position = s_place;
    matrix33_from_direction(out->orientation, vector3{-1.0f, 0.0f, 0.0f});
    // Accepts just a squad with a known team and no vehicle, as this node describes. A wrong
    // argument would leave the respawn waiting and fail the test below.
    return s_found && team >= 0 && !with_vehicles;
  };
  object_squad_spawn_node* n = squad_node(true, [](prop_block* b) {
    squad_def(b);
    prop_block_add_string("Fast", b, pk_respawn_speed);
  });
  ASSERT_NE(n, nullptr);
  pass();
  pass();
  ASSERT_NE(squad_from_handle(n->squad), nullptr);
  EXPECT_EQ(s_asked, 0) << "the first spawn stands at its node";
  squad_destroy(squad_from_handle(n->squad));
  pass();
  advance_ms(30000);
  // The 30000 ms of "Fast" are over. Calling the timer directly sets the due flag without a spawn
  // attempt, so the attempts below are separate steps.
  squad_spawn_node_respawn_timer(n, false);
  ASSERT_EQ(n->flags & SQUAD_NODE_RESPAWN_DUE, SQUAD_NODE_RESPAWN_DUE);
  // No place: nothing spawns and the respawn stays due.
  pass();
  EXPECT_GE(s_asked, 1);
  const object_squad* none = squad_from_handle(n->squad);
  EXPECT_TRUE(!none || none->is_being_destroyed());
  // A failed placement keeps the flag and starts no new delay, so the node can try again in the
  // next pass.
  EXPECT_EQ(n->flags & SQUAD_NODE_RESPAWN_DUE, SQUAD_NODE_RESPAWN_DUE);
  // A place: the squad appears there, facing as it was placed.
  s_found = true;
  pass();
  const object_squad* s = squad_from_handle(n->squad);
  ASSERT_NE(s, nullptr);
  // The hook's point lies 120 m from the centre and the node about 7 m from it, so the squad
  // cannot have been made at its node.
  EXPECT_NEAR(vector3_distance(s->position, s_place), 0.0f, 1e-3f);
  EXPECT_NEAR(s->orientation.forward.x, -1.0f, 1e-4f);
  EXPECT_EQ(n->flags & SQUAD_NODE_RESPAWN_DUE, 0u);
}

TEST_F(spawn_nodes_test, a_safehouse_switches_the_nodes_inside_it_and_respawns_its_vehicles) {
  object* house = node("object_safehouse", {40, 0, 0}, false, [](prop_block* b) {
    const uint8_t visible = 1;
    prop_block_set_value(b, pk_visible.hash, &visible, 1);
  });
  ASSERT_NE(house, nullptr);
  object_safehouse* s = safehouse_from_object(house);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(node(
                "trigger_region", {40, 0, 0}, false,
                [](prop_block* b) {
                  // The lower corner comes first, then the upper one. Around the region's position
                  // this covers x from 30 to 50 and z from -10 to 10, measured from the centre.
                  const float bb[6] = {-10, -5, -10, 10, 5, 10};
                  prop_block_set_value(b, pk_bb.hash, bb, sizeof bb);
                },
                s->handle),
            nullptr);
  object* inside = node("object_squad_spawn_node", {42, 0, 3}, true, squad_def, patrol_->handle);
  // At x = 60 it is 10 m beyond the region's edge, while the nodes at x = 42 and x = 45 are within
  // it.
  object* outside = node("object_squad_spawn_node", {60, 0, 0}, true, squad_def, patrol_->handle);
  // The safehouse is its parent, which puts the node on the safehouse's own list. The probability
  // of 0 means that a vehicle in it was made by the safehouse and not by a roll.
  object_vehicle_spawn_node* garage = vehicle_spawn_node_from_object(node(
      "object_vehicle_spawn_node", {45, 0, -4}, true,
      [](prop_block* b) {
        cars(b);
        const float never = 0.0f;
        prop_block_set_value(b, pk_spawn_prob.hash, &never, 4);
      },
      s->handle));
  ASSERT_NE(inside, nullptr);
  ASSERT_NE(outside, nullptr);
  ASSERT_NE(garage, nullptr);
  // The region and the vehicle node were made after the safehouse had streamed in, so its lists do
  // not hold them yet. Streaming it out and in again collects them.
  s->stream_in_out(false);  // streamed in again: its lists of regions and vehicle nodes
  s->stream_in_out(true);
  ASSERT_EQ(s->vehicle_node_count, 1);
  // Squad nodes and vehicle nodes keep their flags in different types, so the object is tried as a
  // squad node first and otherwise taken as a vehicle node.
  const auto disabled = [](object* o) {
    return (squad_spawn_node_from_object(o) ? squad_spawn_node_from_object(o)->flags
                                            : vehicle_spawn_node_from_object(o)->flags) &
           SPAWN_NODE_DISABLED;
  };

  safehouse_disable(s, 3);
  EXPECT_TRUE(disabled(inside));
  EXPECT_TRUE(disabled(garage));
  EXPECT_FALSE(disabled(outside)) << "outside the safehouse's area";
  EXPECT_EQ(garage->vehicle, OBJECT_HANDLE_NONE);

  safehouse_enable(3, s);
  EXPECT_FALSE(disabled(inside));
  EXPECT_FALSE(disabled(garage));
  // Enabling makes the vehicle within the call, with no pass in between.
  EXPECT_NE(garage->vehicle, OBJECT_HANDLE_NONE) << "enabling makes its vehicle";
  EXPECT_EQ(g_vehicles_made, 1);
  safehouses_update_pass();
  EXPECT_EQ(g_vehicles_made, 1) << "the player is outside";

  ASSERT_TRUE(object_destroy_by_handle(garage->vehicle, w_, false));
  // Inside the region, so the next pass makes this the current safehouse. The vehicle was
  // destroyed just before, which leaves something to make again.
  walk_to({41, 0, 1});
  safehouses_update_pass();
  EXPECT_EQ(safehouse_current(), s->handle);
  EXPECT_NE(garage->vehicle, OBJECT_HANDLE_NONE) << "entering makes the lost vehicle again";
  EXPECT_EQ(g_vehicles_made, 2);
  safehouses_update_pass();
  // Entering is what makes the vehicle. A further pass with the player inside and the vehicle
  // still there must not raise the count above 2.
  EXPECT_EQ(g_vehicles_made, 2) << "staying inside keeps the vehicle it has";
}

// ---- the saved record ----

std::vector<uint8_t> saved_record() {
  // The buffer is larger than the record needs and is cut to the position after writing, so
  // comparing the results also checks the record's exact length.
  std::vector<uint8_t> buffer(256);
  cfile* f = cf_open_memory(buffer.data(), buffer.size(), "wb");
  EXPECT_TRUE(player_respawn_vehicle_save(f));
  buffer.resize(static_cast<size_t>(cf_tell(f)));
  cf_close(f);
  return buffer;
}

// The size of the bytes is passed as the length of the section, which is the limit a damaged
// record must not make the reader cross.
bool load_record(std::vector<uint8_t> bytes) {
  cfile* f = cf_open_memory(bytes.data(), bytes.size(), "rb");
  const bool ok = player_respawn_vehicle_load(f, static_cast<uint32_t>(bytes.size()));
  cf_close(f);
  return ok;
}

TEST_F(spawn_nodes_test, the_respawn_vehicle_round_trips_as_length_characters_and_a_zero_byte) {
  g_last_vehicle = make_probe(centre_);
  const std::vector<uint8_t> bytes = saved_record();
  // A 16-bit length with the low byte first, eight characters, then a zero byte that the length
  // does not count: 2 + 8 + 1 = 11 bytes.
  const std::vector<uint8_t> expected = {8, 0, 'd', 'e', 'm', 'o', '_', 'c', 'a', 'r', 0};
  EXPECT_EQ(bytes, expected);
  // The stored name is cleared before loading, so "demo_car" can come from nowhere but the record.
  player_respawn_vehicle_set(nullptr);
  ASSERT_TRUE(load_record(bytes)) << thread_scratch_text();
  ASSERT_NE(player_respawn_vehicle(), nullptr);
  EXPECT_STREQ(player_respawn_vehicle(), "demo_car");
  // A name the vehicles table does not hold gives none.
  ASSERT_TRUE(load_record({4, 0, 'b', 'o', 'a', 't', 0}));
  EXPECT_EQ(player_respawn_vehicle(), nullptr);
}

TEST_F(spawn_nodes_test, a_walker_a_tank_or_a_dead_vehicle_writes_the_empty_name) {
  // Each row departs in one respect from a living "demo_car" of class 0 that is no walker, so a
  // failure points to the rule that was broken.
  const struct {
    const char* what;
    bool alive, walker;
    int32_t vehicle_class;
    bool present;
  } cases[] = {{"walker", true, true, 0, true},
               {"class 3", true, false, 3, true},
               {"class 4", true, false, 4, true},
               {"dead", false, false, 0, true},
               {"none", true, false, 0, false}};
  // A length of 0 and the closing byte. The record is written even when there is no vehicle to
  // keep, so the reader can rely on finding one.
  const std::vector<uint8_t> empty = {0, 0, 0};
  for (const auto& c : cases) {
    g_vehicle_alive = c.alive;
    g_walker = c.walker;
    g_vehicle_class = c.vehicle_class;
    g_last_vehicle = c.present ? make_probe(centre_) : OBJECT_HANDLE_NONE;
    EXPECT_EQ(saved_record(), empty) << c.what;
  }
}

TEST_F(spawn_nodes_test, a_damaged_record_is_refused_with_its_reason) {
  // A name is stored first, so the check at the end can tell a refused record from one that
  // cleared or overwrote it.
  player_respawn_vehicle_set("demo_car");
  const std::vector<std::vector<uint8_t>> damaged = {
      {},                                              // no length
      {9},                                             // half a length
      {8, 0, 'd', 'e', 'm', 'o'},                      // characters past the section
      {0xff, 0xff, 'a', 0},                            // a length far past it
      {3, 0, 'a', 0, 'b', 0},                          // a zero byte inside the name
      {8, 0, 'd', 'e', 'm', 'o', '_', 'c', 'a', 'r'},  // no closing byte
  };
  for (const std::vector<uint8_t>& bytes : damaged) {
    EXPECT_FALSE(load_record(bytes)) << bytes.size() << " bytes";
    // The reason is left in the thread's scratch text, and the words looked for name the part of
    // the save that was refused.
    EXPECT_NE(strstr(thread_scratch_text(), "respawn vehicle"), nullptr) << thread_scratch_text();
  }
  EXPECT_STREQ(player_respawn_vehicle(), "demo_car") << "a refused record changes nothing";
}

TEST_F(spawn_nodes_test, the_level_objects_section_holds_the_breaks_then_the_record_and_older_saves_none) {
  // A living last vehicle, so the new form of the section carries a name and not an empty record.
  g_last_vehicle = make_probe(centre_);
  // A section frame (marker, end) around the contents, as the saved world writes it.
  auto framed = [](bool with_record) {
    std::vector<uint8_t> buffer(256);
    cfile* f = cf_open_memory(buffer.data(), buffer.size(), "wb");
    cf_write_int(0, f);
    // A placeholder for the end, which is not known until the contents are written. It is filled
    // in at offset 4 afterwards.
    cf_write_int(0, f);
    if (with_record) {
      EXPECT_TRUE(level_objects_section_save(f));
    } else {
      // The older form: the count of breaks ends the section, so the file is 12 bytes long with
      // its end at 12.
      cf_write_int(0, f);  // no road breaks, nothing after them
    }
    const int32_t end = static_cast<int32_t>(cf_tell(f));
    cf_seek(f, 4, SEEK_SET);
    cf_write_int(end, f);
    buffer.resize(static_cast<size_t>(end));
    cf_close(f);
    return buffer;
  };
  for (bool with_record : {true, false}) {
    std::vector<uint8_t> bytes = framed(with_record);
    // Set before both loads, so that an older save must clear the name and cannot pass by leaving
    // it untouched.
    player_respawn_vehicle_set("demo_car");
    cfile* f = cf_open_memory(bytes.data(), bytes.size(), "rb");
    // Skips the marker and the end, as the section's reader starts at its contents.
    cf_seek(f, 8, SEEK_SET);
    EXPECT_TRUE(level_objects_section_load(f)) << thread_scratch_text();
    // The reader must stop exactly at the end of the section, with or without the record, or
    // whatever follows in a save would be read from the wrong place.
    EXPECT_EQ(cf_tell(f), static_cast<int64_t>(bytes.size()));
    cf_close(f);
    EXPECT_EQ(player_respawn_vehicle() != nullptr, with_record) << with_record;
  }
}

}  // namespace

// Holds a squad node back through the population's readiness hook, then lets it go and follows the
// vehicle type. The type is picked for the squad's team and the node's group, and the name picked
// is what reaches the vehicle hook.
TEST_F(spawn_nodes_test, a_squad_node_waits_while_its_types_are_not_in_memory_and_takes_the_teams_vehicle_type) {
  static bool s_ready;
  static std::vector<std::pair<int32_t, const char*>> s_asked;
  static const char* s_created_type;
  s_ready = false;
  s_asked.clear();
  s_created_type = nullptr;
  population_spawn_hooks_get().squad_node_types_ready = [](const object_squad_spawn_node*) { return s_ready; };
  population_spawn_hooks_get().squad_vehicle_type = [](int32_t team, const spawn_vehicle_group* g) -> const char* {
    // Keeps the arguments of each request, with a null name for a missing group, so the test can
    // check them once the squad is there.
    s_asked.emplace_back(team, g ? g->name : nullptr);
    return "picked_car";
  };
  // Takes the place of the fixture's hook to see the type name, so g_vehicles_made does not count
  // in this test.
  level_area_hooks_get().vehicle_create = [](const char* type, const vector3& at, const matrix33&) {
    s_created_type = type;
    return make_probe(at);
  };
  object_squad_spawn_node* n = squad_node(true, [](prop_block* b) {
    squad_def(b);
    prop_block_add_string("cars", b, pk_vehicle_type);
    const uint8_t with_vehicle = 1;
    prop_block_set_value(b, pk_squad_vehicle.hash, &with_vehicle, 1);
  });
  ASSERT_NE(n, nullptr);
  ASSERT_NE(n->vehicle_group, nullptr);
  for (int i = 0; i < 4; ++i) pass();
  EXPECT_EQ(n->squad, OBJECT_HANDLE_NONE) << "no squad while its types are not in memory";
  // The node has won its roll and keeps its claim while it waits, so the first pass after the
  // types are ready spawns the squad with no new range entry.
  EXPECT_EQ(n->flags & SPAWN_NODE_WANTS, SPAWN_NODE_WANTS) << "the node keeps waiting";
  s_ready = true;
  pass();
  object_squad* s = squad_from_handle(n->squad);
  ASSERT_NE(s, nullptr) << "the node spawns once its types are in";
  EXPECT_EQ(n->flags & SPAWN_NODE_WANTS, 0u);
  ASSERT_FALSE(s_asked.empty());
  EXPECT_EQ(s_asked[0].first, 1) << "the squad's team";
  EXPECT_STREQ(s_asked[0].second, "cars");
  EXPECT_STREQ(s_created_type, "picked_car") << "the vehicle is of the picked type";
}

namespace {

// The same group as cars() with the special flag added, so the two cases below differ in that flag
// alone.
void special_cars(prop_block* b) {
  cars(b);
  const uint8_t on = 1;
  prop_block_set_value(b, pk_special_vehicle.hash, &on, 1);
}

}  // namespace

// A vehicle node's type is the population's choice from its group, a special node's by the group's
// special choice; while none is ready the node waits and spawns once one is.
TEST_F(spawn_nodes_test, a_vehicle_node_spawns_the_populations_choice_and_waits_while_none_is_ready) {
  static const char* s_ready;
  static const char* s_made;
  static std::vector<bool> s_special;
  // Statics keep their values if the test runs twice in one process, so they are set again here.
  s_ready = s_made = nullptr;
  s_special.clear();
  population_spawn_hooks_get().vehicle_node_type = [](const spawn_vehicle_group* g, bool special, bool) -> const char* {
    EXPECT_STREQ(g ? g->name : nullptr, "cars");
    s_special.push_back(special);
    // A null result means that no type of the group can be used yet. The node must take it as a
    // reason to wait and not as a lost roll.
    return s_ready;
  };
  level_area_hooks_get().vehicle_create = [](const char* type, const vector3& at, const matrix33&) {
    s_made = type;
    return make_probe(at);
  };
  const struct {
    void (*edit)(prop_block*);
    bool special;
  } cases[] = {{cars, false}, {special_cars, true}};
  float x = 0.0f;
  for (const auto& c : cases) {
    x += 20.0f;
    s_ready = nullptr;
    // Emptied for each case, so the last entry checked below belongs to this case's node.
    s_special.clear();
    object_vehicle_spawn_node* n =
        vehicle_spawn_node_from_object(node("object_vehicle_spawn_node", {x, 0, 0}, true, c.edit));
    ASSERT_NE(n, nullptr);
    spawn_nodes_process_now();
    EXPECT_EQ(n->vehicle, OBJECT_HANDLE_NONE) << "no type ready";
    EXPECT_EQ(n->flags & SPAWN_NODE_WANTS, SPAWN_NODE_WANTS) << "the node waits";
    ASSERT_FALSE(s_special.empty());
    EXPECT_EQ(s_special.back(), c.special);
    pass();
    // A pass with nothing ready must leave the claim standing, or the node would need the player
    // to leave its range and return.
    EXPECT_EQ(n->vehicle, OBJECT_HANDLE_NONE) << "still none ready: still waiting";
    EXPECT_EQ(n->flags & SPAWN_NODE_WANTS, SPAWN_NODE_WANTS);
    s_ready = "van";
    pass();
    EXPECT_NE(n->vehicle, OBJECT_HANDLE_NONE) << "a type is ready";
    // The hook for known types accepts "demo_car" alone, yet "van" is made: the population's
    // choice reaches the vehicle hook as it is.
    EXPECT_STREQ(s_made, "van");
    EXPECT_EQ(n->flags & SPAWN_NODE_WANTS, 0u);
  }
}

// The types of a node's group are the population's: any of them makes the walker rule, a parked
// vehicle of any of them is adopted, and the player's respawn vehicle is drawn among them.
TEST_F(spawn_nodes_test, a_vehicle_groups_types_come_from_the_population) {
  static object_handle s_near = OBJECT_HANDLE_NONE;
  s_near = OBJECT_HANDLE_NONE;
  population_spawn_hooks_get().vehicle_group_types = [](const spawn_vehicle_group*, const char** out, int capacity) {
    int n = 0;
    // Writes no more names than there is room for and returns how many it wrote.
    for (const char* t : {"demo_car", "mech"})
      if (n < capacity) out[n++] = t;
    return n;
  };
  spawn_node_hooks& h = spawn_node_hooks_get();
  h.vehicle_type_is_walker = [](const char* type) { return strcmp(type, "mech") == 0; };
  // Ignores the point and the radius, so whatever the test stored counts as near. The vehicle's
  // type is then what decides whether it is adopted.
  h.vehicles_near = [](const vector3&, float, object_handle* out, int capacity) {
    if (s_near == OBJECT_HANDLE_NONE || capacity < 1) return 0;
    out[0] = s_near;
    return 1;
  };
  static const float never = 0.0f;
  object_vehicle_spawn_node* n =
      vehicle_spawn_node_from_object(node("object_vehicle_spawn_node", {10, 0, 0}, true, [](prop_block* b) {
        cars(b);
        // With both probabilities at 0 the node makes no vehicle itself, so one it holds must have
        // been adopted.
        prop_block_set_value(b, pk_spawn_prob.hash, &never, 4);
        prop_block_set_value(b, pk_night_spawn_prob.hash, &never, 4);
      }));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->flags & VEHICLE_NODE_WALKER, VEHICLE_NODE_WALKER) << "the group's second type is a walker";
  const struct {
    const char* parked;
    bool adopted;
  } parked[] = {{"bus", false}, {"mech", true}};
  for (const auto& c : parked) {
    // The type is reported for every probe, so it is changed before the probe that is to be parked
    // near the node is made.
    g_vehicle_type = c.parked;
    s_near = make_probe(n->position + vector3{2, 0, 0});
    pass();
    EXPECT_EQ(n->vehicle == s_near, c.adopted) << c.parked;
  }
  // The fake vehicle hooks are no longer needed. The population's list of types stays installed
  // and is what the draws below choose from.
  spawn_node_hooks_reset();
  object_vehicle_spawn_node* respawn =
      vehicle_spawn_node_from_object(node("object_vehicle_spawn_node", {0, 0, 30}, true, [](prop_block* b) {
        cars(b);
        const uint8_t on = 1;
        prop_block_set_value(b, pk_player_vehicle_respawn.hash, &on, 1);
      }));
  ASSERT_NE(respawn, nullptr);
  bool seen_car = false, seen_mech = false;
  // Were both types equally likely, forty draws would miss one of them about twice in a million
  // million runs. The fixed seed also makes the draws the same in every run.
  for (int i = 0; i < 40; ++i) {
    // Cleared before each draw, so the name found afterwards was chosen by that draw and is not
    // left from the one before.
    player_respawn_vehicle_set(nullptr);
    player_respawn_vehicle_choose();
    const char* chosen = player_respawn_vehicle();
    ASSERT_NE(chosen, nullptr);
    seen_car = seen_car || strcmp(chosen, "demo_car") == 0;
    seen_mech = seen_mech || strcmp(chosen, "mech") == 0;
  }
  EXPECT_TRUE(seen_car && seen_mech) << "drawn among the group's types";
}
