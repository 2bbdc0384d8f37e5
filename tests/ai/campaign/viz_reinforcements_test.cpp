// The VIZ reinforcements under a driven clock with a scripted alert level, witness and border
// distance: the hunt orders by level, the waves of the orange and red managers placed on a
// walkable grid around the player, the delay after the last squad of a wave is gone, the
// progression and travel-mode choice, the stand-down one squad per update, raids and the switch,
// the player's reinforcement point, and a reload of the tables while a wave is out.
#include "ai/campaign/viz_reinforcements.h"

#include <gtest/gtest.h>

#include "services/interface_services.h"

#include <cstring>
#include <memory>
#include <string>

#include "ai/campaign/reinforcement_tables.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_reservations.h"
#include "ai/road_spawn_points.h"
#include "base/clock.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "characters/teams.h"
#include "tests/ai/nav_fixture.h"
#include "tests/world/level_objects/squad_world_fixture.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/population.h"

namespace viz_reinforcement_cases {
namespace {

// These values are the script the source functions below read back, so a test changes one and the
// code under test sees it at its next query. They outlive a test, which is why SetUp puts each one
// back.
int g_alert = 0;
int g_progression = 0;
bool g_raid = false;
float g_border = 0.0f;  // the nearest border point's distance from the player; < 0 none
object_handle g_witness = OBJECT_HANDLE_NONE;
object* g_player = nullptr;
bool g_markers_on = false;
int g_markers = 0;

int alert() { return g_alert; }
int progression() { return g_progression; }
bool no_mission() { return false; }
bool raid() { return g_raid; }
int normal_difficulty() { return 1; }
// Puts the border point g_border metres along +x from the asked place: 20 gives a point 20 m away,
// 0 the place itself. A negative value still writes the point but answers false, meaning no border
// point exists.
bool border(const vector3& near, vector3* out) {
  *out = near + vector3{g_border, 0.0f, 0.0f};
  return g_border >= 0.0f;
}
object_handle witness() { return g_witness; }
// Holds only for the handle scripted as the witness; the none handle is refused first, because
// g_witness is itself none by default and would otherwise match.
bool holds(object_handle h) { return h != OBJECT_HANDLE_NONE && h == g_witness; }
bool markers() { return g_markers_on; }
void marker(const vector3&) { ++g_markers; }

// Moves the game clock by milliseconds, which the factor of 1000 turns into microseconds: 100 ms
// becomes 100000. Widening to 64 bits before the multiplication keeps long waits from overflowing
// an int.
void advance(int ms) { game_clock_advance(int64_t{ms} * 1000, int64_t{ms} * 1000); }

// Builds the XML of one profile whose squad list repeats the same squad `squads` times. The delay
// is in seconds, while run() and advance() take milliseconds, so a delay of 60 is waited out with
// 60000.
std::string profile(const char* name, const char* alert_name, int level, const char* mode, int delay, int squads = 1) {
  std::string list;
  for (int i = 0; i < squads; ++i)
    list += "<squad_info><squad_def>five</squad_def><destroy_partial>no</destroy_partial></squad_info>";
  return std::string("<ReinforcementProfile><Name>") + name + "</Name><alert_level>" + alert_name +
         "</alert_level><progression_level>" + std::to_string(level) +
         "</progression_level><reinforcement_type><Flag>" + mode + "</Flag></reinforcement_type><spawn_delay>" +
         std::to_string(delay) + "</spawn_delay><squad_list>" + list + "</squad_list></ReinforcementProfile>";
}

// Each test sets the scripted values, calls run() or a single update, then reads the orange and
// red managers. The base fixture supplies the world w_, the player and the centre the distances
// are measured from.
class viz_reinforcements_test : public squad_world {
 protected:
  // The base comes first because player_ and centre_ are used here. The managers are reset last,
  // so they start with the scripted sources, the clock and the grid already in place.
  void SetUp() override {
    squad_world::SetUp();
    game_clock_reset();
    random_seed(3);
    g_alert = 0;
    g_progression = 0;
    g_raid = false;
    g_border = 0.0f;
    g_witness = OBJECT_HANDLE_NONE;
    g_player = player_;
    g_markers_on = false;
    g_markers = 0;
    // The initialiser goes by position, so the functions must stay in the order of the structure's
    // fields; several share a signature, and swapping two of those would still compile.
    viz_reinforcement_sources_get() = {alert,  progression, no_mission, raid,   normal_difficulty,
                                       border, witness,     holds,      markers};
    interface_services_get().viz_minimap_marker = marker;
    reinforcement_table_sources_get().mission_running = no_mission;
    // A walkable grid of 10 m squares 220 m about the player.
    const float x = centre_.x, z = centre_.z;
    grid_ = std::make_unique<nav_test_zone>(nav_grid{x - 220, z - 220, x + 220, z + 220, 10, 0});
    reinforcements_world_reset();
  }
  // Undoes SetUp from the inside out: the managers let go of their state while the tables, sources
  // and grid still exist, and the base world goes last. The marker hook gets its default back
  // because the interface services are shared beyond this fixture.
  void TearDown() override {
    reinforcements_world_reset();
    reinforcement_tables_clear();
    reinforcement_table_sources_reset();
    viz_reinforcement_sources_reset();
    interface_services_get().viz_minimap_marker = interface_services_defaults().viz_minimap_marker;
    grid_.reset();
    nav_zones_clear();
    squad_world::TearDown();
  }
  // Wraps the profiles in a table and reads them. A second call replaces the first set, which the
  // reload test relies on; the XML tree is needed only during the read and is closed at once.
  static void tables(const std::string& profiles) {
    xml_node* t = xtbl_open_text(("<root><Table>" + profiles + "</Table></root>").c_str());
    reinforcement_profiles_read(t);
    xtbl_close(t);
  }
  // Updates every 100 ms for `ms`.
  void run(int ms) {
    // The clock moves after each update, so run(1600) makes 16 updates, at 0 to 1500 ms, and
    // leaves the clock at 1600. Pending world work runs in between, so squads destroyed or created
    // by one update are settled before the next.
    for (int t = 0; t < ms; t += 100) {
      reinforcements_update();
      world_run_pending(w_, 1);
      advance(100);
    }
  }
  static const reinforcement_manager& orange() { return reinforcement_manager_get(REINFORCEMENT_ORANGE); }
  static const reinforcement_manager& red() { return reinforcement_manager_get(REINFORCEMENT_RED); }
  // Counts the slots whose squad handle still resolves. A slot may keep the handle of a squad that
  // is gone, so the handle alone would not tell.
  static int spawned(const reinforcement_manager& m) {
    int n = 0;
    for (const reinforcement_slot& s : m.slots) n += squad_from_handle(s.tracker.squad) != nullptr;
    return n;
  }
  // Gives an empty string when the profile no longer resolves or none was chosen, so a test can
  // compare names without handling null.
  static const char* profile_name(const reinforcement_manager& m) {
    const reinforcement_profile* p = reinforcement_profile_resolve(m.profile);
    return p ? p->name : "";
  }
  // Destroys the squads behind the manager's back, as if they had been killed. The manager is not
  // told: it finds out at a later update, and the delay to the next wave counts from there.
  void destroy_wave(const reinforcement_manager& m) {
    for (const reinforcement_slot& s : m.slots)
      if (object_squad* sq = squad_from_handle(s.tracker.squad)) squad_destroy(sq);
    world_run_pending(w_, 1);
  }

  std::unique_ptr<nav_test_zone> grid_;
};

TEST_F(viz_reinforcements_test, the_hunts_follow_the_level_and_go_to_the_nearest_viz_squad_within_160_m) {
  object_squad* near_squad = squad_at(centre_ + vector3{50, 0, 0});
  object_squad* far_squad = squad_at(centre_ + vector3{100, 0, 0});
  object_squad* too_far = squad_at(centre_ + vector3{0, 0, 165});
  ASSERT_TRUE(near_squad && far_squad && too_far);
  struct row {
    int level;
    bool hunt1, hunt2;
  };
  // The levels climb and then fall over the same three squads, so the later rows check that a hunt
  // is withdrawn as well as given: going from 3 to 1 must free the second one and keep the first.
  for (const row& r : {row{0, false, false}, row{1, true, false}, row{2, true, true}, row{3, true, true},
                       row{1, true, false}, row{0, false, false}}) {
    g_alert = r.level;
    run(1600);
    SCOPED_TRACE(r.level);
    EXPECT_EQ(orders_from_id(reinforcement_hunt_orders(1)) != nullptr, r.hunt1);
    EXPECT_EQ(orders_from_id(reinforcement_hunt_orders(2)) != nullptr, r.hunt2);
    if (r.hunt1) {
      const orders* o = orders_from_id(reinforcement_hunt_orders(1));
      EXPECT_EQ(o->kind, ORDERS_KIND_ATTACK);
      EXPECT_EQ(o->team, TEAM_VIZ);
      EXPECT_EQ(near_squad->override_orders, reinforcement_hunt_orders(1)) << "the nearest squad carries it";
    }
    if (r.hunt2) {
      EXPECT_EQ(far_squad->override_orders, reinforcement_hunt_orders(2)) << "the next one, on attack";
    }
    EXPECT_EQ(too_far->override_orders, -1) << "165 m away";
  }
  // During a raid the hunts are freed.
  g_alert = 2;
  // The last row left the level at 0 with both hunts freed, so they are raised again first.
  // Without that, the -1 expected during the raid would prove nothing.
  run(1600);
  ASSERT_NE(orders_from_id(reinforcement_hunt_orders(1)), nullptr);
  g_raid = true;
  run(1600);
  EXPECT_EQ(reinforcement_hunt_orders(1), -1);
  EXPECT_EQ(reinforcement_hunt_orders(2), -1);
}

TEST_F(viz_reinforcements_test, the_next_wave_comes_the_delay_after_the_last_squad_is_gone) {
  tables(profile("foot", "orange", 0, "On Foot", 60));
  g_alert = 1;
  run(2000);
  EXPECT_EQ(orange().waves_sent, 0) << "no wave at yellow";
  g_alert = 2;
  run(2000);
  ASSERT_EQ(orange().waves_sent, 1);
  EXPECT_EQ(spawned(orange()), 1);
  const reinforcement_slot& slot = orange().slots[0];
  EXPECT_TRUE(slot.flags & REINFORCEMENT_SLOT_NAV) << "no node, no road: a free cell";
  EXPECT_EQ(slot.placement, OBJECT_HANDLE_NONE);
  const float d = sqrtf(vector3_distance_squared(slot.position, centre_));
  EXPECT_GT(d, 95.0f);
  EXPECT_LT(d, 150.0f);
  // The wave stays out for longer than its delay: no second wave meanwhile.
  run(90000);
  EXPECT_EQ(orange().waves_sent, 1);
  destroy_wave(orange());
  // The two runs bracket the 60 s delay: 58 s after the squad went there is still one wave, and at
  // 62 s the second has been sent.
  run(58000);
  EXPECT_EQ(orange().waves_sent, 1) << "58 s after the squad went";
  run(4000);
  EXPECT_EQ(orange().waves_sent, 2);
  EXPECT_EQ(red().waves_sent, 0);
}

TEST_F(viz_reinforcements_test, the_profile_falls_back_to_lower_levels_and_matches_the_travel_mode) {
  tables(profile("foot", "orange", 0, "On Foot", 60) + profile("flyer", "orange", 0, "Flyer", 60) +
         profile("upper", "orange", 5, "On Foot", 60));
  struct row {
    const char* what;
    int progression;
    float border;
    const char* chosen;
  };
  // Both level 0 profiles fit the first three rows, so there the border alone decides between
  // them. In the fourth, "upper" wins although level 0 has a match too, since the player's own
  // level is looked at before the lower ones.
  const row rows[] = {
      {"level 3 has none: level 0", 3, 0.0f, "foot"},  {"20 m from the border: a flyer", 0, 20.0f, "flyer"},
      {"no border point: a flyer", 0, -1.0f, "flyer"}, {"level 5 has its own", 5, 0.0f, "upper"},
      {"a negative level: none", -1, 0.0f, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Without this reset a row would find the previous row's profile and delay still in the
    // manager, and no new choice would be made.
    reinforcements_world_reset();
    g_progression = r.progression;
    g_border = r.border;
    g_alert = 2;
    run(1600);
    EXPECT_STREQ(profile_name(orange()), r.chosen);
    destroy_wave(orange());
  }
}

TEST_F(viz_reinforcements_test, falling_from_red_releases_one_squad_per_update) {
  tables(profile("orange", "orange", 0, "On Foot", 60) + profile("red", "red", 0, "On Foot", 60, 3));
  g_alert = 3;
  run(2000);
  EXPECT_EQ(orange().waves_sent, 1);
  ASSERT_EQ(red().waves_sent, 1);
  ASSERT_EQ(spawned(red()), 3);
  g_alert = 2;
  // One update (the level changed) lets one squad go; the next ones one each.
  reinforcements_update();
  world_run_pending(w_, 1);
  EXPECT_EQ(spawned(red()), 2);
  // Time is advanced in one jump and followed by a single update, not by run(), so that each pass
  // allows just one release: 2 squads left become 1, then 0.
  for (int left = 1; left >= 0; --left) {
    advance(1600);
    reinforcements_update();
    world_run_pending(w_, 1);
    EXPECT_EQ(spawned(red()), left);
  }
  advance(1600);
  reinforcements_update();
  EXPECT_EQ(red().profile.index, -1) << "every squad gone: the manager is reset";
  // The release count outlives the manager's reset, which clears the profile but leaves the 3
  // releases to be read.
  EXPECT_EQ(red().squads_released, 3);
  EXPECT_EQ(spawned(orange()), 1);
}

TEST_F(viz_reinforcements_test, no_wave_during_a_raid_or_while_disabled) {
  tables(profile("foot", "orange", 0, "On Foot", 60));
  g_alert = 2;
  g_raid = true;
  run(3000);
  EXPECT_EQ(orange().waves_sent, 0);
  g_raid = false;
  reinforcements_set_disabled(true);
  run(3000);
  EXPECT_EQ(orange().waves_sent, 0);
  EXPECT_EQ(reinforcement_hunt_orders(1), -1);
  reinforcements_set_disabled(false);
  run(3000);
  EXPECT_EQ(orange().waves_sent, 1);
  // The debug markers: one at the virtual squad.
  reinforcement_markers_draw();
  EXPECT_EQ(g_markers, 0);
  g_markers_on = true;
  reinforcement_markers_draw();
  EXPECT_EQ(g_markers, 1);
  // A squad placed on a free cell has no placement handle, so a plain comparison would find it at
  // "none"; the query must still answer false.
  EXPECT_FALSE(reinforcement_squad_is_placed_at(OBJECT_HANDLE_NONE));
}

TEST_F(viz_reinforcements_test, a_wave_whose_reservation_is_refused_is_not_sent) {
  spawn_groups_clear();
  xml_node* t = xtbl_open_text(
      "<root><Table><spawn_group_vehicle><name>Cars</name><vehicle_list><vehicle_type>nothing</vehicle_type>"
      "</vehicle_list></spawn_group_vehicle></Table></root>");
  // A vehicle group must exist by this name before the profile is read, since the profile's
  // reservation refers to it.
  spawn_group_vehicle_read(t, -1);
  xtbl_close(t);
  std::string car = profile("car", "orange", 0, "On Foot", 60);
  car.insert(car.find("<spawn_delay>"), "<vehicle_reservation>Cars</vehicle_reservation>");
  tables(car);
  spawn_reservations_reset();
  // The group is given to the population before the alert rises, so the wave's own request meets
  // an owner already there.
  spawn_reservation_group_get(13)->owner = SPAWN_RESERVATION_OWNER_POPULATION;
  g_alert = 2;
  run(3000);
  EXPECT_EQ(orange().waves_sent, 0) << "the group is another owner's";
  EXPECT_EQ(orange().flags & REINFORCEMENT_RESERVED, 0u);
  spawn_groups_clear();
}

// A road of seven nodes 50 m apart running east from the player.
TEST_F(viz_reinforcements_test, a_car_squad_takes_the_ring_node_nearest_by_road_and_a_road_once) {
  const std::string car =
      "<squad_info><squad_def>five</squad_def><destroy_partial>no</destroy_partial><vehicle_group>Cars"
      "</vehicle_group></squad_info>";
  std::string two_cars = profile("cars", "orange", 0, "On Foot", 60);
  const size_t list = two_cars.find("<squad_list>") + strlen("<squad_list>");
  // Replaces the foot squad that profile() wrote with two squads that bring a vehicle, so both
  // compete for the single road.
  two_cars.replace(list, two_cars.find("</squad_list>") - list, car + car);
  tables(two_cars);
  struct row {
    const char* what;
    int32_t road_flags;  // as the road's property gives them
    uint32_t first;
  };
  for (const row& r : {row{"an open road", -1, REINFORCEMENT_SLOT_ROAD},
                       row{"a road closed to reinforcements", 0x41, REINFORCEMENT_SLOT_NAV}}) {
    SCOPED_TRACE(r.what);
    reinforcements_world_reset();
    road_spawn_points_clear();
    object_path_road* road = straight(centre_.x, centre_.x + 300, centre_.z, 7, 4.0f, r.road_flags);
    ASSERT_NE(road, nullptr);
    g_alert = 2;
    run(1600);
    ASSERT_EQ(orange().waves_sent, 1);
    const reinforcement_slot& first = orange().slots[0];
    const reinforcement_slot& second = orange().slots[1];
    EXPECT_EQ(first.flags, REINFORCEMENT_SLOT_SPAWNED | r.first);
    EXPECT_EQ(second.flags, REINFORCEMENT_SLOT_SPAWNED | REINFORCEMENT_SLOT_NAV) << "the road is taken";
    if (r.first == REINFORCEMENT_SLOT_ROAD) {
      EXPECT_EQ(first.placement, road->handle);
      EXPECT_NEAR(first.position.x, centre_.x + 150, 0.01f) << "the ring's node nearest by road";
      EXPECT_TRUE(reinforcement_squad_is_placed_at(road->handle));
    }
    const float d = sqrtf(vector3_distance_squared(second.position, centre_));
    // With the road taken or closed, a car squad goes to a free cell farther out than a squad on
    // foot: 175 to 230 m here, against 95 to 150 m in the foot wave.
    EXPECT_GT(d, 175.0f);
    EXPECT_LT(d, 230.0f);
    destroy_wave(orange());
    g_alert = 0;
    run(1600);
    object_destroy(road, w_, false);
    world_run_pending(w_, 1);
  }
}

TEST_F(viz_reinforcements_test, the_point_follows_a_seen_player_and_then_stays_at_his_last_known_place) {
  vector3 p;
  // Moves the player and runs one update. The point is worked out once per frame, so without the
  // update a query would repeat the previous answer.
  auto move_to = [&](float x) {
    player_->position = centre_ + vector3{x, 0, 0};
    reinforcements_update();  // a new frame
  };
  g_alert = 1;                  // at green the point is reset 10 s on
  g_witness = player_->handle;  // any handle the scripted witness answers for
  move_to(0);
  ASSERT_TRUE(player_reinforcement_point(&p));
  EXPECT_EQ(p.x, centre_.x);
  move_to(30);
  ASSERT_TRUE(player_reinforcement_point(&p));
  EXPECT_EQ(p.x, centre_.x + 30) << "seen: the point follows";
  g_witness = OBJECT_HANDLE_NONE;
  advance(19000);
  move_to(60);
  ASSERT_TRUE(player_reinforcement_point(&p));
  EXPECT_EQ(p.x, centre_.x + 60) << "19 s after he was seen";
  advance(2000);
  move_to(90);
  ASSERT_TRUE(player_reinforcement_point(&p));
  EXPECT_EQ(p.x, centre_.x + 60) << "21 s after: the last known place";
  // The player comes to 64, 4 m from the point held at 60, so the point moves with him unseen. At
  // 120 he is 56 m away and it stays at 64.
  move_to(64);
  ASSERT_TRUE(player_reinforcement_point(&p));
  EXPECT_EQ(p.x, centre_.x + 64) << "within 5 m of the point";
  move_to(120);
  ASSERT_TRUE(player_reinforcement_point(&p));
  EXPECT_EQ(p.x, centre_.x + 64);
  g_witness = player_->handle;
  move_to(121);
  ASSERT_TRUE(player_reinforcement_point(&p));
  EXPECT_EQ(p.x, centre_.x + 121) << "seen again";
  // The same frame answers the same point.
  player_->position = centre_;
  ASSERT_TRUE(player_reinforcement_point(&p));
  EXPECT_EQ(p.x, centre_.x + 121);
}

TEST_F(viz_reinforcements_test, a_reload_while_a_wave_is_out_keeps_its_squad_tracked_and_chooses_anew) {
  tables(profile("first", "orange", 0, "On Foot", 30));
  g_alert = 2;
  run(2000);
  ASSERT_EQ(orange().waves_sent, 1);
  const object_handle squad = orange().slots[0].tracker.squad;
  ASSERT_NE(squad_from_handle(squad), nullptr);
  tables(profile("second", "orange", 0, "On Foot", 30));
  EXPECT_EQ(reinforcement_profile_resolve(orange().profile), nullptr) << "the old profile is not read";
  run(5000);
  EXPECT_EQ(orange().slots[0].tracker.squad, squad) << "the wave's squad stays tracked";
  EXPECT_EQ(orange().waves_sent, 1);
  destroy_wave(orange());
  // The 33 s exceed the 30 s delay, and the new wave must take its profile from the reloaded
  // table.
  run(33000);
  EXPECT_EQ(orange().waves_sent, 2);
  EXPECT_STREQ(profile_name(orange()), "second");
}

}  // namespace
}  // namespace viz_reinforcement_cases
