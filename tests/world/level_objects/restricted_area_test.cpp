// Restricted areas: the polygons from "bb" or point lists with their refusals, containment, the
// player count with its enter and exit events under a driven frame, and the silent ways out
// (script disable, streaming out).
#include <vector>

#include "app/match_state.h"
#include "services/script_services.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/restricted_area.h"
#include "world/script_event_ids.h"

namespace {

// Events in the order they were raised, shared by the hook and the tests. SetUp empties it.
std::vector<std::pair<int, object_handle>> g_events;

// Keeps the event and its first argument, which the tests compare with the area's handle; the
// second argument is dropped.
void record_event(int event, uint32_t a, uint32_t) { g_events.push_back({event, a}); }

// Packs each point as two 32-bit floats, 8 bytes in all, with the vector's y standing for world z.
// The reader checks the buffer's size against the point count.
std::vector<uint8_t> point_bytes(const std::vector<vector2>& points) {
  memory_sink s;
  byte_writer out(s);
  for (const vector2& p : points) {
    out.f32(p.x);
    out.f32(p.y);
  }
  return s.bytes();
}

// Runs restricted areas against a probe object that plays the local player, with script events
// recorded instead of reaching a script.
class restricted_area_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    restricted_areas_world_load();
    g_events.clear();
    script_services_get().raise_event = record_event;
    // The player starts 100 m away, outside the areas these tests create, so entering takes an
    // explicit walk_to.
    player_ = probe({0, 0, -100}, zone_);
    local_player_set_handle(player_->handle);
  }
  void TearDown() override {
    // The local player's handle is cleared before the world that owns the object goes.
    local_player_set_handle(OBJECT_HANDLE_NONE);
    script_services_reset();
    level_area_hooks_reset();
    road_world::TearDown();
  }

  // A negative radius leaves the property out, and the area then uses its default of 10 m.
  object_restricted_area* box_area(vector3 at, const float bb[6], float radius = -1.0f) {
    prop_block block;
    place(&block, at);
    prop_block_set_value(&block, pk_bb.hash, bb, 24);
    if (radius >= 0.0f) prop_block_set_value(&block, pk_warning_radius.hash, &radius, 4);
    return restricted_area_from_object(make("object_restricted_area", &block));
  }

  // The count is passed apart from the points so that a test can make the two disagree. The
  // warning count is written even when it is 0, its buffer only when there are points.
  object_restricted_area* polygon_area(const std::vector<vector2>& points, int32_t count, int32_t warning_count = 0,
                                       const std::vector<vector2>& warning = {}) {
    prop_block block;
    place(&block, {});
    prop_block_set_value(&block, pk_yellow_num_points.hash, &count, 4);
    add_buffer(&block, pk_yellow_polygon, point_bytes(points));
    prop_block_set_value(&block, pk_warning_num_points.hash, &warning_count, 4);
    if (!warning.empty()) add_buffer(&block, pk_warning_polygon, point_bytes(warning));
    return restricted_area_from_object(make("object_restricted_area", &block));
  }

  // Sets the position directly and runs one update pass. Enter and exit events come from that
  // pass, so moving the player alone raises nothing.
  void walk_to(vector3 at) {
    player_->position = at;
    restricted_areas_update_pass();
  }

  probe_object* player_ = nullptr;
};

const float BOX[6] = {-5, -1, -5, 5, 1, 5};

TEST_F(restricted_area_test, a_box_area_classifies_points_and_grows_its_warning_polygon_by_ten) {
  object_restricted_area* a = box_area({100, 0, 0}, BOX);
  ASSERT_NE(a, nullptr) << message();
  ASSERT_EQ(a->polygons->warning_count, 4);
  // Along x the restricted part runs from 95 to 105 and the warning part from 85 to 115, so 114.9
  // is a warning and 115.1 is outside.
  const struct {
    vector3 point;
    int answer;
  } cases[] = {{{100, 30, 0}, RESTRICTED_AREA_IN_RESTRICTED},  // y is not tested
               {{104.9f, 0, -4.9f}, RESTRICTED_AREA_IN_RESTRICTED},
               {{114.9f, 0, 0}, RESTRICTED_AREA_IN_WARNING},
               {{100, 0, -14.9f}, RESTRICTED_AREA_IN_WARNING},
               {{115.1f, 0, 0}, RESTRICTED_AREA_OUTSIDE}};
  for (const auto& c : cases) EXPECT_EQ(a->classify(c.point), c.answer) << c.point.x << " " << c.point.z;
  // x = 112 lies in the warning band alone, so the area is found only when the second argument
  // includes warning polygons.
  EXPECT_EQ(restricted_area_find_containing({112, 0, 0}, false), nullptr);
  EXPECT_EQ(restricted_area_find_containing({112, 0, 0}, true), a);
  // Turned a quarter round, the box's local x runs along world z.
  prop_block block;
  matrix33 turned;
  turned.right = {0, 0, -1};
  turned.forward = {1, 0, 0};
  ASSERT_TRUE(prop_block_make_transform({0, 0, 50}, &block, turned, nullptr));
  const float long_box[6] = {-20, -1, -2, 20, 1, 2};
  prop_block_set_value(&block, pk_bb.hash, long_box, 24);
  object_restricted_area* t = restricted_area_from_object(make("object_restricted_area", &block));
  ASSERT_NE(t, nullptr) << message();
  // The 20 m half length now covers z from 30 to 70 and the 2 m half width covers x from -2 to 2.
  // Without the turn both answers would be reversed.
  EXPECT_TRUE(t->contains_restricted({0, 0, 69}));
  EXPECT_FALSE(t->contains_restricted({19, 0, 50}));
}

TEST_F(restricted_area_test, a_disabled_area_answers_nothing_and_a_thin_warning_polygon_is_absent) {
  object_restricted_area* a = polygon_area({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 4, 2, {{-5, -5}, {-5, 15}});
  ASSERT_NE(a, nullptr) << message();
  // Two points enclose nothing, so the warning polygon is dropped while the area itself is still
  // created. That is why the point at x = -1 is outside and not in a warning band.
  EXPECT_EQ(a->polygons->warning_count, 0);
  EXPECT_EQ(a->classify({5, 0, 5}), RESTRICTED_AREA_IN_RESTRICTED);
  EXPECT_EQ(a->classify({-1, 0, 5}), RESTRICTED_AREA_OUTSIDE);
  ASSERT_TRUE(restricted_area_disable(a->handle));
  EXPECT_EQ(a->classify({5, 0, 5}), RESTRICTED_AREA_OUTSIDE);
  EXPECT_EQ(restricted_area_find_containing({5, 0, 5}, true), nullptr);
}

TEST_F(restricted_area_test, a_polygon_that_would_overflow_its_record_is_refused_and_the_record_given_back) {
  std::vector<vector2> many;
  for (int i = 0; i < 65; ++i) many.push_back({static_cast<float>(i), static_cast<float>(i % 2)});
  // The number of polygon records in use; it must be the same after all three refusals, or each
  // bad area would cost a record.
  const int before = restricted_area_polygons_used();
  msg_clear();
  // Count and buffer agree here, at 65 points and 520 bytes, so it is the limit that refuses the
  // area.
  EXPECT_EQ(polygon_area(many, 65), nullptr);
  EXPECT_NE(message().find("65 points, at most 64"), std::string::npos) << message();
  // A count that does not match its buffer, in either polygon.
  EXPECT_EQ(polygon_area({{0, 0}, {0, 1}, {1, 1}}, 4), nullptr);
  EXPECT_NE(message().find("bytes for 4 points"), std::string::npos) << message();
  // The restricted polygon is good and the warning polygon is bad, so the refusal comes late and
  // must still give the record back.
  EXPECT_EQ(polygon_area({{0, 0}, {0, 1}, {1, 1}}, 3, 70, {{0, 0}}), nullptr);
  EXPECT_EQ(restricted_area_polygons_used(), before);
  // 64 points fit.
  many.pop_back();
  EXPECT_NE(polygon_area(many, 64), nullptr) << message();
}

TEST_F(restricted_area_test, overlapping_areas_count_the_player_and_only_walking_raises_events) {
  object_restricted_area* a = box_area({0, 0, 0}, BOX);
  object_restricted_area* b = box_area({4, 0, 0}, BOX);
  ASSERT_TRUE(a && b) << message();
  // Area a covers x from -5 to 5 and b from -1 to 9, so x = 2 is in both. The events come in the
  // order the areas were created.
  walk_to({2, 0, 0});
  EXPECT_EQ(restricted_area_player_count(), 2);
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[0], std::make_pair(SCRIPT_EVENT_PLAYER_ENTER_RESTRICTED_AREA, a->handle));
  EXPECT_EQ(g_events[1], std::make_pair(SCRIPT_EVENT_PLAYER_ENTER_RESTRICTED_AREA, b->handle));
  walk_to({2, 0, 1});  // still inside both: nothing new
  EXPECT_EQ(g_events.size(), 2u);
  // The script's disable lowers the count without an exit event; enabling raises the enter again.
  ASSERT_TRUE(restricted_area_disable(a->handle));
  // The count drops at once, before another pass runs.
  EXPECT_EQ(restricted_area_player_count(), 1);
  walk_to({2, 0, 1});
  EXPECT_EQ(g_events.size(), 2u);
  ASSERT_TRUE(restricted_area_enable(a->handle));
  walk_to({2, 0, 1});
  ASSERT_EQ(g_events.size(), 3u);
  EXPECT_EQ(g_events[2], std::make_pair(SCRIPT_EVENT_PLAYER_ENTER_RESTRICTED_AREA, a->handle));
  // x = 8 is past a's edge at 5 but still inside its warning band, which reaches 15. The exit
  // event and the count follow the restricted polygon, not the warning one.
  walk_to({8, 0, 0});  // out of a only
  ASSERT_EQ(g_events.size(), 4u);
  EXPECT_EQ(g_events[3], std::make_pair(SCRIPT_EVENT_PLAYER_EXIT_RESTRICTED_AREA, a->handle));
  EXPECT_EQ(restricted_area_player_count(), 1);
  // Streaming b out with the player inside lowers the count silently and gives its record back.
  const int used = restricted_area_polygons_used();
  b->stream_in_out(false);
  EXPECT_EQ(restricted_area_player_count(), 0);
  object_destroy(b, w_, false);
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(restricted_area_polygons_used(), used - 1);
  EXPECT_EQ(g_events.size(), 4u);
}

TEST_F(restricted_area_test, in_a_match_the_pass_raises_nothing) {
  ASSERT_NE(box_area({0, 0, 0}, BOX), nullptr);
  g_multi_match.network_mode = 1;
  walk_to({0, 0, 0});
  // The match state is global, so it is put back before the checks and cannot leak into later
  // tests.
  g_multi_match.network_mode = 0;
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(restricted_area_player_count(), 0);
}

TEST_F(restricted_area_test, ambient_pedestrians_in_the_warning_polygon_leave_when_the_area_loads) {
  // Static, so the hooks below can reach it without a capture; it keeps its contents between runs
  // and is cleared by hand.
  static std::vector<std::pair<char, object_handle>> removed;
  removed.clear();
  // The hooks must be in place before the area is created, because creation itself asks for the
  // pedestrians and starts the removals.
  level_area_hooks& hooks = level_area_hooks_get();
  hooks.ambient_humans = [](level_area_human* out, int) {
    out[0] = {0x11, {12, 0, 0}, OBJECT_HANDLE_NONE};  // in the warning band
    out[1] = {0x12, {0, 0, 0}, 0x99};                 // in a vehicle, inside
    out[2] = {0x13, {40, 0, 0}, OBJECT_HANDLE_NONE};  // outside
    return 3;
  };
  // A delay other than 1000 ms is recorded as handle 0, so the comparison at the end checks the
  // delay as well.
  hooks.npc_start_removal = [](object_handle h, int ms) { removed.push_back({'n', ms == 1000 ? h : 0}); };
  hooks.vehicle_begin_removal = [](object_handle h, int ms) { removed.push_back({'v', ms == 1000 ? h : 0}); };
  ASSERT_NE(box_area({0, 0, 0}, BOX), nullptr) << message();
  // For the pedestrian in a vehicle, the vehicle 0x99 is removed and 0x12 gets no removal of its
  // own.
  const std::vector<std::pair<char, object_handle>> expected = {{'n', 0x11}, {'v', 0x99}};
  EXPECT_EQ(removed, expected);
}

}  // namespace
