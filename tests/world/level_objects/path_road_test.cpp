// Roads: the curve and width, reading and refusing damaged buffers, the nearest road, the break and
// closure lists with their saving, and the road search over them.
#include <cmath>

#include "ai/navigation/road_search.h"
#include "base/cfile.h"
#include "tests/world/level_objects/road_fixture.h"

namespace {

void expect_near(const vector3& a, const vector3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// A link is the stretch between two neighbouring nodes and is numbered by the node it starts from.
// straight(0, 40, 0, 5) puts a node every 10 m, so link 1 runs from x 10 to x 20. A position along
// a road counts in links: 1.2 is a fifth of the way into link 1.
class path_road_test : public road_world {};

TEST_F(path_road_test, the_curve_width_and_ends_follow_the_nodes) {
  const vector3 p0{0, 0, 0}, p1{10, 2, 0}, t0{2, 0, 1}, t1{1, 0, -2};
  object_path_road* r = road({{p0, t0, 2.0f}, {p1, t1, 6.0f}});
  ASSERT_NE(r, nullptr) << thread_scratch_text();
  // The scaled tangents act as the handles of a cubic Bezier curve, s0 added to the start and s1
  // taken from the end. That gives the midpoint its 3/8 share of s0 - s1, and the end tangents
  // checked below their factor of 3.
  const vector3 s0 = t0 * PATH_ROAD_TANGENT_SCALE, s1 = t1 * PATH_ROAD_TANGENT_SCALE;
  // Past either end the point stays at the end node but the width drops to 0, so a width of 0
  // tells a caller that the parameter was out of range. Between the nodes the width eases by 3p² -
  // 2p³: at 0.25 that is 0.15625, and 2 + 4 * 0.15625 = 2.625. The 0.25 row is there for the
  // width.
  const struct {
    float p;
    vector3 point;
    float width;
  } cases[] = {
      {0.5f, (p0 + p1) * 0.5f + (s0 - s1) * 0.375f, 4.0f},
      {0.0f, p0, 2.0f},
      {-3.0f, p0, 0.0f},
      {1.0f, p1, 6.0f},
      {7.0f, p1, 0.0f},
      {0.25f, path_road_get_point_at(r, 0.25f), 2.0f + 4.0f * (3 * 0.0625f - 2 * 0.015625f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p);
    expect_near(path_road_get_point_at(r, c.p), c.point);
    EXPECT_NEAR(path_road_get_value_at(r, c.p), c.width, 1e-5f);
  }
  expect_near(path_road_get_tangent_at(r, 0.0f), s0 * 3.0f);
  expect_near(path_road_get_tangent_at(r, 1.0f), s1 * 3.0f);
}

TEST_F(path_road_test, reading_shifts_the_flags_and_boxes_the_nodes) {
  // The bits do not all move alike. 0x1, 0x10 and 0x20 go up one place, 0x40 goes up two to 0x100,
  // and 0x80 stays where it is, so a plain shift of the whole value would be wrong. -1 gives the
  // same as 0x1 and is not read as all bits set.
  const struct {
    int32_t property;
    uint32_t stored;
  } cases[] = {{-1, 0x2},    {0x0, 0x0},    {0x1, 0x2},   {0x10, 0x20},
               {0x20, 0x40}, {0x40, 0x100}, {0x80, 0x80}, {0xff, 0x1fe}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    object_path_road* r = road({{{-5, 1, 3}, {}, 2}, {{5, -1, 9}, {}, 2}}, {}, c.property);
    ASSERT_NE(r, nullptr) << thread_scratch_text();
    EXPECT_EQ(r->flags, c.stored);
    // Each node supplies the low side on some axes and the high side on others, so the box must be
    // built per axis. The road width of 2 does not enlarge it.
    expect_near(r->world_box.min, {-5, -1, 3});
    expect_near(r->world_box.max, {5, 1, 9});
  }
}

TEST_F(path_road_test, damaged_road_blocks_are_refused_with_their_reason) {
  std::vector<uint8_t> layout, data;
  road_buffers({{{0, 0, 0}, {}, 2}, {{10, 0, 0}, {}, 2}}, {{0x12345678, 1, 0}}, &layout, &data);
  // The bytes are taken by value, so each case damages its own copy and the good layout stays
  // intact for the next.
  const auto with_word = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  std::vector<uint8_t> nan_data = data;
  const float nan = std::nanf("");
  memcpy(nan_data.data() + 4, &nan, 4);
  std::vector<uint8_t> bad_junction = data;
  // The junction records follow the two nodes, and this byte holds the node a junction names. The
  // road has nodes 0 and 1, so 2 is the first bad value.
  bad_junction[2 * PATH_ROAD_NODE_BYTES + 4] = 2;
  const struct {
    const char* what;
    std::vector<uint8_t> layout, data;
    const char* reason;
  } cases[] = {
      {"node count past the data", with_word(layout, 0, 3), data, "does not match"},
      {"negative junction count", with_word(layout, 8, 0xffffffff), data, "does not match"},
      {"node offset past the data", with_word(layout, 4, 40), data, "does not match"},
      {"offset -1 with nodes", with_word(layout, 4, 0xffffffff), data, "does not match"},
      {"data of another size", layout, std::vector<uint8_t>(data.begin(), data.end() - 4), "does not match"},
      {"no data", layout, {}, "does not match"},
      {"a node that is not finite", layout, nan_data, "not a finite number"},
      {"a junction past the nodes", layout, bad_junction, "junction 0 names node 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prop_block block;
    place(&block, {});
    add_buffer(&block, pk_path_road_struct, c.layout);
    // The empty case leaves the property out altogether instead of adding one of length zero.
    if (!c.data.empty()) add_buffer(&block, pk_path_road_data, c.data);
    // The text is cleared for every case; otherwise a reason left by the previous one could
    // satisfy the check below.
    msg_clear();
    EXPECT_EQ(make("object_path_road", &block), nullptr);
    EXPECT_NE(strstr(thread_scratch_text(), c.reason), nullptr) << thread_scratch_text();
  }
}

TEST_F(path_road_test, a_point_behind_a_road_start_goes_to_the_road_it_stands_on) {
  // The first road starts right beside the point but the point lies behind its start; the second
  // crosses under the point's corner of its box, 1.2 m away.
  object_path_road* ahead = straight(1.0f, 50.0f, 0.0f);
  const vector3 from{-20.0f, 0.0f, -8.658f}, to{20.0f, 0.0f, 11.342f};
  // Handles a third of the way along the chord make the curve a straight line with even spacing.
  // The division by the scale cancels the one applied when the curve is evaluated.
  const vector3 handle = (to - from) * (1.0f / 3.0f / PATH_ROAD_TANGENT_SCALE);
  object_path_road* under = road({{from, handle, 4.0f}, {to, handle, 4.0f}});
  ASSERT_TRUE(ahead && under);
  vector3 nearest;
  float p = 0.0f;
  // The line rises 0.5 per metre, so at x 0 it is at z 1.342, which is about 1.2 m away at right
  // angles. The other road's start is only 1 m away, so plain distance would pick the wrong one.
  EXPECT_EQ(path_road_find_near({0, 0, 0}, false, &nearest, &p, 30.0f, false, nullptr, nullptr, false), under);
  EXPECT_EQ(path_road_find_under({0, 0, 0}), under);
  // This point is inside the road's bounding box but about 6.4 m from its line, so the box test
  // alone must not decide.
  EXPECT_EQ(path_road_find_under({-3, 0, 7}), nullptr);  // beyond the 4 m half-width
}

TEST_F(path_road_test, of_equally_near_roads_the_earlier_stays_unless_a_preference_applies) {
  object_path_road* first = straight(-20, 20, 2.0f);
  object_path_road* second = straight(-20, 20, -2.0f);
  object_path_road* restricted = straight(-20, 20, 6.0f, 2, 4.0f, 0x10);
  ASSERT_TRUE(first && second && restricted);
  // The first two roads are both 2 m away, one on each side, so nothing but the order they were
  // made in separates them.
  EXPECT_EQ(path_road_find_nearest({0, 0, 0}, false, 30), first);
  vector3 nearest;
  float p;
  EXPECT_EQ(path_road_find_near({0, 0, 0}, false, &nearest, &p, 30, false, nullptr, second, false), second);
  // A nearer restricted road loses to an unrestricted one the point stands on.
  EXPECT_EQ(path_road_find_nearest({0, 0, 4.1f}, false, 30), first);
  // Hidden and special roads are left out unless asked for.
  object_path_road* special = straight(-20, 20, 0.0f, 2, 4.0f, 0x20);
  EXPECT_NE(path_road_find_nearest({0, 0, 0}, false, 30), special);
  EXPECT_EQ(path_road_find_nearest({0, 0, 0}, true, 30), special);
}

TEST_F(path_road_test, marks_combine_and_a_full_list_refuses) {
  object_path_road* r = straight(0, 100, 0, 80);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(path_road_set_link_kind(r, 5, ROAD_BREAK_BACKWARD));
  EXPECT_TRUE(path_road_set_link_kind(r, 5, ROAD_BREAK_FORWARD));
  // The second mark on link 5 merges into the entry already there. The list has four places, so a
  // separate entry per direction would use it up early.
  EXPECT_EQ(r->break_count, 1);
  EXPECT_EQ(path_road_get_link_kind(r, 5), ROAD_BREAK_BOTH);
  EXPECT_TRUE(path_road_set_link_kind(r, 6, 1));
  EXPECT_TRUE(path_road_set_link_kind(r, 7, 2));
  EXPECT_TRUE(path_road_set_link_kind(r, 8, 3));
  EXPECT_FALSE(path_road_set_link_kind(r, 9, 3));
  EXPECT_EQ(r->break_count, 4);
  EXPECT_TRUE(path_road_clear_link_kind(r, 6));
  // A link six bits cannot hold is refused, not stored as another link.
  msg_clear();
  // 69 is 64 + 5, so cut to six bits it would land on link 5, which is marked. Clearing link 6
  // first has left a free place, so this refusal cannot come from a full list.
  EXPECT_FALSE(path_road_set_link_kind(r, 69, 3));
  EXPECT_NE(strstr(thread_scratch_text(), "link 69 cannot be marked"), nullptr);
  EXPECT_EQ(path_road_get_link_kind(r, 5 + 64), 0);
  EXPECT_EQ(r->break_count, 3);
}

TEST_F(path_road_test, breaking_and_rejoining_at_a_trigger_twice) {
  object_path_road* r = straight(0, 40, 0, 5);
  ASSERT_NE(r, nullptr);
  const vector3 trigger{15, 0, 3};
  EXPECT_TRUE(path_road_break_near(trigger));
  // Breaking a link that is already broken still succeeds but adds no entry. Rejoining differs:
  // the second call finds nothing to remove and returns false.
  EXPECT_TRUE(path_road_break_near(trigger));
  ASSERT_EQ(r->break_count, 1);
  // x 15 is halfway between nodes 1 and 2, hence link 1.
  EXPECT_EQ(path_road_get_link_kind(r, 1), ROAD_BREAK_BOTH);
  EXPECT_TRUE(path_road_rejoin_near(trigger));
  EXPECT_FALSE(path_road_rejoin_near(trigger));
  EXPECT_EQ(r->break_count, 0);
  EXPECT_FALSE(path_road_break_near({15, 0, 200}));
}

TEST_F(path_road_test, the_nearest_point_leaves_a_broken_link) {
  object_path_road* r = straight(0, 40, 0, 5);
  ASSERT_NE(r, nullptr);
  path_road_set_link_kind(r, 1, ROAD_BREAK_BOTH);
  EXPECT_NEAR(path_road_find_nearest_param(r, {12, 0, 1}, nullptr, true), 1.2f, 1e-3f);
  // The last argument decides whether a broken link may be returned. When it may not, the position
  // moves to an end of the link: 1.2 goes back to 1 and 1.8 goes on to 2.
  EXPECT_FLOAT_EQ(path_road_find_nearest_param(r, {12, 0, 1}, nullptr, false), 1.0f);
  EXPECT_FLOAT_EQ(path_road_find_nearest_param(r, {18, 0, 1}, nullptr, false), 2.0f);
  path_road_set_link_kind(r, 2, ROAD_BREAK_BOTH);
  // Now both links at node 2 are broken, so stopping there is not enough. The expected answer is
  // node 3, 12 m from the point, and not node 1 at 8 m, so the nearest open end does not decide
  // here.
  EXPECT_FLOAT_EQ(path_road_find_nearest_param(r, {18, 0, 1}, nullptr, false), 3.0f);
}

TEST_F(path_road_test, saved_breaks_come_back_for_roads_that_still_exist) {
  object_path_road* kept = straight(0, 40, 0, 5);
  object_path_road* gone = straight(0, 40, 50, 5);
  ASSERT_TRUE(kept && gone);
  path_road_set_link_kind(kept, 2, 1);
  path_road_set_link_kind(kept, 3, 3);
  path_road_set_link_kind(gone, 0, 3);
  uint8_t buffer[256] = {};
  cfile* out = cf_open_memory(buffer, sizeof buffer, "wb");
  ASSERT_TRUE(path_roads_save_breaks(out));
  const size_t size = static_cast<size_t>(cf_tell(out));
  cf_close(out);
  // Four bytes hold the number of roads, then each road takes five bytes plus one per entry: 4 + 2
  // * 5 + 2 + 1 = 17.
  EXPECT_EQ(size, 4u + 2 * 5 + 2 + 1);
  // The marks are removed before loading, so those found afterwards can only have come from the
  // buffer.
  path_road_clear_link_kind(kept, 2);
  path_road_clear_link_kind(kept, 3);
  object_destroy(gone, w_, false);
  world_run_pending(w_, PENDING_DELETE);
  cfile* in = cf_open_memory(buffer, size, "rb");
  ASSERT_TRUE(path_roads_load_breaks(in)) << thread_scratch_text();
  // The entries of the destroyed road must still be read past. If they were not, whatever follows
  // in a save would be read from the wrong place.
  EXPECT_EQ(cf_tell(in), static_cast<int64_t>(size));
  cf_close(in);
  EXPECT_EQ(kept->break_count, 2);
  EXPECT_EQ(path_road_get_link_kind(kept, 2), 1);
  EXPECT_EQ(path_road_get_link_kind(kept, 3), 3);
}

TEST_F(path_road_test, damaged_saved_breaks_are_refused) {
  // Every count has to be checked against the bytes that remain before it is used. In the second
  // row two roads need at least ten bytes after the count and only six are there.
  const std::vector<std::vector<uint8_t>> cases = {
      {0xff, 0xff, 0xff, 0xff},                    // a negative count
      {2, 0, 0, 0, 1, 0, 0, 0, 1, 3},              // two roads in the bytes of one
      {1, 0, 0, 0, 1, 0, 0, 0, 9, 1, 2, 3, 4, 5},  // nine entries
      {1, 0, 0, 0, 1, 0, 0, 0, 3, 0xc1},           // entries past the end
  };
  for (const auto& bytes : cases) {
    cfile* in = cf_open_memory(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
    msg_clear();
    EXPECT_FALSE(path_roads_load_breaks(in));
    cf_close(in);
  }
}

TEST_F(path_road_test, the_road_search_keeps_to_open_links_and_passes_junctions) {
  object_path_road* main_road = straight(0, 40, 0, 5);
  ASSERT_NE(main_road, nullptr);
  // A second road leaves node 2 of the main road northwards.
  object_path_road* branch =
      road({{{20, 0, 0}, {0, 0, 3}, 4}, {{20, 0, 20}, {0, 0, 3}, 4}}, {{main_road->handle, 0, 2}});
  ASSERT_NE(branch, nullptr);
  road_path_step steps[32];
  const int found = road_path_find(branch, 1, main_road, 4, 0, steps, 32);
  // The path is branch 1, branch 0, main 2, main 3, main 4. Passing the junction lists the node on
  // each side of it, so it counts as a step of its own.
  ASSERT_EQ(found, 5);
  EXPECT_EQ(steps[0].road, branch->handle);
  EXPECT_EQ(steps[2].road, main_road->handle);
  EXPECT_EQ(steps[2].node, 2);
  EXPECT_EQ(steps[4].node, 4);
  // A break, then a closure, on link 3 stops it; removing each lets it through again.
  path_road_set_link_kind(main_road, 3, ROAD_BREAK_FORWARD);
  EXPECT_EQ(road_path_find(branch, 1, main_road, 4, 0, steps, 32), -1);
  EXPECT_EQ(road_path_find(main_road, 4, main_road, 0, 0, steps, 32), 5);  // the other way is open
  // The break is cleared before the link is closed, so the next failure is due to the closure
  // alone.
  path_road_clear_link_kind(main_road, 3);
  path_road_close_link(main_road, 3);
  EXPECT_EQ(road_path_find(branch, 1, main_road, 4, 0, steps, 32), -1);
  // A closed link can be passed when the search is given this flag, which is how a closure differs
  // from having no link there.
  EXPECT_EQ(road_path_find(branch, 1, main_road, 4, ROAD_SEARCH_HIDDEN, steps, 32), 5);
  path_road_open_link(main_road, 3);
  EXPECT_EQ(road_path_find(branch, 1, main_road, 4, 0, steps, 32), 5);
}

TEST_F(path_road_test, a_restricted_road_is_searched_forwards_only_with_leave) {
  object_path_road* r = straight(0, 30, 0, 4, 4.0f, 0x10);
  ASSERT_NE(r, nullptr);
  road_path_step steps[8];
  // Only the direction of rising node numbers is shut: 0 to 3 needs the flag, while 3 to 0 below
  // passes without it.
  EXPECT_EQ(road_path_find(r, 0, r, 3, 0, steps, 8), -1);
  EXPECT_EQ(road_path_find(r, 0, r, 3, ROAD_SEARCH_RESTRICTED, steps, 8), 4);
  EXPECT_EQ(road_path_find(r, 3, r, 0, 0, steps, 8), 4);
}

}  // namespace
