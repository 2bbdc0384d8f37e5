// The spawn type policies over the spawn fixture's types with fake services and a driven clock:
// the nearest waiting nodes' preloads, the player's vehicle type, idle eviction with its keep
// list, the release of user 8 and what it spares, the level start and the mission lock.
#include "ai/population/spawn_policies.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "ai/campaign/squad_progression.h"
#include "ai/population/spawn_resources.h"
#include "app/stream2.h"
#include "base/xtbl.h"
#include "tests/ai/population/spawn_fixture.h"

namespace {

// The policy services are plain functions like the type services, so all they report comes from
// these globals. SetUp resets them for each test, as they would otherwise carry over to the next.
spawn_test* g_fixture = nullptr;
vector3 g_player_at{0, 0, 0};
bool g_has_player = true;
int g_team = 0;
const vehicle_info* g_riding = nullptr;
std::vector<spawn_policy_node> g_nodes;
std::vector<object_handle> g_seen, g_kept, g_marked, g_in_squads;
std::vector<const character_info*> g_ambient;
int g_rearms = 0;

bool active() { return true; }
bool position(vector3* out) {
  *out = g_player_at;
  return g_has_player;
}
int player_types(const character_info** out, int capacity) {
  out[0] = &g_fixture->human_types[0];
  return capacity > 0 ? 1 : 0;
}
int team() { return g_team; }
const vehicle_info* riding() { return g_riding; }
// Stays false in all these tests, so the policies are never told to hold still.
bool not_frozen() { return false; }
int nodes(spawn_policy_node* out, int capacity) {
  const int n = std::min(capacity, static_cast<int>(g_nodes.size()));
  std::copy(g_nodes.begin(), g_nodes.begin() + n, out);
  return n;
}
// Only the number of calls is kept; the two flags are ignored.
void rearm(bool, bool) { ++g_rearms; }
bool listed(const std::vector<object_handle>& list, object_handle h) {
  return std::find(list.begin(), list.end(), h) != list.end();
}
bool seen(object_handle h) { return listed(g_seen, h); }
bool kept(object_handle h) { return listed(g_kept, h); }
void mark(object_handle h) { g_marked.push_back(h); }
// Membership is a list of its own, apart from what is seen or kept, so a test can put an object in
// a squad without also putting it in view.
bool in_squad(object_handle h) { return listed(g_in_squads, h); }
int ambient(const character_info** out, int capacity) {
  const int n = std::min(capacity, static_cast<int>(g_ambient.size()));
  std::copy(g_ambient.begin(), g_ambient.begin() + n, out);
  return n;
}
int no_vehicles(const vehicle_info**, int) { return 0; }
const spawn_group_vehicle* no_group() { return nullptr; }

const character_info* find_human(const char* name) {
  for (const character_info& c : g_fixture->human_types)
    if (strcasecmp(c.name, name) == 0) return &c;
  return nullptr;
}
const vehicle_info* find_vehicle(const char* name) {
  for (const vehicle_info& v : g_fixture->vehicle_types)
    if (strcasecmp(v.name, name) == 0) return &v;
  return nullptr;
}

class spawn_policies_test : public spawn_test {
 protected:
  void SetUp() override {
    spawn_test::SetUp();
    g_fixture = this;
    g_player_at = {0, 0, 0};
    g_has_player = true;
    g_team = 0;
    g_riding = nullptr;
    g_nodes.clear();
    g_seen.clear();
    g_kept.clear();
    g_marked.clear();
    g_in_squads.clear();
    g_ambient.clear();
    g_rearms = 0;
    // The functions are matched to the service table by position, not by name. Several share a
    // signature (seen, kept, in_squad), so a swapped pair would still compile and quietly answer
    // the wrong question.
    spawn_policy_services_get() = {active, position, player_types, team,    riding,      not_frozen, nodes,   rearm,
                                   seen,   kept,     mark,         ambient, no_vehicles, no_group,   in_squad};
    // All 48 containers start as loaded, so a type counts as loaded as soon as it is referenced; a
    // test that needs one still streaming changes its state.
    for (int i = 0; i < CONTAINERS_USED; ++i) spawn_fake::g_state[i] = STREAM2_LOADED;
    spawn_group_sources_get() = {find_human, find_vehicle};
    spawn_groups_clear();
    // Human 4 has team 0, humans 5, 9 and 13 have team 1. Default VIZ therefore has two members to
    // choose from, and One exactly one.
    xml_node* t = xtbl_open_text(
        "<root><Table><spawn_group_human><name>Default Korid</name><human_list><human_type>human 4</human_type>"
        "</human_list></spawn_group_human><spawn_group_human><name>Default VIZ</name><human_list><human_type>human 5"
        "</human_type><human_type>human 9</human_type></human_list></spawn_group_human><spawn_group_human><name>One"
        "</name><human_list><human_type>human 13</human_type></human_list></spawn_group_human><spawn_group_vehicle>"
        "<name>Flyers</name><vehicle_list><vehicle_type>vehicle 3</vehicle_type></vehicle_list></spawn_group_vehicle>"
        "</Table></root>");
    spawn_group_human_read(t, -1);
    spawn_group_vehicle_read(t, -1);
    xtbl_close(t);
    spawn_group_fallbacks_update();
    // Last, so that the policies start afresh with the services and groups already in place.
    spawn_types_world_reset();
  }
  void TearDown() override {
    // The world reset runs while the fake services are still installed; the base TearDown, which
    // takes away the type services, comes at the very end.
    spawn_types_world_reset();
    spawn_resources_clear();
    spawn_groups_clear();
    spawn_group_sources_reset();
    spawn_policy_services_reset();
    spawn_test::TearDown();
  }
  static constexpr int CONTAINERS_USED = HUMANS + VEHICLES;
  spawn_policy_node squad_node(int type, float distance) {
    spawn_policy_node n;
    // The handle follows from the nodes already listed: 0x500 for the first, 0x501 for the next.
    // Two nodes made before either is added to g_nodes would share one.
    n.handle = 0x500 + static_cast<object_handle>(g_nodes.size());
    // Lies on the x axis, so with the player at the origin the argument is the distance itself.
    n.position = {distance, 0, 0};
    n.kind = SPAWN_NODE_KIND_SQUAD;
    n.waits_humans = true;
    n.squad_type = &human_types[type];
    return n;
  }
  // users is a bit mask with one bit per user: user 8 is 0x100. A type without a record counts as
  // not held.
  bool held_by(spawn_type_record* r, int user) { return r && (r->users >> user & 1u); }
};

}  // namespace

TEST_F(spawn_policies_test, the_nearest_waiting_node_within_100_m_gets_its_type_held_by_user_8) {
  // At 120 m the node is out of reach, so the first poll holds nothing. The node at 90 m gets its
  // type on the second, and that one is the single rearm counted below.
  g_nodes = {squad_node(6, 120.0f)};
  spawn_types_preload_nearest_nodes();
  EXPECT_FALSE(held_by(h(6), SPAWN_USER_HUMAN_NODE));
  g_nodes.push_back(squad_node(7, 90.0f));
  spawn_types_preload_nearest_nodes();
  EXPECT_TRUE(held_by(h(7), SPAWN_USER_HUMAN_NODE));
  EXPECT_FALSE(held_by(h(6), SPAWN_USER_HUMAN_NODE));
  EXPECT_EQ(g_rearms, 1);
  // A nearer node moves user 8 to its type; the old one stays pending.
  g_nodes.push_back(squad_node(8, 30.0f));
  spawn_types_preload_nearest_nodes();
  EXPECT_TRUE(held_by(h(8), SPAWN_USER_HUMAN_NODE));
  EXPECT_FALSE(held_by(h(7), SPAWN_USER_HUMAN_NODE));
  EXPECT_TRUE(spawn_type_record_present(h(7)));
}

TEST_F(spawn_policies_test, a_waiting_flyer_node_is_preloaded_at_any_distance) {
  vehicle_types[3].vehicleclass = VEHICLE_CLASS_FLYER;
  spawn_policy_node n;
  n.position = {5000, 0, 0};
  n.kind = SPAWN_NODE_KIND_SQUAD;
  n.waits_vehicles = true;
  n.vehicle_group = spawn_group_vehicle_find("Flyers");
  g_nodes = {n};
  // The same node is polled twice, first with its only type as a car and then as a flyer, so the
  // class alone decides the outcome at 5000 m.
  vehicle_types[3].vehicleclass = VEHICLE_CLASS_AUTOMOBILE;
  spawn_types_preload_nearest_nodes();
  EXPECT_FALSE(held_by(v(3), SPAWN_USER_VEHICLE_NODE)) << "a car node that far gets nothing";
  vehicle_types[3].vehicleclass = VEHICLE_CLASS_FLYER;
  // The node list is the same for both polls, so the clock moves on by the full interval before
  // the second one. The test above changes the list instead and leaves the clock alone.
  spawn_fake::advance_ms(SPAWN_POLICY_NODES_MAX_MS);
  spawn_types_preload_nearest_nodes();
  EXPECT_TRUE(held_by(v(3), SPAWN_USER_VEHICLE_NODE));
  vehicle_types[3].vehicleclass = VEHICLE_CLASS_AUTOMOBILE;
}

TEST_F(spawn_policies_test, changing_vehicles_moves_user_10_and_leaves_the_old_type_pending) {
  g_riding = &vehicle_types[2];
  spawn_types_update();
  EXPECT_TRUE(held_by(v(2), SPAWN_USER_PLAYER_VEHICLE));
  // User 10 can hold one type here: once vehicle 4 is reported, vehicle 2 has no user left but
  // keeps its record, so it is pending and not gone.
  g_riding = &vehicle_types[4];
  spawn_types_update();
  EXPECT_TRUE(held_by(v(4), SPAWN_USER_PLAYER_VEHICLE));
  EXPECT_FALSE(spawn_type_record_held(v(2)));
  EXPECT_TRUE(spawn_type_record_present(v(2)));
}

TEST_F(spawn_policies_test, idle_eviction_keeps_the_players_team_default_group) {
  // The default group of team 1 is Default VIZ, which contains human 5 but not human 6. Both start
  // pending and without a user, so only the group can make the difference.
  g_team = 1;
  ASSERT_TRUE(spawn_type_keep_pending(humans(), h(5)));
  ASSERT_TRUE(spawn_type_keep_pending(humans(), h(6)));
  // Eight updates 250 ms apart cover 2000 ms of game time, enough for the idle type to go; a
  // single long step would give the eviction only one chance to run.
  for (int i = 0; i < 8; ++i) {
    spawn_types_update();
    spawn_fake::advance_ms(250);
  }
  EXPECT_TRUE(spawn_type_record_present(h(5)));
  EXPECT_FALSE(spawn_type_record_present(h(6)));
}

TEST_F(spawn_policies_test, a_released_node_type_spares_what_the_player_sees_near_by) {
  g_nodes = {squad_node(6, 50.0f)};
  spawn_types_preload_nearest_nodes();
  ASSERT_TRUE(held_by(h(6), SPAWN_USER_HUMAN_NODE));
  using spawn_fake::g_objects;
  // Distances are stored squared. 0x10 is seen at 40 m and stays, 0x11 is seen but 100 m away and
  // goes, 0x12 is as near as 0x10 but unseen and goes. 0x13 is the player.
  g_objects = {{0x10, 0, 6, 40.0f * 40.0f},
               {0x11, 0, 6, 100.0f * 100.0f},
               {0x12, 0, 6, 40.0f * 40.0f},
               {0x13, 0, 6, 20.0f * 20.0f}};
  g_seen = {0x10, 0x11};
  spawn_fake::g_player = 0x13;  // the local player is never removed
  // With no waiting node left, the next poll is what releases user 8 and removes the type's
  // objects.
  g_nodes.clear();
  spawn_types_preload_nearest_nodes();
  EXPECT_FALSE(spawn_type_record_held(h(6)));
  EXPECT_EQ(spawn_fake::g_destroyed, (std::vector<object_handle>{0x11, 0x12}));
  // A forced release takes the one in view too.
  ASSERT_TRUE(spawn_type_acquire(humans(), h(6), SPAWN_USER_HUMAN_NODE));
  // The user was dropped by the poll, so the type is acquired again first to give this call
  // something to release. Of the two objects left, the seen one goes and the player remains.
  spawn_policy_release_node_user(false, true);
  EXPECT_EQ(spawn_fake::g_destroyed.back(), 0x10u);
  EXPECT_EQ(spawn_fake::g_objects.size(), 1u);
}

// The node spawned as soon as its type came (within 100 m of the player); the release at the next
// poll, once it waits no more, leaves its squad's members standing, however far, unless forced.
TEST_F(spawn_policies_test, a_released_node_type_leaves_the_members_of_a_nodes_squad_unless_forced) {
  g_nodes = {squad_node(6, 95.0f)};
  spawn_types_preload_nearest_nodes();
  ASSERT_TRUE(held_by(h(6), SPAWN_USER_HUMAN_NODE));
  using spawn_fake::g_objects;
  // None of the three is in g_seen, so by sight and distance all would go; membership in
  // g_in_squads is the only thing that spares 0x10 and 0x11.
  g_objects = {{0x10, 0, 6, 95.0f * 95.0f}, {0x11, 0, 6, 96.0f * 96.0f}, {0x12, 0, 6, 120.0f * 120.0f}};
  g_in_squads = {0x10, 0x11};
  g_nodes.clear();
  spawn_types_preload_nearest_nodes();
  EXPECT_FALSE(spawn_type_record_held(h(6)));
  EXPECT_EQ(spawn_fake::g_destroyed, (std::vector<object_handle>{0x12})) << "only the one in no node's squad";
  ASSERT_TRUE(spawn_type_acquire(humans(), h(6), SPAWN_USER_HUMAN_NODE));
  spawn_policy_release_node_user(false, true);
  // The log continues from the first release: 0x12 was removed then, the two members follow in the
  // order of g_objects.
  EXPECT_EQ(spawn_fake::g_destroyed, (std::vector<object_handle>{0x12, 0x10, 0x11})) << "a forced release takes them";
}

TEST_F(spawn_policies_test, level_start_holds_the_players_type_for_user_3) {
  // Another user's hold from before the start must not survive it: type 2 loses user 9 and is left
  // pending, while the player's type 0 gets its own hold.
  ASSERT_TRUE(spawn_type_acquire(humans(), h(2), 9));
  spawn_types_level_start();
  EXPECT_TRUE(held_by(h(0), SPAWN_USER_PLAYER));
  EXPECT_FALSE(spawn_type_record_held(h(2)));
  EXPECT_TRUE(spawn_type_record_present(h(2)));
}

TEST_F(spawn_policies_test, the_mission_lock_holds_the_resources_types_and_fills_the_free_places) {
  xml_node* t = xtbl_open_text(
      "<root><Table><spawn_resource_entry><Name>Demo</Name><viz_population>0</viz_population><krx_population>0"
      "</krx_population><mar_population>0</mar_population><npc_list><npc_info><npc_group>One</npc_group>"
      "<reservation_count>1</reservation_count></npc_info><npc_info><npc_group>Default VIZ</npc_group>"
      "<reservation_count>1</reservation_count></npc_info></npc_list></spawn_resource_entry></Table></root>");
  // The resource asks for one type of One and one of Default VIZ, with all three populations at 0.
  // It is read before the lock, which is given the entry found by name.
  spawn_resources_clear();
  spawn_resource_read(t, -1);
  xtbl_close(t);
  spawn_types_level_start();
  // A loaded member of "Default VIZ" with a character in the world (so that the lock keeps it).
  ASSERT_TRUE(spawn_type_keep_pending(humans(), h(9)));
  spawn_fake::g_objects.push_back({0x20, 0, 9, 100.0f});
  // Twenty ambient types, 20 to 39, are on offer to fill the places the mission leaves free.
  for (int i = 20; i < 40; ++i) g_ambient.push_back(&human_types[i]);
  spawn_types_lock(spawn_resource_find("Demo"));
  EXPECT_TRUE(spawn_types_locked());
  EXPECT_TRUE(held_by(h(13), SPAWN_USER_MISSION));
  EXPECT_TRUE(held_by(h(9), SPAWN_USER_MISSION));
  // One type of Default VIZ was asked for and human 9, already loaded and in use, covers it, so
  // human 5 is not brought in.
  EXPECT_FALSE(spawn_type_record_present(h(5)));
  EXPECT_TRUE(held_by(h(0), SPAWN_USER_PLAYER));
  EXPECT_EQ(spawn_type_set_loaded_count(humans()), SPAWN_TYPE_HUMAN_LOADED);
  // Three loaded places are taken by type 0 for the player and by 13 and 9 for the mission;
  // ambient types fill all the others.
  EXPECT_EQ(spawn_type_count_with_user(humans(), SPAWN_USER_LOCK_FILL), SPAWN_TYPE_HUMAN_LOADED - 3);
  EXPECT_TRUE(held_by(h(20), SPAWN_USER_LOCK_FILL));
  // Locking again changes nothing; while locked the users stay as they are.
  const uint32_t users = h(20)->users;
  // A null resource does no harm here, since a lock is already in force and the call leaves the
  // users untouched.
  spawn_types_lock(nullptr);
  EXPECT_EQ(h(20)->users, users);
  EXPECT_TRUE(spawn_types_ready());
  // One held type that is still loading is enough to make the whole set not ready.
  spawn_fake::g_state[20] = STREAM2_LOADING;
  EXPECT_FALSE(spawn_types_ready());
  spawn_types_unlock();
  EXPECT_FALSE(spawn_types_locked());
  EXPECT_TRUE(held_by(h(0), SPAWN_USER_PLAYER));
  // Type 13 was there only for the mission and goes with the lock, while the player's type keeps
  // its hold. A second unlock is allowed and leaves the state unlocked.
  EXPECT_FALSE(spawn_type_record_present(h(13)));
  spawn_types_unlock();
  EXPECT_FALSE(spawn_types_locked());
}
