// Squads: reading the object (node bits, the required definition), enrolling and losing members,
// the team override, travel speeds and arrival under a driven clock, spawning near the player with
// its limits and the fodder retry, and despawning with the vehicle kept or saved.
#include <map>
#include <vector>

#include "base/clock.h"
#include "base/xtbl.h"
#include "services/script_services.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/level_objects/activity_hooks.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_hooks.h"
#include "world/level_objects/squad_life.h"
#include "world/player_services.h"
#include "world/script_event_ids.h"

namespace {

// Drives squads by direct calls, with members, vehicles and script events replaced by the globals
// that start here. The hooks are lambdas without captures and cannot reach the fixture, so they
// read and write these globals instead, and SetUp resets them before each test. A test makes a
// squad with squad(), gives it orders and range bits by hand, calls one squad function and then
// compares the squad's fields with what the hooks recorded.
std::vector<int> g_events;
// A handle without an entry is no member at all and the member hook refuses it, while an entry of
// false is a known member that is dead.
std::map<object_handle, bool> g_alive;  // the fake members and whether they live
// Read with operator[], so a member that was never given a team reports 0.
std::map<object_handle, int32_t> g_team;
bool g_mission = false;
const char CHARACTER[] = "soldier";
// Copies of the fixture's world and zone, which the creating hooks need to place their probe
// objects.
world* g_world = nullptr;
world_zone* g_zone = nullptr;
// The vehicle hook hands out this one view for whichever vehicle is asked about, so a test fills
// it just before the call that reads it.
squad_vehicle_view g_vehicle;  // what the one fake vehicle reports
bool g_vehicle_seen = false;

// Both amounts are milliseconds times 1000, so 4999 becomes 4,999,000. The cast comes before the
// multiplication, which keeps a long wait from overflowing an int.
void advance_ms(int ms) { game_clock_advance(static_cast<int64_t>(ms) * 1000, static_cast<int64_t>(ms) * 1000); }

// Adds to the road world a loaded zone, a player at its centre, the four-member definition
// "patrol" and the vehicle group "cars". The hooks and tables are global, so SetUp fills them for
// each test and TearDown has to empty them again.
class squad_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    game_clock_reset();
    g_events.clear();
    g_alive.clear();
    g_team.clear();
    g_mission = false;
    g_world = w_;
    g_zone = zone_;
    g_vehicle = squad_vehicle_view{};
    g_vehicle_seen = false;
    // Events and event records land in the same list, so count() finds an event whichever of the
    // two ways it was raised.
    script_services_get().raise_event = [](int event, uint32_t, uint32_t) { g_events.push_back(event); };
    script_services_get().raise_record = [](const script_event_record* r) { g_events.push_back(r->id); };
    script_services_get().mission_running = [] { return g_mission; };
    squad_object_hooks& h = squad_object_hooks_get();
    // The handle need not belong to an object: tests enrol bare numbers such as 0x100, and those
    // keep the view's default position.
    h.member = [](object_handle m, squad_member_view* out) {
      auto it = g_alive.find(m);
      if (it == g_alive.end()) return false;
      *out = squad_member_view{};
      out->npc = true;
      out->alive = it->second;
      out->team = g_team[m];
      if (const object* o = object_from_handle(m)) out->position = o->position;
      return true;
    };
    h.set_team = [](object_handle m, int32_t team) { g_team[m] = team; };
    // A spawned member is a real probe object, so its handle resolves and the member hook can
    // report where it stands. The g_alive entry is what makes that hook accept it.
    h.spawn_character = [](const char*, const vector3& at, const matrix33&) {
      prop_block block;
      place(&block, at);
      object* o = object_create(g_world, class_id("test_probe"), &block, g_zone, OBJECT_HANDLE_NONE);
      if (!o) return OBJECT_HANDLE_NONE;
      g_alive[o->handle] = true;
      return o->handle;
    };
    h.vehicle = [](object_handle v, squad_vehicle_view* out) {
      if (!object_from_handle(v)) return false;
      *out = g_vehicle;
      return true;
    };
    h.player_sees = [](object_handle) { return g_vehicle_seen; };
    // The character travels as an opaque pointer. This hook gives out the address of CHARACTER and
    // the next one casts it back to text, so the two must agree on the type.
    squad_definition_hooks_get().character_for_team = [](int, int32_t*) -> const void* { return CHARACTER; };
    squad_definition_hooks_get().character_name = [](const void* c) { return static_cast<const char*>(c); };
    level_area_hooks_get().vehicle_create = [](const char*, const vector3& at, const matrix33&) {
      prop_block block;
      place(&block, at);
      object* o = object_create(g_world, class_id("test_probe"), &block, g_zone, OBJECT_HANDLE_NONE);
      return o ? o->handle : OBJECT_HANDLE_NONE;
    };
    squad_tables_clear();
    xml_node* t = xtbl_open_text(
        "<root><Table><Squads><Name>patrol</Name><team_name>VIZ</team_name><member_count>4</member_count></Squads>"
        "<Vehicle_Spawn_Group><Name>cars</Name><Vehicle>demo_car</Vehicle></Vehicle_Spawn_Group></Table></root>");
    ASSERT_NE(t, nullptr);
    squad_definitions_load_from(t);
    spawn_vehicle_groups_load_from(t);
    xtbl_close(t);
    // The zone counts as loaded; the player stands at its centre.
    zone_->state = ZONE_STATE_OBJECTS_CREATED;
    centre_ = (zone_->bounds_min + zone_->bounds_max) * 0.5f;
    // The bounds' midpoint would also set a height; zeroing it puts the player and the squads
    // placed relative to centre_ on one level.
    centre_.y = 0.0f;
    player_ = probe(centre_, zone_);
    local_player_set_handle(player_->handle);
  }
  void TearDown() override {
    // The handle names an object of this world, so it is dropped before the world is torn down.
    // The squad tables and the orders stay filled until the base teardown has run.
    local_player_set_handle(OBJECT_HANDLE_NONE);
    script_services_reset();
    activity_hooks_reset();
    squad_object_hooks_reset();
    squad_definition_hooks_reset();
    level_area_hooks_reset();
    road_world::TearDown();
    squad_tables_clear();
    orders_world_reset();
  }

  // A squad read from a block at the point; `edit` adds properties.
  object_squad* squad(vector3 at, void (*edit)(prop_block*) = nullptr) {
    prop_block block;
    place(&block, at);
    const int32_t index = squad_definition_index_of("patrol");
    prop_block_set_value(&block, pk_squad_def_index.hash, &index, 4);
    // The edit comes last, so it can add properties to the position and definition set above or
    // set one of them anew.
    if (edit) edit(&block);
    object_squad* s = squad_from_object(make("object_squad", &block));
    // A refused block is reported with the reader's text, and the null is still returned to the
    // caller.
    EXPECT_NE(s, nullptr) << thread_scratch_text();
    return s;
  }

  // Returns the id that a squad's orders field takes. The team is fixed at 0, yet the spawning
  // test still finds its members on team 1, the definition's.
  static int32_t orders(int kind, vector3 at, object_handle target = OBJECT_HANDLE_NONE) {
    orders_info info;
    info.kind = kind;
    info.team = 0;
    // Orders are never placed at the zero vector: the origin becomes a point 1 cm beside it.
    info.position = at.x == 0.0f && at.y == 0.0f && at.z == 0.0f ? vector3{0.0f, 0.0f, 0.01f} : at;
    info.target = target;
    const int32_t id = orders_create(info);
    EXPECT_NE(id, -1);
    return id;
  }

  // Travel from the squad's position for `frames` frames of 1/30 s; the distance covered.
  static float travel(object_squad* s, int frames = 1) {
    const vector3 from = s->position;
    for (int i = 0; i < frames; ++i) squad_virtual_update(s, 1.0f / 30.0f);
    // Measured in a straight line from start to end, so over several frames a path with a turn in
    // it comes out shorter than the distance walked.
    const vector3 d = s->position - from;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  }

  static int count(int event) {
    int n = 0;
    for (int e : g_events) n += e == event;
    return n;
  }

  probe_object* player_ = nullptr;
  vector3 centre_;
};

TEST_F(squad_test, reading_sets_the_node_bits_and_refuses_a_missing_or_out_of_range_definition) {
  object_squad* free_squad = squad({10, 0, 10});
  ASSERT_NE(free_squad, nullptr);
  // No node handle is in the block, so the squad reads as having no node, and it starts both
  // virtual and not placed.
  EXPECT_EQ(free_squad->squad_flags & (SQUAD_VIRTUAL | SQUAD_NOT_PLACED | SQUAD_NO_NODE),
            SQUAD_VIRTUAL | SQUAD_NOT_PLACED | SQUAD_NO_NODE);
  EXPECT_FALSE(free_squad->squad_flags & SQUAD_MISSION);
  // The mission keeps running for the rest of the test. A squad without a node takes the mission
  // bit from that, but the low-tag node below stays without it, so with a node it is the tag that
  // decides.
  g_mission = true;
  object_squad* mission = squad({10, 0, 10});
  ASSERT_NE(mission, nullptr);
  EXPECT_TRUE(mission->squad_flags & SQUAD_MISSION);
  object_squad* tagged = squad({10, 0, 10}, [](prop_block* b) {
    const uint32_t node = 0x0720ff01u;  // a low-tag node: its second byte is below 0x80
    prop_block_set_value(b, pk_node_handle.hash, &node, 4);
  });
  ASSERT_NE(tagged, nullptr);
  EXPECT_FALSE(tagged->squad_flags & (SQUAD_NO_NODE | SQUAD_MISSION | SQUAD_NODE_HIGH_TAG));
  object_squad* high = squad({10, 0, 10}, [](prop_block* b) {
    // The second byte is 0x80, the lowest value that counts as a high tag, against 0x20 in the
    // node before.
    const uint32_t node = 0x0780ff01u;
    prop_block_set_value(b, pk_node_handle.hash, &node, 4);
  });
  ASSERT_NE(high, nullptr);
  EXPECT_EQ(high->squad_flags & (SQUAD_NO_NODE | SQUAD_MISSION | SQUAD_NODE_HIGH_TAG),
            SQUAD_MISSION | SQUAD_NODE_HIGH_TAG);
  // -1 and SQUAD_DEFINITIONS_MAX are the nearest values outside the range on either side, so an
  // off-by-one in the bounds check would fail here.
  for (int32_t index : {-1, SQUAD_DEFINITIONS_MAX, 1000}) {
    prop_block block;
    place(&block, {0, 0, 0});
    prop_block_set_value(&block, pk_squad_def_index.hash, &index, 4);
    EXPECT_EQ(make("object_squad", &block), nullptr) << index;
  }
  // A block without the index must be refused and not read as index 0, which could name a real
  // definition.
  prop_block none;
  place(&none, {0, 0, 0});
  EXPECT_EQ(make("object_squad", &none), nullptr) << "without \"squad_def_index\"";
}

TEST_F(squad_test, members_enrol_once_up_to_ten_and_the_team_override_wins) {
  object_squad* s = squad({10, 0, 10});
  ASSERT_NE(s, nullptr);
  // The handles run from 0x100 to 0x109, ten in all, which fills the squad.
  for (object_handle m = 0x100; m < 0x10a; ++m) {
    g_alive[m] = true;
    EXPECT_TRUE(squad_add_member(s, m));
  }
  EXPECT_FALSE(s->squad_flags & SQUAD_VIRTUAL);
  EXPECT_FALSE(squad_add_member(s, 0x10a)) << "an eleventh member";
  EXPECT_EQ(s->member_count, 10);
  // Taking one out leaves nine, so there is room again and the refusal on the next line can only
  // come from the duplicate handle.
  squad_remove_member(s, 0x105);
  EXPECT_FALSE(squad_add_member(s, 0x100)) << "a handle already enrolled";
  EXPECT_EQ(s->member_count, 9);
  // 1 is the definition's team, in force until squad_set_team overrides it and passes the new team
  // on to the members through the hook.
  EXPECT_EQ(squad_get_team(s), 1);
  squad_set_team(s, 3);
  EXPECT_EQ(squad_get_team(s), 3);
  EXPECT_EQ(g_team[0x100], 3) << "members take the team";
  EXPECT_EQ(squad_get_leader(s), 0x100u);
  g_alive[0x100] = false;
  EXPECT_NE(squad_get_leader(s), 0x100u) << "a dead leader is replaced";
}

TEST_F(squad_test, a_vehicle_names_the_squad_it_is_assigned_to) {
  object_squad* on_foot = squad({10, 0, 10});
  object_squad* first = squad({20, 0, 10});
  object_squad* second = squad({30, 0, 10});
  ASSERT_TRUE(on_foot && first && second);
  // These are bare numbers with no object behind them, so the lookup has to work from the handles
  // stored in the squads.
  first->vehicle = 0x500;
  second->vehicle = 0x600;
  // The last case matters because on_foot itself holds OBJECT_HANDLE_NONE as its vehicle: a plain
  // comparison of handles would return that squad for a request that names no vehicle.
  const struct {
    object_handle vehicle;
    const object_squad* squad;
  } cases[] = {{0x600, second}, {0x500, first}, {0x700, nullptr}, {OBJECT_HANDLE_NONE, nullptr}};
  for (const auto& c : cases) EXPECT_EQ(squad_find_by_vehicle(c.vehicle), c.squad) << std::hex << c.vehicle;
}

TEST_F(squad_test, the_last_member_lost_makes_fodder_virtual_and_destroys_other_squads) {
  object_squad* fodder = squad({10, 0, 10});
  object_squad* other = squad({20, 0, 10});
  ASSERT_TRUE(fodder && other);
  fodder->orders = orders(ORDERS_KIND_FODDER, {0, 0, 0});
  other->orders = orders(ORDERS_KIND_ATTACK, {0, 0, 0});
  g_alive[0x200] = g_alive[0x201] = true;
  squad_add_member(fodder, 0x200);
  squad_add_member(other, 0x201);
  // Set so that the test can see the vehicle let go when the squad turns virtual.
  fodder->vehicle = 0x300;
  squad_member_lost(fodder, 0x200);
  EXPECT_TRUE(fodder->squad_flags & SQUAD_VIRTUAL);
  EXPECT_EQ(fodder->vehicle, OBJECT_HANDLE_NONE);
  EXPECT_FALSE(fodder->is_being_destroyed());
  // The valid retry time starts the wait before the fodder squad may spawn again. The other squad
  // gets no second life: it raises the killed event and is destroyed.
  EXPECT_TRUE(timestamp_valid(fodder->retry_time));
  EXPECT_EQ(count(SCRIPT_EVENT_SQUAD_MEMBER_KILLED), 1);
  EXPECT_EQ(count(SCRIPT_EVENT_SQUAD_KILLED), 0);
  squad_member_lost(other, 0x201);
  EXPECT_EQ(count(SCRIPT_EVENT_SQUAD_KILLED), 1);
  EXPECT_TRUE(other->is_being_destroyed());
}

TEST_F(squad_test, virtual_travel_speed_follows_orders_and_vehicle) {
  const float frame = 1.0f / 30.0f;
  const struct {
    const char* name;
    int kind;
    bool group;
    float speed;
  } cases[] = {
      {"attack on foot walks", ORDERS_KIND_ATTACK, false, SQUAD_WALK_SPEED},
      {"attack with a vehicle drives", ORDERS_KIND_ATTACK, true, SQUAD_ROAD_SPEED},
      {"no orders stays", -1, false, 0.0f},
  };
  for (const auto& c : cases) {
    // 300 m from the orders' point, so a single frame cannot arrive and the distance measured is
    // one full step, speed / 30.
    object_squad* s = squad({0, 0, 300});
    ASSERT_NE(s, nullptr);
    // A squad read from a block starts with this bit set and does not travel while it has it, as
    // the end of the test checks.
    s->squad_flags &= ~SQUAD_NOT_PLACED;
    if (c.kind >= 0) s->orders = orders(c.kind, {0, 0, 0});
    if (c.group) s->vehicle_group = spawn_vehicle_group_find("cars");
    EXPECT_NEAR(travel(s), c.speed * frame, 1e-3f) << c.name;
  }
  // A squad not yet placed does not travel.
  object_squad* fresh = squad({0, 0, 300});
  fresh->orders = orders(ORDERS_KIND_ATTACK, {0, 0, 0});
  EXPECT_EQ(travel(fresh), 0.0f);
}

TEST_F(squad_test, patrol_squads_walk_at_patrol_speed_and_raise_the_point_event) {
  navpoint* a = point({0, 0, 300}, NAVPOINT_PATROL);
  ASSERT_NE(a, nullptr);
  // The second point links back to the first, which is flagged as an end, so the patrol runs
  // between z 300 and z 320.
  navpoint* b = point({0, 0, 320}, NAVPOINT_PATROL, {a->handle});
  ASSERT_NE(b, nullptr);
  a->navpoint_flags |= NAVPOINT_END;
  prop_block block;
  place(&block, {0, 0, 300});
  const object_handle start = a->handle;
  prop_block_set_value(&block, pk_patrol_start.hash, &start, 4);
  object_patrol* p = patrol_from_object(make("object_patrol", &block));
  ASSERT_NE(p, nullptr) << thread_scratch_text();
  // Ten metres short of the start point, so the first frame is a plain step at patrol speed with
  // no arrival in it.
  object_squad* s = squad({0, 0, 290});
  s->squad_flags &= ~SQUAD_NOT_PLACED;
  s->orders = orders(ORDERS_KIND_PATROL, {0, 0, 300}, p->handle);
  EXPECT_NEAR(travel(s), SQUAD_PATROL_SPEED / 30.0f, 1e-3f);
  // Moved to 1 m before the point, from where a single frame's travel must raise the event.
  s->set_transform(vector3{0, 0, 299}, s->orientation, false);
  travel(s);
  EXPECT_EQ(count(SCRIPT_EVENT_PATROL_NODE_REACHED), 1);
}

TEST_F(squad_test, distance_scaling_and_landing_on_the_point) {
  object_squad* s = squad({0, 0, 300});
  s->orders = orders(ORDERS_KIND_ATTACK, {0, 0, 0});
  // The four factors fit a straight ramp from 1 at 2 m to 1.5 at 10 m, held beyond that: at 6 m it
  // gives 1 + 0.5 * (6 - 2) / 8 = 1.25, and at 80 m it is still 1.5.
  EXPECT_FLOAT_EQ(squad_move_speed(s, 2.0f, true, 0.0f), SQUAD_WALK_SPEED);
  EXPECT_FLOAT_EQ(squad_move_speed(s, 6.0f, true, 0.0f), SQUAD_WALK_SPEED * 1.25f);
  EXPECT_FLOAT_EQ(squad_move_speed(s, 10.0f, true, 0.0f), SQUAD_WALK_SPEED * 1.5f);
  EXPECT_FLOAT_EQ(squad_move_speed(s, 80.0f, true, 0.0f), SQUAD_WALK_SPEED * 1.5f);
  // Closer than one step: it lands exactly on the point and arrives.
  const vector3 point{0.0f, 0.0f, 300.1f};
  EXPECT_EQ(squad_move_toward(s, point, 0.0f, false, 0.0f, 1.0f / 30.0f), SQUAD_MOVE_ARRIVED);
  // Compared exactly, since landing takes over the point's own coordinates and does not add a step
  // that might stop short of it or overshoot.
  EXPECT_EQ(s->position.z, point.z);
  const vector3 at = s->position;
  // One coordinate that is not a number is enough for the move to fail. Had it been added in, the
  // squad's position would be lost for good.
  EXPECT_EQ(squad_move_toward(s, vector3{NAN, 0.0f, 0.0f}, 0.0f, false, 0.0f, 1.0f / 30.0f), SQUAD_MOVE_FAILED);
  EXPECT_EQ(s->position.z, at.z) << "a point that is not finite changes nothing";
}

TEST_F(squad_test, spawning_keeps_to_the_npc_limit_and_fodder_waits_5000_ms) {
  object_squad* s = squad(centre_ + vector3{0, 0, 20});
  ASSERT_NE(s, nullptr);
  s->orders = orders(ORDERS_KIND_ATTACK, {0, 0, 0});
  EXPECT_FALSE(squad_should_spawn(s)) << "out of the population range";
  // Set by hand, as the test runs no population pass that would work out the range.
  s->squad_flags |= SQUAD_IN_RANGE;
  ASSERT_TRUE(squad_should_spawn(s)) << "the zone at the squad is loaded";
  world_object_list& npcs = w_->subtype_lists[OBJECT_SUBTYPE_NPC];
  const int32_t kept = npcs.count;
  // The list's count is overwritten to pretend that this many NPCs exist. One above the limit
  // refuses, while exactly the limit still spawns all four members, so the check looks at the
  // count before the squad is added.
  npcs.count = SQUAD_NPC_LIMIT + 1;
  EXPECT_FALSE(squad_spawn(s, false, 0));
  npcs.count = SQUAD_NPC_LIMIT;
  EXPECT_TRUE(squad_spawn(s, false, 0));
  npcs.count = kept;
  EXPECT_EQ(s->member_count, 4);
  EXPECT_FALSE(s->squad_flags & (SQUAD_VIRTUAL | SQUAD_NOT_PLACED));
  EXPECT_EQ(count(SCRIPT_EVENT_SQUAD_MEMBERS_SPAWNED), 1);
  EXPECT_EQ(g_team[s->members[0]], 1);

  object_squad* fodder = squad(centre_ + vector3{0, 0, 30});
  fodder->orders = orders(ORDERS_KIND_FODDER, {0, 0, 0});
  fodder->npc_flags[2] = 1;
  fodder->squad_flags |= SQUAD_IN_RANGE;
  // Starts the wait at the present clock: after 4999 ms the squad is still refused, and one more
  // makes the 5000 that let it spawn.
  timestamp_set(fodder->retry_time, 0);
  advance_ms(4999);
  EXPECT_FALSE(squad_should_spawn(fodder));
  advance_ms(1);
  EXPECT_TRUE(squad_should_spawn(fodder));
}

TEST_F(squad_test, despawning_keeps_a_watched_vehicle_and_saves_the_hit_points_of_a_removed_one) {
  // The same steps run twice in one world: the watched vehicle stays as an object that no longer
  // belongs to the squad, and the unwatched one is destroyed after its hit points are saved.
  for (bool seen : {true, false}) {
    object_squad* s = squad(centre_ + vector3{0, 0, 30});
    s->orders = orders(ORDERS_KIND_ATTACK, {0, 0, 0});
    s->vehicle_group = spawn_vehicle_group_find("cars");
    s->squad_flags |= SQUAD_IN_RANGE;
    ASSERT_TRUE(squad_spawn(s, false, 0));
    const object_handle vehicle = s->vehicle;
    ASSERT_NE(object_from_handle(vehicle), nullptr);
    g_vehicle = squad_vehicle_view{};
    g_vehicle.hit_points[1] = 500;
    g_vehicle.hit_points[2] = 123;
    g_vehicle_seen = seen;
    // The two range bits are swapped together, so that the squad is never both in and out of
    // range.
    s->squad_flags = (s->squad_flags | SQUAD_OUT_OF_RANGE) & ~SQUAD_IN_RANGE;
    ASSERT_TRUE(squad_should_despawn(s));
    squad_despawn_members(s);
    EXPECT_TRUE(s->squad_flags & SQUAD_VIRTUAL);
    EXPECT_EQ(s->vehicle, OBJECT_HANDLE_NONE);
    EXPECT_EQ(object_from_handle(vehicle)->is_being_destroyed(), !seen) << seen;
    EXPECT_EQ((s->squad_flags & SQUAD_SAVED_DAMAGE) != 0, !seen) << seen;
    if (!seen) {
      // The value went in at index 2 of the vehicle's hit points and must come out at the same
      // index of the saved ones.
      EXPECT_EQ(s->saved_damage[2], 123);
    }
  }
  EXPECT_EQ(count(SCRIPT_EVENT_SQUAD_MEMBERS_DESPAWNED), 2);
}

TEST_F(squad_test, a_drive_by_squad_spawns_seated_in_its_car_and_other_squads_on_foot) {
  // The car takes seats 0, 1 and 3: the leader drives, the next two take 1 and 3, the last walks.
  static std::map<object_handle, int32_t> seated;
  // Without captures the lambda can reach the map only because it is static. The map therefore
  // lasts from one case to the next and is cleared at the top of the loop.
  squad_object_hooks_get().seat_member = [](object_handle m, object_handle, int32_t seat) {
    // Refusing seat 2 leaves a gap, so the search for seats has to go on past a refusal to reach
    // seat 3.
    if (seat != 0 && seat != 1 && seat != 3) return false;
    seated[m] = seat;
    return true;
  };
  struct kind_case {
    int32_t kind;
    size_t seated;
  } cases[] = {{ORDERS_KIND_DRIVE_BY, 3}, {ORDERS_KIND_ATTACK, 0}};
  for (const kind_case& c : cases) {
    seated.clear();
    object_squad* s = squad(centre_ + vector3{0, 0, 30});
    s->orders = orders(c.kind, centre_);
    s->vehicle_group = spawn_vehicle_group_find("cars");
    s->squad_flags |= SQUAD_IN_RANGE;
    ASSERT_TRUE(squad_spawn(s, false, 0)) << c.kind;
    ASSERT_EQ(s->member_count, 4);
    ASSERT_EQ(seated.size(), c.seated) << c.kind;
    // The attack case ends here. Looking up its leader with operator[] would add an entry of 0 and
    // make it appear to drive.
    if (c.seated == 0) continue;
    EXPECT_EQ(seated[s->leader], 0) << "the leader drives";
    std::vector<int32_t> others;
    // Gathered in member order, so the result {1, 3} also checks that the earlier member gets the
    // lower seat.
    for (int i = 0; i < s->member_count; ++i)
      if (s->members[i] != s->leader && seated.count(s->members[i])) others.push_back(seated[s->members[i]]);
    EXPECT_EQ(others, (std::vector<int32_t>{1, 3})) << "a member no seat takes stays on foot";
  }
}

TEST_F(squad_test, a_squad_that_stays_near_the_player_does_not_despawn_within_60_m) {
  object_squad* s = squad(centre_ + vector3{0, 0, 30});
  s->orders = orders(ORDERS_KIND_ATTACK, {0, 0, 0});
  s->squad_flags |= SQUAD_IN_RANGE | SQUAD_STAY_NEAR_PLAYER;
  ASSERT_TRUE(squad_spawn(s, false, 0));
  // Out of range is otherwise enough to despawn, as in the vehicle test above; here the squad is
  // 30 m from the player and the stay-near bit holds it back.
  s->squad_flags = (s->squad_flags | SQUAD_OUT_OF_RANGE) & ~SQUAD_IN_RANGE;
  EXPECT_FALSE(squad_should_despawn(s));
  // The player is now 200 - 30 = 170 m from the squad, well past the 60 m, so the bit no longer
  // keeps it.
  player_->position = centre_ + vector3{0, 0, 200};
  EXPECT_TRUE(squad_should_despawn(s));
}

}  // namespace
