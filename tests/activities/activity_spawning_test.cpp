// The ambient spawner and the follower squad in the activity bed: the holds and refusals that keep
// activities away, the district lists by control, the nearest node, the seeded mission hold; the
// squad's sprint, morale and cooldown rules with the place it comes to.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "activities/activity_manager.h"
#include "activities/activity_records.h"
#include "activities/activity_spawning.h"
#include "activities/activity_table.h"
#include "ai/campaign/alert_level.h"
#include "app/mission_flow.h"
#include "tests/activities/activity_bed.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/level_objects/activity_nodes.h"
#include "world/level_objects/start_nodes.h"

namespace activity_testing {
namespace {

// What the spawner's sources answer in a case.
struct spawn_world {
  // Handed out by player_at; SetUp puts it at the zone's centre, so a node's offset is also its
  // offset from the player.
  vector3 player;
  bool safehouse = false;
  bool restricted = false;
  // The one district list of a case. list_of gives it out only for the district it carries, so a
  // lookup for another district finds nothing.
  district_activity_list list;
  // Keyed by node. A node without an entry makes data_of return null, which stands for a node that
  // has no data record of its own.
  std::map<object*, activity_data> data;
};
// The spawner's sources are plain function pointers and cannot capture the fixture, so they reach
// its world through this pointer. It is set in SetUp before the sources are installed and cleared
// in TearDown after they are reset.
spawn_world* g_world = nullptr;

bool player_at(vector3* out) {
  *out = g_world->player;
  return true;
}
bool at_safehouse() { return g_world->safehouse; }
bool restricted(const vector3&) { return g_world->restricted; }
const district_activity_list* list_of(uint32_t district) {
  return district == g_world->list.district ? &g_world->list : nullptr;
}
const activity_data* data_of(object* node) {
  auto it = g_world->data.find(node);
  return it == g_world->data.end() ? nullptr : &it->second;
}

// A modal test class that offers the nodes it is given.
class placing : public test_modal {
 public:
  using test_modal::test_modal;
  std::vector<object_handle> nodes;
  // The position and the last argument are ignored and the nodes go out in the order they were
  // given. That order matters, because of two equally near nodes the first listed one is expected
  // to win.
  void collect_nodes(activity_node_list* list, const vector3&, uint32_t) override {
    list->count = 0;
    for (object_handle h : nodes) list->nodes[list->count++] = h;
  }
};

class activity_spawning : public activity_bed {
 protected:
  void SetUp() override {
    activity_bed::SetUp();
    g_world = &world_;
    // The sources are shared by the whole process, so what is installed here stays in force until
    // TearDown resets it.
    activity_spawn_sources& s = activity_spawn_sources_get();
    s.player_position = player_at;
    s.player_at_safehouse = at_safehouse;
    s.in_restricted_area = restricted;
    s.district_list = list_of;
    s.node_data = data_of;
    world_.player = centre_;
    world_.list.district = DISTRICT_HARBOUR;
    // Zero control passes a threshold of 0.0 or more, so a test that does not care about control
    // gets its entries offered.
    control(0.0f);
  }
  void TearDown() override {
    // The table holds raw pointers to the activities in placed_. They have to be taken out before
    // placed_ is cleared, or the table would point at destroyed objects.
    for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) activity_table_replace(type, nullptr);
    placed_.clear();
    activity_spawn_sources_reset();
    g_world = nullptr;
    activity_bed::TearDown();
  }
  // The harbour's control fraction.
  static void control(float fraction) {
    // The district stores an amount and not a fraction. Scaling by the district's own maximum
    // makes control(0.8f) mean 80 percent whatever that maximum is.
    district_set_viz_control(DISTRICT_HARBOUR, fraction * district_control_max(DISTRICT_HARBOUR));
  }
  // A delivery node at the offset from the zone's centre.
  object* node_at(const vector3& offset, object_handle parent = OBJECT_HANDLE_NONE) {
    prop_block block;
    at(&block, offset);
    text(&block, pk_delivery_type, "parcel");
    number(&block, pk_pair_number, 1);
    return make("object_delivery_node", &block, parent);
  }
  // A placing activity of the type offering the nodes, listed in the harbour with a threshold.
  placing* offer(int type, std::vector<object*> nodes, float threshold = 1.0f) {
    placed_.push_back(std::make_unique<placing>(type));
    placing* a = placed_.back().get();
    activity_table_replace(type, a);
    // The looping cases call activity_world_init before they offer, so the new object was not in
    // the table at that point. It gets its own unload call here before anything loads it.
    a->on_world_unload();
    for (object* n : nodes) a->nodes.push_back(n->handle);
    district_activity_list& l = world_.list;
    // Entries are appended, so the order of the offer calls is the order in the list. The last
    // field holds the flags. A case that starts afresh sets count to 0 first, otherwise entries of
    // earlier rows would still be offered.
    l.entries[l.count++] = {type, threshold, 0};
    return a;
  }
  // The total keeps rising until activity_totals_clear is called, which is why a row that checks
  // it clears the totals first.
  static int offered(int type) { return activity_totals_get().offered[type]; }

  spawn_world world_;
  // Held by pointer so that an activity keeps its address when the vector grows; the table refers
  // to it by that address.
  std::vector<std::unique_ptr<placing>> placed_;
};

TEST_F(activity_spawning, no_activity_appears_while_a_hold_or_refusal_stands) {
  // Each refusal is tried alone against a calm world, so a row that fails points at one rule. The
  // alert limit lies between 1 and 2: level 1 still offers, level 2 does not.
  const struct {
    const char* what;
    bool restricted, safehouse, mission;
    int alert;
    bool loads;
  } cases[] = {
      {"a calm world offers it", false, false, false, 0, true},
      {"alert level 1 still offers it", false, false, false, 1, true},
      {"in a restricted area", true, false, false, 0, false},
      {"at alert level 2", false, false, false, 2, false},
      {"at alert level 3", false, false, false, 3, false},
      {"at a safehouse", false, true, false, 0, false},
      {"while a mission runs", false, false, true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    activity_world_init();
    activity_totals_clear();
    // Unset before the call, so a running hint timer seen afterwards can only have been started by
    // this row's offer.
    activity_manager().hint = timestamp{};
    world_.list.count = 0;
    placing* a = offer(ACTIVITY_DELIVERY, {node_at({4, 0, 4})});
    world_.restricted = c.restricted;
    world_.safehouse = c.safehouse;
    // A running mission is given by its index and -1 means none, so index 0 already counts as a
    // running mission.
    mission_flow.running_mission = c.mission ? 0 : -1;
    alert_level_set(c.alert);
    // One call is enough to bring the activity from Wait to Load; no frame has to pass in between.
    ambient_activity_spawn();
    EXPECT_EQ(a->s.state == ACTIVITY_STATE_LOAD, c.loads);
    EXPECT_EQ(offered(ACTIVITY_DELIVERY), c.loads ? 1 : 0);
    if (c.loads) {
      EXPECT_EQ(a->s.district, DISTRICT_HARBOUR);
    }
    // The hint timer has to be set and still have time left exactly when something was offered. A
    // refused row must leave it unset.
    EXPECT_EQ(timestamp_valid(activity_manager().hint) && timestamp_time_left(activity_manager().hint) > 0, c.loads);
    a->cancel();
    // The alert level and the running mission live outside the fixture's world, so they are put
    // back for the next row.
    alert_level_set(0);
    mission_flow.running_mission = -1;
  }
}

TEST_F(activity_spawning, a_district_offers_only_the_entries_its_control_allows) {
  // An entry is offered when the control is not above its threshold: at 0.8, a threshold of 0.79
  // refuses and 0.8 passes. A node's own limit is checked the same way on top of that, so 0.5
  // refuses at 0.8 although the entry's threshold of 1.0 would allow it.
  const struct {
    float control;
    float threshold;
    float record_limit;  // the node's data limit, < 0 for a node without data
    bool loads;
  } cases[] = {
      {0.8f, 0.5f, -1.0f, false}, {0.8f, 0.79f, -1.0f, false}, {0.8f, 0.8f, -1.0f, true}, {0.8f, 0.9f, -1.0f, true},
      {0.0f, 0.0f, -1.0f, true},  {0.8f, 1.0f, 0.5f, false},   {0.8f, 1.0f, 0.8f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.control << " " << c.threshold << " " << c.record_limit);
    activity_world_init();
    activity_totals_clear();
    world_.list.count = 0;
    // The records are keyed by node address, so those of the previous row are dropped before new
    // nodes are made.
    world_.data.clear();
    control(c.control);
    object* n = node_at({4, 0, 4});
    // A negative limit leaves the node out of the map. data_of then answers null and only the
    // entry's threshold decides.
    if (c.record_limit >= 0.0f) world_.data[n].control_limit = c.record_limit;
    placing* a = offer(ACTIVITY_DELIVERY, {n}, c.threshold);
    ambient_activity_spawn();
    EXPECT_EQ(a->s.state == ACTIVITY_STATE_LOAD, c.loads);
    a->cancel();
  }
  // The open activities the modal cooldown reads: the entries the control offers.
  activity_world_init();
  world_.list.count = 0;
  // At 0.8 the delivery's 0.5 is too low and the courier's 0.8 just passes. The area defense would
  // pass with 0.9 but is marked done below, which leaves one open activity out of three entries.
  control(0.8f);
  offer(ACTIVITY_DELIVERY, {node_at({4, 0, 4})}, 0.5f);
  offer(ACTIVITY_COURIER, {node_at({5, 0, 4})}, 0.8f);
  offer(ACTIVITY_AREA_DEFENSE, {node_at({6, 0, 4})}, 0.9f);
  // Index 2 is the area defense because it was the third one offered after the count was set to 0.
  world_.list.entries[2].flags = DISTRICT_ACTIVITY_DONE;
  ambient_activity_spawn();
  EXPECT_EQ(activity_manager().open_activities, 1);
  EXPECT_EQ(activity_get(ACTIVITY_COURIER)->s.state, ACTIVITY_STATE_LOAD) << "the one entry offered is placed";
}

TEST_F(activity_spawning, the_nearest_node_wins_and_of_equal_ones_the_first_listed) {
  // The first two rows hold the same two spots at 10 m in swapped order. Index 0 wins both times,
  // so the tie is settled by the listing and not by direction. In the third row 9.9 m beats 10 m
  // although it is listed second.
  const struct {
    vector3 first, second;
    int expected;  // index of the node loaded
  } cases[] = {
      {{10, 0, 0}, {0, 0, 10}, 0},
      {{0, 0, 10}, {10, 0, 0}, 0},
      {{10, 0, 0}, {0, 0, 9.9f}, 1},
      {{-3, 0, 0}, {20, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    activity_world_init();
    world_.list.count = 0;
    object* nodes[] = {node_at(c.first), node_at(c.second)};
    placing* a = offer(ACTIVITY_DELIVERY, {nodes[0], nodes[1]});
    ambient_activity_spawn();
    // An assertion and not an expectation, since the node compared next has a meaning only if the
    // activity was loaded.
    ASSERT_EQ(a->s.state, ACTIVITY_STATE_LOAD);
    EXPECT_EQ(a->s.node, nodes[c.expected]->handle) << c.expected;
    a->cancel();
  }
}

TEST_F(activity_spawning, a_node_hands_the_offer_to_its_child_or_past_the_campaign_to_its_parent) {
  object* parent = node_at({4, 0, 4});
  // The child is about 57 m from the player and the parent about 6 m. When the parent is offered
  // and the child is loaded, the hand-over decided it and not the distance.
  object* child = node_at({40, 0, 40}, parent->handle);
  const struct {
    object* offered;
    bool liberated;
    object* expected;
  } cases[] = {{parent, false, child}, {child, false, child}, {child, true, parent}, {parent, true, parent}};
  for (const auto& c : cases) {
    activity_world_init();
    world_.list.count = 0;
    // Both districts are switched together, so the rows tell only a fully liberated world from one
    // with nothing liberated. Setting them in each row also undoes the previous one.
    district_stand_in_set_liberated(DISTRICT_HARBOUR, c.liberated);
    district_stand_in_set_liberated(DISTRICT_HILLS, c.liberated);
    placing* a = offer(ACTIVITY_DELIVERY, {c.offered});
    ambient_activity_spawn();
    ASSERT_EQ(a->s.state, ACTIVITY_STATE_LOAD);
    EXPECT_EQ(a->s.node, c.expected->handle);
    a->cancel();
  }
}

TEST_F(activity_spawning, a_mission_restarts_the_mission_hold_between_60_and_90_s) {
  // Gathers the distinct hold lengths. Six seeds must give at least four different ones, which
  // leaves room for a chance repeat but not for a constant hold.
  std::set<int32_t> holds;
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    activity_random_seed(seed);
    mission_flow.running_mission = 0;
    ambient_activity_spawn();
    // The clock does not move between the call and this reading, so the time left is the full
    // length that was drawn.
    const int32_t left = timestamp_time_left(activity_manager().hold_mission);
    EXPECT_GE(left, ACTIVITY_HOLD_MISSION_MIN_MS);
    EXPECT_LE(left, ACTIVITY_HOLD_MISSION_MAX_MS);
    holds.insert(left);
  }
  EXPECT_GT(holds.size(), 3u) << "the hold is drawn from the seeded generator";
  // The same seed draws the same hold.
  activity_random_seed(3);
  ambient_activity_spawn();
  const int32_t again = timestamp_time_left(activity_manager().hold_mission);
  activity_random_seed(3);
  ambient_activity_spawn();
  EXPECT_EQ(timestamp_time_left(activity_manager().hold_mission), again);
  // After the mission nothing is placed until the hold has passed.
  mission_flow.running_mission = -1;
  placing* a = offer(ACTIVITY_DELIVERY, {node_at({4, 0, 4})});
  // The last draw set the hold to the length in again, and no time has passed since. This step
  // leaves 100 ms of it, and the 200 ms further down go 100 ms beyond its end.
  advance(again - 100);
  ambient_activity_spawn();
  EXPECT_EQ(a->s.state, ACTIVITY_STATE_WAIT);
  advance(200);
  ambient_activity_spawn();
  EXPECT_EQ(a->s.state, ACTIVITY_STATE_LOAD);
}

TEST_F(activity_spawning, the_camp_defense_holds_activities_back_while_it_is_active) {
  placing* a = offer(ACTIVITY_DELIVERY, {node_at({4, 0, 4})});
  // mission_add answers the mission's index, so a negative value means it was not added.
  ASSERT_GE(mission_add(ACTIVITY_CAMP_DEFENSE_MISSION, MISSION_FLAG_UNLOCKED), 0);
  ambient_activity_spawn();
  EXPECT_EQ(a->s.state, ACTIVITY_STATE_WAIT) << "active: held back";
  // The unlocked flag stays set, so this shows that the done flag outweighs it.
  mission_from_name(ACTIVITY_CAMP_DEFENSE_MISSION)->flags |= MISSION_FLAG_DONE;
  ambient_activity_spawn();
  EXPECT_EQ(a->s.state, ACTIVITY_STATE_LOAD) << "completed: no longer holds anything";
}

TEST_F(activity_spawning, the_built_raid_offers_its_available_raid_node_nearest_the_player) {
  // The raid node offers the defensive raid; a completed node is not offered.
  const auto raid_node = [&](const vector3& offset, bool completed) {
    prop_block block;
    at(&block, offset);
    text(&block, pk_raid_type, "hill");
    object* n = make("object_raid_node", &block);
    // make can fail and return null. The guard keeps the lambda from using it, and the assertion
    // after the three calls then stops the test.
    if (n && completed) raid_node_set_completed(raid_node_from_object(n));
    return n;
  };
  object* done = raid_node({3, 0, 0}, true);
  object* far = raid_node({30, 0, 0}, false);
  // The completed node at 3 m is the nearest and must be passed over. Of the other two, the one at
  // 12 m has to win although it is made after the one at 30 m, so the order of creation cannot be
  // the reason.
  object* near = raid_node({12, 0, 0}, false);
  ASSERT_TRUE(done && far && near);
  // The entry is written straight into the list and not through offer, which would replace the
  // raid activity in the table with a placing one.
  world_.list.entries[world_.list.count++] = {ACTIVITY_RAID_DEFEND, 1.0f, 0};
  ambient_activity_spawn();
  const activity_base* raid = activity_get(ACTIVITY_RAID_DEFEND);
  ASSERT_EQ(raid->s.state, ACTIVITY_STATE_LOAD);
  EXPECT_EQ(raid->s.node, near->handle);
  EXPECT_EQ(offered(ACTIVITY_RAID_DEFEND), 1);
  activity_get(ACTIVITY_RAID_DEFEND)->cancel();
}

bool g_own_start_answer = false;
int g_own_starts = 0;
// Counts its calls apart from its answer, so a start that refused can be told from a start that
// was not asked.
bool own_start(object*) {
  ++g_own_starts;
  return g_own_start_answer;
}

TEST_F(activity_spawning, a_node_starts_its_activity_through_the_types_own_start_and_asks_a_checkpoint) {
  // The checkpoint is requested in the two refused rows as well, and there the count must stay 0:
  // a checkpoint is asked for only after the start has succeeded.
  const struct {
    const char* what;
    bool installed, answer, checkpoint;
    bool started;
    int checkpoints;
  } cases[] = {
      {"a type not built yet answers false", false, false, true, false, 0},
      {"the type's start refuses", true, false, true, false, 0},
      {"started without the checkpoint", true, true, false, true, 0},
      {"started with the checkpoint", true, true, true, true, 1},
  };
  object* n = node_at({4, 0, 4});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    activity_world_init();
    activity_manager().checkpoints_asked = 0;
    g_own_starts = 0;
    g_own_start_answer = c.answer;
    activity_node_start_set(ACTIVITY_DELIVERY, c.installed ? own_start : nullptr);
    // Another activity at a node is cancelled; the delivery's own is left to its start.
    placing* other = offer(ACTIVITY_COURIER, {});
    // It must be loaded before the delivery's start is tried. It ends in Shutdown in all four
    // rows, so it is cancelled even when the delivery's start is missing or refuses.
    ASSERT_TRUE(other->load(node_at({8, 0, 8}), DISTRICT_HARBOUR));
    EXPECT_EQ(activity_start_at_node(n, c.checkpoint), c.started);
    EXPECT_EQ(g_own_starts, c.installed ? 1 : 0);
    EXPECT_EQ(other->s.state, ACTIVITY_STATE_SHUTDOWN);
    EXPECT_EQ(activity_manager().checkpoints_asked, c.checkpoints);
    EXPECT_EQ(activity_manager().pending_node, c.checkpoints ? n->handle : OBJECT_HANDLE_NONE);
    // Without this, the node left by a row with a checkpoint would still be pending in a row that
    // expects none.
    activity_manager().pending_node = OBJECT_HANDLE_NONE;
  }
  // own_start is registered outside the fixture and would otherwise stay installed for later
  // tests.
  activity_node_start_set(ACTIVITY_DELIVERY, nullptr);
}

// ---- the follower squad ----

struct squad_world {
  korrid_player_view player;
  // One flag for every handle; setting it to false loses whichever squad is out at the time.
  bool squad_alive = true;
  std::vector<std::pair<vector3, vector3>> spawns;  // spot, facing
};
// Plays the part of g_world for the squad's sources, which are plain functions too.
squad_world* g_squad = nullptr;
float g_morale = 1.0f;

bool squad_player(korrid_player_view* out) {
  *out = g_squad->player;
  return true;
}
// This answer and the two after it are constants under which a squad does come, so a refusal in a
// test has to stem from the condition that the test sets.
bool nowhere(const vector3&) { return false; }
float far_away(const vector3&) { return 1.0e9f; }
bool a_cell(const vector3&) { return true; }
// Hands the asked position back unchanged, so the recorded spawn shows exactly the spot that the
// squad code worked out.
bool spot_itself(const vector3& p, vector3* out) {
  *out = p;
  return true;
}
object_handle spawned(const vector3& at, const vector3& facing) {
  g_squad->spawns.push_back({at, facing});
  // The spawn is recorded first, so the handles start at 0x7701 and a second squad can be told
  // from the first.
  return 0x7700 + static_cast<object_handle>(g_squad->spawns.size());
}
bool alive(object_handle) { return g_squad->squad_alive; }
float morale() { return g_morale; }

class korrid_squad : public activity_bed {
 protected:
  void SetUp() override {
    activity_bed::SetUp();
    g_squad = &world_;
    g_morale = 1.0f;
    world_.player.position = {10.0f, 5.0f, 20.0f};
    // Neither level nor of unit length, on purpose. Flattened and normalised it is (0, 0, 1),
    // which puts the squad at z = 20 - 60 = -40. Keeping the slope would give about -39.3 and fail
    // the spot check.
    world_.player.facing = {0.0f, 0.3f, 2.0f};
    korrid_squad_sources& s = korrid_squad_sources_get();
    // Filled by position, so the order here has to follow the order of the members in the struct.
    s = {squad_player, nowhere, far_away, a_cell, spot_itself, spawned, alive};
    district_morale_hooks_get().morale_get_fraction = morale;
    korrid_squad_reset();
  }
  void TearDown() override {
    korrid_squad_sources_reset();
    district_morale_hooks_reset();
    g_squad = nullptr;
    activity_bed::TearDown();
  }
  // Frames of the squad's update at 100 ms.
  void run(int ms) {
    // run(9800) makes 98 updates. A length that is not a multiple of 100 is rounded up to the next
    // whole step.
    for (int t = 0; t < ms; t += 100) {
      // The clock moves before the update, so each update sees 100 ms more than the one before.
      advance(100);
      activity_korrid_squad_update();
    }
  }
  squad_world world_;
};

TEST_F(korrid_squad, it_comes_after_ten_seconds_of_sprinting_60_m_behind_facing_the_player) {
  world_.player.sprinting = true;
  run(9800);
  EXPECT_TRUE(world_.spawns.empty()) << "under 10 s of sprinting";
  // This brings the sprint to 12 s in all. Exactly one spawn also shows that the squad is not
  // called again in the time after it came.
  run(2200);
  ASSERT_EQ(world_.spawns.size(), 1u);
  const vector3 spot = world_.spawns[0].first;
  EXPECT_NEAR(spot.x, 10.0f, 1e-3f);
  EXPECT_NEAR(spot.z, 20.0f - 60.0f, 1e-3f) << "behind the player in the horizontal plane";
  // The squad stands at z = -40 and the player at z = 20, so looking along +z points it at the
  // player. The value 1 also shows that the facing is normalised.
  EXPECT_NEAR(world_.spawns[0].second.z, 1.0f, 1e-5f) << "it faces the player";
  EXPECT_EQ(korrid_squad_state_get().squad, 0x7701u);
}

TEST_F(korrid_squad, a_break_in_the_sprint_starts_the_count_again) {
  world_.player.sprinting = true;
  run(8000);
  world_.player.sprinting = false;
  // Two updates see the player not sprinting, which is enough to drop the 8 s already counted.
  run(200);
  world_.player.sprinting = true;
  // The sprints now add up to 16 s but the last unbroken one is only 8 s, so nothing comes. The
  // next 4 s make that one 12 s long.
  run(8000);
  EXPECT_TRUE(world_.spawns.empty());
  run(4000);
  EXPECT_EQ(world_.spawns.size(), 1u);
}

TEST_F(korrid_squad, it_asks_for_morale_a_calm_world_and_a_player_on_foot) {
  // The morale limit includes 0.3 itself. Alert level 1 already keeps the squad away, a stricter
  // rule than the ambient spawner's, which still offers at level 1.
  const struct {
    const char* what;
    float morale;
    int alert;
    bool in_vehicle, safehouse, mission;
    bool comes;
  } cases[] = {
      {"morale at 0.3", 0.3f, 0, false, false, false, true},
      {"morale below 0.3", 0.29f, 0, false, false, false, false},
      {"alert level 1", 1.0f, 1, false, false, false, false},
      {"in a vehicle", 1.0f, 0, true, false, false, false},
      {"at a safehouse", 1.0f, 0, false, true, false, false},
      {"a mission runs", 1.0f, 0, false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first row brings a squad. Without the reset its cooldown could refuse the later rows and
    // hide whether their own condition does.
    korrid_squad_reset();
    world_.spawns.clear();
    g_morale = c.morale;
    alert_level_set(c.alert);
    world_.player.on_foot = !c.in_vehicle;
    world_.player.at_safehouse = c.safehouse;
    mission_flow.running_mission = c.mission ? 0 : -1;
    world_.player.sprinting = true;
    // Well over the 10 s of sprinting that are needed, so a missing squad is due to the row's
    // condition.
    run(13000);
    EXPECT_EQ(world_.spawns.size(), c.comes ? 1u : 0u);
    alert_level_set(0);
    mission_flow.running_mission = -1;
  }
}

TEST_F(korrid_squad, its_cooldown_keeps_a_second_squad_away_for_a_minute) {
  world_.player.sprinting = true;
  run(12000);
  ASSERT_EQ(world_.spawns.size(), 1u);
  world_.squad_alive = false;
  // Counted from the loss at 12 s this ends 3 s before the cooldown is over, and counted from the
  // squad's arrival at about 10 s still some 1 s before. The 5 s that follow pass the end by
  // either count.
  run(KORRID_SQUAD_COOLDOWN_MS - 3000);
  EXPECT_EQ(world_.spawns.size(), 1u);
  EXPECT_EQ(korrid_squad_state_get().squad, OBJECT_HANDLE_NONE) << "the lost squad is forgotten";
  run(5000);
  EXPECT_EQ(world_.spawns.size(), 2u);
}

}  // namespace
}  // namespace activity_testing
