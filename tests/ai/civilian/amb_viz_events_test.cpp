// The ambient army event spawner: when it polls, the start conditions, the placement of the fly-by
// and of the ground squads, the end tests, the reservation's return and the lookups of its
// squad definitions.
#include "ai/civilian/amb_viz_events.h"
#include "ai/population/navpoint_regions.h"
#include "tests/ai/population/pedestrian_navpoint.h"

#include <cmath>
#include <set>
#include <utility>

#include "services/activity_services.h"
#include "services/script_services.h"
#include "tests/ai/civilian/amb_viz_bed.h"
#include "world/level_objects/path_road.h"

namespace {

using namespace amb_viz_testing;

// Runs the real spawner against hand-built roads, districts and squad tables. Most cases start an
// event with amb_viz_try_start, which skips the poll timer, and then look at the event record and
// the squads it made.
class amb_viz_events_test : public amb_viz_bed {
 protected:
  // A road network around the player: a short spine through him and, from its first node, one
  // branch per entry of `ends` out along its own direction with nodes at those distances.
  std::vector<object_path_road*> branches(const std::vector<std::vector<float>>& ends) {
    std::vector<object_path_road*> out;
    std::vector<road_junction_spec> links;
    for (size_t i = 0; i < ends.size(); ++i) {
      // The branches fan out in steps of 0.9 rad from 0.5, so five of them end at 4.1 rad and none
      // lies on another. An eighth would come to 6.8 rad, almost a full turn, and fall nearly on
      // the first.
      const float angle = 0.5f + static_cast<float>(i) * 0.9f;
      const vector3 dir{std::sin(angle), 0.0f, std::cos(angle)};
      // Node 0 of each branch sits 2 m out as the joint with the spine, so the first distance
      // given becomes node 1.
      std::vector<road_node_spec> nodes{{origin_ + dir * 2.0f, dir * 3.0f, 4.0f}};
      for (float d : ends[i]) nodes.push_back({origin_ + dir * d, dir * 3.0f, 4.0f});
      out.push_back(road_of(nodes, {}));
      links.push_back({out.back()->handle, 0, 0});
    }
    // The spine is made last, because its links need the handles of the finished branches.
    spine_ = road_of({{origin_, {3, 0, 0}, 4.0f}, {origin_ - vector3{1.5f, 0, 0}, {3, 0, 0}, 4.0f}}, links);
    return out;
  }
  // Builds a road the way a level does, from a property block: the first node gives the object's
  // position, and the nodes and links are packed into a layout buffer and a data buffer.
  object_path_road* road_of(const std::vector<road_node_spec>& nodes, const std::vector<road_junction_spec>& links) {
    prop_block block;
    const float xyz[3] = {nodes[0].position.x, nodes[0].position.y, nodes[0].position.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    std::vector<uint8_t> layout, data;
    road_buffers(nodes, links, &layout, &data);
    add_buffer(&block, pk_path_road_struct, layout);
    add_buffer(&block, pk_path_road_data, data);
    object* o = object_create(w_, object_type_id("object_path_road"), &block, zone_, OBJECT_HANDLE_NONE);
    EXPECT_NE(o, nullptr) << thread_scratch_text();
    return path_road_from_object(o);
  }
  bool drive_by() { return amb_viz_try_start(AMB_VIZ_DRIVE_BY); }

  object_path_road* spine_ = nullptr;
};

TEST_F(amb_viz_events_test, the_first_attempt_comes_20_s_after_level_start_and_then_every_500_to_1000_ms) {
  EXPECT_EQ(timestamp_time_left(amb_viz_event_get().poll_timer), AMB_VIZ_FIRST_POLL_MS);
  advance_ms(AMB_VIZ_FIRST_POLL_MS - 1);
  amb_viz_update();
  // An update that comes 1 ms early must leave the timer alone, so that 1 ms is still left.
  EXPECT_EQ(timestamp_time_left(amb_viz_event_get().poll_timer), 1) << "no attempt before 20 s";
  for (int i = 0; i < 20; ++i) {
    // Moves the clock to the very moment the timer is due. The next interval is random, so 20
    // rounds check it against both bounds.
    advance_ms(timestamp_time_left(amb_viz_event_get().poll_timer));
    amb_viz_update();
    // Without a road no event can start, which keeps the spawner polling through all the rounds.
    ASSERT_EQ(amb_viz_event_get().kind, AMB_VIZ_NONE) << "no road, no event";
    const int32_t left = timestamp_time_left(amb_viz_event_get().poll_timer);
    EXPECT_GE(left, AMB_VIZ_POLL_MIN_MS);
    EXPECT_LE(left, AMB_VIZ_POLL_MAX_MS);
  }
}

TEST_F(amb_viz_events_test, the_start_conditions) {
  const uint32_t district = 0x3200;
  ASSERT_TRUE(district_stand_in_add(district, "old town", true));
  struct condition {
    const char* name;
    void (*set)(uint32_t district);
    bool allowed;
  } cases[] = {
      {"a calm world", [](uint32_t) {}, true},
      {"alert level 1", [](uint32_t) { alert_state_edit().level = 1; }, false},
      {"an activity runs", [](uint32_t) { activity_services_get().activity_none_active = [] { return false; }; },
       false},
      {"a liberated district", [](uint32_t d) { district_stand_in_set_liberated(d, true); }, false},
  };
  // The calm row comes first and must be allowed. It shows that the refusals after it come from
  // each row's own condition.
  for (const condition& c : cases) {
    c.set(district);
    EXPECT_EQ(amb_viz_start_allowed(), c.allowed) << c.name;
    // Everything a row may have changed is put back, whichever row it was, so the conditions do
    // not add up.
    alert_state_edit().level = 0;
    behaviour_hooks_reset();
    activity_services_get().activity_none_active = activity_services_defaults().activity_none_active;
    district_stand_in_set_liberated(district, false);
  }
}

TEST_F(amb_viz_events_test, nothing_is_attempted_in_a_multiplayer_or_party_game_during_a_mission_or_switched_off) {
  struct mode {
    const char* name;
    void (*set)();
  } cases[] = {
      {"multiplayer", [] { game_mode_set_bits(GAME_MODE_MP_HOST); }},
      {"party", [] { game_mode_set_bits(GAME_MODE_PARTY); }},
      {"mission", [] { script_services_get().mission_running = [] { return true; }; }},
      {"switched off", [] { amb_viz_set_enabled(false); }},
  };
  // The timer is now 100 ms overdue. A poll would set it to between 500 and 1000 ms, so a value of
  // -100 proves that the update stopped before polling.
  advance_ms(AMB_VIZ_FIRST_POLL_MS + 100);
  for (const mode& c : cases) {
    c.set();
    amb_viz_update();
    EXPECT_EQ(timestamp_time_left(amb_viz_event_get().poll_timer), -100) << c.name << ": the poll timer stays due";
    gameflow_reset();
    script_services_reset();
    amb_viz_set_enabled(true);
  }
  // With all modes off, the same overdue timer is polled, so it was the modes that held it back.
  amb_viz_update();
  EXPECT_GE(timestamp_time_left(amb_viz_event_get().poll_timer), AMB_VIZ_POLL_MIN_MS) << "polled once calm";
}

TEST_F(amb_viz_events_test, a_drive_by_spawns_on_the_players_road_150_to_250_m_away_with_orders_to_his_node) {
  ASSERT_NE(road_through_player(), nullptr);
  ASSERT_TRUE(drive_by()) << thread_scratch_text();
  const amb_viz_event& e = amb_viz_event_get();
  EXPECT_EQ(e.kind, AMB_VIZ_DRIVE_BY);
  object_squad* s = squad_a();
  ASSERT_NE(s, nullptr);
  const float d = std::sqrt(vector3_distance_squared(s->position, player_->position));
  EXPECT_GE(d, 150.0f);
  EXPECT_LE(d, 250.0f);
  // The road has a node every 10 m from -300 to 300, so one lies at x 0, right under the player.
  EXPECT_LT(vector3_distance_squared(e.anchor_position, player_->position), 1.0f) << "the node under the player";
  const orders* o = squad_orders_record(s);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->kind, AMB_VIZ_ORDERS_DRIVE_BY);
  EXPECT_EQ(o->target, e.anchor);
  EXPECT_EQ(o->team, 1) << "the definition's team";
  // Compared with the whole mask, so all of its bits must be set and not just one of them.
  EXPECT_EQ(s->human_flags[3] & AMB_VIZ_HUMAN_FLAGS3, AMB_VIZ_HUMAN_FLAGS3);
  ASSERT_NE(squad_get_vehicle(s), nullptr) << "the default army car";
  EXPECT_EQ(s->vehicle_group, spawn_vehicle_group_find("Default VIZ"));
  // It faces the player's node.
  EXPECT_GT(vector3_dot(s->orientation.forward, e.anchor_position - s->position), 0.0f);
}

TEST_F(amb_viz_events_test, a_district_liberated_while_an_event_runs_does_not_end_it) {
  const uint32_t district = 0x3201;
  ASSERT_TRUE(district_stand_in_add(district, "harbour", true));
  ASSERT_NE(road_through_player(), nullptr);
  ASSERT_TRUE(drive_by());
  // A liberated district forbids a start, but it is no reason to end an event that already runs.
  district_stand_in_set_liberated(district, true);
  EXPECT_FALSE(amb_viz_end_test());
  EXPECT_EQ(amb_viz_event_get().kind, AMB_VIZ_DRIVE_BY);
}

TEST_F(amb_viz_events_test, a_road_beyond_60_m_or_a_node_beyond_30_m_stops_a_ground_attempt) {
  struct place {
    float road_z, player_x;
    bool starts;
  } cases[] = {{61.0f, 0.0f, false}, {0.0f, 35.0f, false}, {0.0f, 25.0f, true}, {59.0f, 0.0f, false}};
  // With 70 m spacing from -350 the nodes lie at x 0 and 70. A player at 35 is 35 m from both and
  // fails, while one at 25 is 25 m from the first and passes. At z 59 the road is near enough, but
  // its nearest node is 59 m away.
  for (const place& c : cases) {
    object_path_road* r = road_through_player(c.road_z, 350.0f, 70.0f);
    ASSERT_NE(r, nullptr);
    player_->position = origin_ + vector3{c.player_x, 0.0f, 0.0f};
    // The stored spawn points belong to the road of the row before, which has been destroyed.
    road_spawn_points_clear();
    EXPECT_EQ(drive_by(), c.starts) << "road at z " << c.road_z << ", player at x " << c.player_x;
    end_and_clear_cars();
    object_destroy(r, w_, false);
  }
}

TEST_F(amb_viz_events_test, road_spawn_points_lie_150_to_250_m_away_one_per_road_the_nearest_by_road) {
  // Branches: one node at 149, at 150, at 250, at 251, and one road with two nodes in the band.
  const std::vector<object_path_road*> roads = branches({{149.0f}, {150.0f}, {250.0f}, {251.0f}, {160.0f, 200.0f}});
  ASSERT_EQ(roads.size(), 5u);
  ASSERT_NE(spine_, nullptr);
  std::set<std::pair<object_handle, int>> picked;
  // The pick is random, so it is repeated 200 times to collect every point that can come up. The
  // set keeps each pair of road and node once.
  for (int i = 0; i < 200; ++i) {
    object_path_road* road = nullptr;
    int node = -1;
    ASSERT_TRUE(road_spawn_point_pick(player_->position, &road, &node));
    picked.insert({road->handle, node});
  }
  // Both ends of the band count: 150 and 250 are in, 149 and 251 are out. The last road has nodes
  // at 160 and 200, and only the nearer one, node 1, may appear.
  const std::set<std::pair<object_handle, int>> expected{
      {roads[1]->handle, 1}, {roads[2]->handle, 1}, {roads[4]->handle, 1}};
  EXPECT_EQ(picked, expected);
  // The player does not move, so all 200 picks are served from one build.
  EXPECT_EQ(road_spawn_points().rebuilds, 1);
}

TEST_F(amb_viz_events_test, the_road_spawn_points_are_rebuilt_only_when_the_player_moved_5_m_to_another_node) {
  ASSERT_NE(road_through_player(0.0f, 300.0f, 20.0f), nullptr);
  struct step {
    float x;
    // The nodes lie every 20 m. At x 6 the player has moved over 5 m, but node 0 is still the
    // nearest. At 12 the node at 20 is nearer, so a rebuild follows. At 30 he is 18 m on, midway
    // between 20 and 40, and keeps his node. At 34 the node at 40 takes over and the third build
    // comes.
    int rebuilds;
  } steps[] = {{0.0f, 1}, {4.0f, 1}, {6.0f, 1}, {12.0f, 2}, {14.0f, 2}, {30.0f, 2}, {34.0f, 3}};
  for (const step& s : steps) {
    road_spawn_points_update_at(origin_ + vector3{s.x, 0.0f, 0.0f});
    EXPECT_EQ(road_spawn_points().rebuilds, s.rebuilds) << "player at x " << s.x;
  }
  // The road has 31 nodes, and its far end is 334 m from the player at x 34.
  EXPECT_GT(road_spawn_points().count, 20) << "every node within 500 m of road";
}

TEST_F(amb_viz_events_test, every_compass_direction_puts_the_flyer_300_m_from_the_player_and_gives_group_13_back) {
  std::set<std::pair<int, int>> seen;
  // The direction is random, so the loop runs until all eight have come up, with 400 tries as the
  // bound.
  for (int i = 0; i < 400 && seen.size() < 8; ++i) {
    // Each start spends the fly-by's cool-down, which would refuse the next round.
    elapse_cooldowns();
    ASSERT_TRUE(amb_viz_try_start(AMB_VIZ_FLY_BY)) << "attempt " << i << ": " << thread_scratch_text();
    const amb_viz_event& e = amb_viz_event_get();
    ASSERT_EQ(e.kind, AMB_VIZ_FLY_BY);
    EXPECT_TRUE(e.flags & AMB_VIZ_RESERVED);
    EXPECT_EQ(spawn_reservation_group_get(AMB_VIZ_RESERVATION_GROUP)->owner, AMB_VIZ_RESERVATION_OWNER);
    object_squad* s = squad_a();
    ASSERT_NE(s, nullptr);
    const vector3 offset = s->position - player_->position;
    EXPECT_NEAR(vector3_length(offset), AMB_VIZ_FLY_BY_DISTANCE, 0.01f);
    EXPECT_EQ(offset.y, 0.0f);
    // Rounded to hundreds of metres, a straight direction gives 3 and 0, and a diagonal one gives
    // 2 and 2, since 300 m on the diagonal is about 212 m along each axis. Each direction thus has
    // its own pair.
    seen.insert({static_cast<int>(std::lround(offset.x / 100.0f)), static_cast<int>(std::lround(offset.z / 100.0f))});
    const orders* o = squad_orders_record(s);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->kind, AMB_VIZ_ORDERS_FLY_BY);
    EXPECT_EQ(o->target, player_->handle);
    EXPECT_EQ(s->npc_flags[1] & AMB_VIZ_FLY_BY_NPC_FLAGS1, AMB_VIZ_FLY_BY_NPC_FLAGS1);
    // The event has to end in every round, as the next one needs the reservation group free again.
    end_and_clear_cars();
    EXPECT_EQ(spawn_reservation_group_get(AMB_VIZ_RESERVATION_GROUP)->owner, 0) << "given back at the end";
  }
  EXPECT_EQ(seen.size(), 8u);
}

TEST_F(amb_viz_events_test, a_fly_by_with_group_13_held_by_another_owner_only_spends_its_cooldown) {
  elapse_cooldowns();
  // Stands for another holder. The refused attempt must neither take the group over nor clear its
  // owner.
  spawn_reservation_group_get(AMB_VIZ_RESERVATION_GROUP)->owner = 5;
  EXPECT_FALSE(amb_viz_try_start(AMB_VIZ_FLY_BY));
  EXPECT_GE(timestamp_time_left(amb_viz_cooldowns_get().fly_by), AMB_VIZ_FLY_BY_COOLDOWN_MIN_MS);
  EXPECT_EQ(spawn_reservation_group_get(AMB_VIZ_RESERVATION_GROUP)->owner, 5);
  EXPECT_EQ(amb_viz_event_get().kind, AMB_VIZ_NONE);
  EXPECT_EQ(squad_count(), 0);
  EXPECT_FALSE(amb_viz_try_start(AMB_VIZ_FLY_BY)) << "the cool-down runs";
}

TEST_F(amb_viz_events_test, a_fly_by_spawn_point_outside_the_grid_or_in_a_flagged_zone_stops_it) {
  struct place {
    const char* name;
    vector3 player;
    bool flag_all;
  } cases[] = {{"outside the grid", {5000.0f, 0.0f, 5000.0f}, false}, {"flagged zones", {}, true}};
  for (const place& c : cases) {
    elapse_cooldowns();
    player_->position = c.flag_all ? origin_ : c.player;
    // All 256 cells are flagged, so the attempt meets a flagged zone in whichever direction the
    // random choice falls.
    for (int col = 0; col < 16 && c.flag_all; ++col)
      for (int row = 0; row < 16; ++row) zone_cell_set_flagged(col, row, true);
    EXPECT_FALSE(amb_viz_try_start(AMB_VIZ_FLY_BY)) << c.name;
    // A refused attempt must not keep the reservation group, or later fly-bys would find it taken.
    EXPECT_EQ(spawn_reservation_group_get(AMB_VIZ_RESERVATION_GROUP)->owner, 0) << c.name;
    EXPECT_EQ(squad_count(), 0) << c.name;
    zone_cell_flags_clear();
  }
}

TEST_F(amb_viz_events_test, alert_level_1_ends_a_fly_by_but_not_a_ground_event_and_level_2_ends_both) {
  ASSERT_NE(road_through_player(), nullptr);
  struct ending {
    int32_t kind;
    int alert;
    bool ends;
  } cases[] = {{AMB_VIZ_FLY_BY, 1, true},
               {AMB_VIZ_DRIVE_BY, 1, false},
               {AMB_VIZ_FLY_BY, 2, true},
               {AMB_VIZ_DRIVE_BY, 2, true},
               {AMB_VIZ_FLY_BY, 0, false}};
  for (const ending& c : cases) {
    elapse_cooldowns();
    ASSERT_TRUE(amb_viz_try_start(c.kind)) << c.kind << " " << thread_scratch_text();
    // The alert is raised only after the start, so a row tests the end of the event and not its
    // start conditions.
    alert_state_edit().level = c.alert;
    EXPECT_EQ(amb_viz_end_test(), c.ends) << "kind " << c.kind << " alert " << c.alert;
    // Back to calm before the next row, which has to start an event of its own.
    alert_state_edit().level = 0;
    end_and_clear_cars();
  }
}

TEST_F(amb_viz_events_test, an_arrived_drive_by_keeps_within_60_m_and_ends_60_to_200_m_away_once_its_car_is_in_view) {
  ASSERT_NE(road_through_player(), nullptr);
  ASSERT_TRUE(drive_by());
  object_squad* s = squad_a();
  object* car = squad_get_vehicle(s);
  ASSERT_NE(car, nullptr);
  // 19 m is just inside the 20 m for arriving. The flag stays set when the squad is moved away
  // again below.
  s->position = amb_viz_event_get().anchor_position + vector3{0.0f, 0.0f, 19.0f};
  EXPECT_FALSE(amb_viz_end_test());
  EXPECT_TRUE(amb_viz_event_get().flags & AMB_VIZ_SEEN_OR_ARRIVED) << "arrived within 20 m";
  // The plane lies 10 m beyond the origin and every step below is farther out, so the car is out
  // of view in all of them.
  view_only_below_z(origin_.z + 10.0f);
  struct step {
    float z;
    bool ends;
  } steps[] = {{50.0f, false}, {59.0f, false}, {100.0f, false}, {199.0f, false}};
  for (const step& st : steps) {
    // Squad and car are moved together, so that the distance and the view are judged at the same
    // place.
    s->position = car->position = origin_ + vector3{0.0f, 0.0f, st.z};
    EXPECT_EQ(amb_viz_end_test(), st.ends) << "out of view at " << st.z << " m";
  }
  s->position = car->position = origin_ + vector3{0.0f, 0.0f, 50.0f};
  // With the view restriction gone, the distance alone decides: 50 m keeps the event, 100 m ends
  // it.
  camera_view_clear();
  EXPECT_FALSE(amb_viz_end_test()) << "in view but within 60 m";
  s->position = car->position = origin_ + vector3{0.0f, 0.0f, 100.0f};
  EXPECT_TRUE(amb_viz_end_test()) << "in view 100 m away";
  EXPECT_EQ(amb_viz_event_get().kind, AMB_VIZ_NONE);
}

TEST_F(amb_viz_events_test, a_squad_table_loaded_after_the_first_attempt_is_used_and_a_missing_name_reported_once) {
  ASSERT_NE(road_through_player(), nullptr);
  squad_definitions_clear();
  // The counter is not set back between cases, so it is compared with its value at this point.
  const int32_t reports = amb_viz_missing_reports();
  EXPECT_FALSE(drive_by()) << "no squad table yet";
  EXPECT_EQ(amb_viz_missing_reports(), reports) << "nothing is missing from a table not loaded";
  squad_definitions_load_text(SQUADS);
  // The loader above clears the squad tables first, so the vehicle groups are loaded again after
  // it.
  load_squad_groups();
  EXPECT_TRUE(drive_by()) << "found once the table is there";
  amb_viz_end();

  amb_viz_reset();
  squad_definitions_clear();
  // This table is loaded but lacks the names the events look for. That is what counts as missing,
  // unlike a table that is not there.
  xml_node* t = xtbl_open_text(
      "<root><Table><Squads><Name>other</Name><team_name>VIZ</team_name><member_count>1</member_count></Squads>"
      "</Table></root>");
  ASSERT_NE(t, nullptr);
  squad_definitions_load_from(t);
  xtbl_close(t);
  EXPECT_FALSE(drive_by());
  // The second attempt fails in the same way but must not add another report.
  EXPECT_FALSE(drive_by());
  EXPECT_EQ(amb_viz_missing_reports(), reports + 1) << "reported once";
}

TEST_F(amb_viz_events_test, a_dump_needs_the_districts_flag_and_an_ambient_region_and_brings_the_civilian_squad) {
  ASSERT_NE(road_through_player(), nullptr);
  const uint32_t district = 0x3202;
  ASSERT_TRUE(district_stand_in_add(district, "market", true));
  elapse_cooldowns();
  EXPECT_FALSE(amb_viz_try_start(AMB_VIZ_DUMP_CIVILIAN)) << "the district does not allow it";
  district_record(district)->flags |= 0x2;
  // A refused attempt spends the cool-down too. It is run out before each try whose refusal or
  // success is to come from something else.
  elapse_cooldowns();
  EXPECT_FALSE(amb_viz_try_start(AMB_VIZ_DUMP_CIVILIAN)) << "no ambient region near";
  ASSERT_NE(pedestrian_network_make(w_, zone_, origin_ + vector3{35, 0, 35}, origin_), nullptr);
  // The region is there now, but the cool-down was left running on purpose, and it alone must stop
  // the attempt.
  EXPECT_FALSE(amb_viz_try_start(AMB_VIZ_DUMP_CIVILIAN)) << "the cool-down runs";
  elapse_cooldowns();
  ASSERT_TRUE(amb_viz_try_start(AMB_VIZ_DUMP_CIVILIAN)) << thread_scratch_text();
  const amb_viz_event& e = amb_viz_event_get();
  object_squad* army = squad_a();
  object_squad* civilians = squad_from_handle(e.squad_b);
  ASSERT_NE(army, nullptr);
  ASSERT_NE(civilians, nullptr);
  EXPECT_EQ(army->vehicle_group, spawn_vehicle_group_find("Default VIZ NoTurret"));
  // The civilians get no car of their own, as they are to ride with the army squad.
  EXPECT_EQ(civilians->vehicle, OBJECT_HANDLE_NONE);
  const orders* o = squad_orders_record(civilians);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->target, army->handle) << "the civilians follow the army squad";
  EXPECT_EQ(o->team, 2);
}

TEST_F(amb_viz_events_test, a_dump_whose_civilian_squad_cannot_spawn_leaves_no_squad_behind) {
  ASSERT_NE(road_through_player(), nullptr);
  const uint32_t district = 0x3203;
  ASSERT_TRUE(district_stand_in_add(district, "market", true));
  district_record(district)->flags |= 0x2;
  ASSERT_NE(pedestrian_network_make(w_, zone_, origin_ + vector3{35, 0, 35}, origin_), nullptr);
  // Only the squad definitions are replaced. The vehicle groups stay, so the army squad can still
  // get its car and the attempt fails at the civilians, whose squad the new table lacks.
  squad_definitions_clear();
  xml_node* t = xtbl_open_text(
      "<root><Table><Squads><Name>basic_squad_1</Name><team_name>VIZ</team_name><member_count>2</member_count>"
      "</Squads></Table></root>");
  ASSERT_NE(t, nullptr);
  squad_definitions_load_from(t);
  xtbl_close(t);
  // Counted before the attempt, to show that the orders of the discarded army squad are given back
  // as well.
  const int orders_before = orders_used();
  elapse_cooldowns();
  EXPECT_FALSE(amb_viz_try_start(AMB_VIZ_DUMP_CIVILIAN));
  EXPECT_EQ(squad_count(), 0) << "the army squad went with it";
  EXPECT_EQ(orders_used(), orders_before);
}

}  // namespace
