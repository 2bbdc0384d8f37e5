/*
 * Exercises the kit's sweep structure, which stores boxes and reports the pairs that begin or
 * cease to overlap when boxes are added, moved or removed. Small tests pin down handles, capacity
 * and refused input; a large random one compares each batch with a brute-force search over the
 * same boxes. The helpers turn both sides into ordered sets of user numbers, so the order of
 * reporting doesn't matter. A last test bounds the memory a big batch leaves in use.
 */
#include <algorithm>
#include <random>
#include <set>
#include <utility>

#include "platform/physics/kit_sweep.h"
#include "tests/platform/physics/kit_fixture.h"

namespace {

using pair_set = std::set<std::pair<uint32_t, uint32_t>>;

// Puts the smaller number first so that (9, 7) and (7, 9) are one pair, which makes a pair
// reported in both orders fail as a duplicate as well.
pair_set as_set(const kit_pair_array& array) {
  pair_set s;
  for (int i = 0; i < array.count; ++i) {
    uint32_t a = array.data[i].a, b = array.data[i].b;
    EXPECT_TRUE(s.insert({std::min(a, b), std::max(a, b)}).second) << "pair reported twice";
  }
  return s;
}

// The comparisons include equality, so boxes that merely touch count as overlapping. The wall test
// depends on this for walls exactly 12 apart.
bool overlap(const kit_sweep_box& a, const kit_sweep_box& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y && a.min.z <= b.max.z &&
         b.min.z <= a.max.z;
}

// Pairs are stored in index order without sorting the two numbers, so they match as_set only while
// user numbers rise with the index. The callers keep this by using the index as the user number.
pair_set brute_force(const std::vector<kit_sweep_box>& boxes, const std::vector<bool>& live) {
  pair_set s;
  for (size_t i = 0; i < boxes.size(); ++i) {
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      if (live[i] && live[j] && overlap(boxes[i], boxes[j])) s.insert({boxes[i].user, boxes[j].user});
    }
  }
  return s;
}

pair_set minus(const pair_set& a, const pair_set& b) {
  pair_set out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
  return out;
}

// Owns the two arrays and frees them at the end of the scope. A report merely points at them, so
// it must not outlive this object; clear sets the counts to zero and leaves the storage for the
// next call.
struct report_arrays {
  kit_pair_array added, removed;
  kit_sweep_report report() { return {&added, &removed}; }
  void clear() { added.count = removed.count = 0; }
  ~report_arrays() {
    kit_pair_array_release(&added);
    kit_pair_array_release(&removed);
  }
};

kit_sweep_box random_box(std::mt19937& random, uint32_t user) {
  std::uniform_real_distribution<float> place(-40.0f, 40.0f), size(0.5f, 6.0f);
  kit_sweep_box b;
  // Braced initialisers are evaluated from left to right, so a seed gives the same box each run.
  // With a size of at least 0.5 the maximum lies above the minimum, and the largest coordinate,
  // 46, stays inside the sweep's bounds of 100.
  b.min = {place(random), place(random), place(random)};
  b.max = {b.min.x + size(random), b.min.y + size(random), b.min.z + size(random)};
  b.user = user;
  return b;
}

}  // namespace

TEST_F(kit_test, sweep_reports_a_pair_when_boxes_meet_and_when_they_part) {
  kit_sweep* sweep = kit_sweep_create({-100, -100, -100}, {100, 100, 100}, 16);
  ASSERT_NE(sweep, nullptr);
  report_arrays r;
  kit_sweep_handle a = kit_sweep_add(sweep, {{0, 0, 0}, {2, 2, 2}, 7}, r.report());
  kit_sweep_handle b = kit_sweep_add(sweep, {{1, 1, 1}, {3, 3, 3}, 9}, r.report());
  ASSERT_NE(b, KIT_SWEEP_NO_HANDLE);
  EXPECT_EQ(as_set(r.added), (pair_set{{7, 9}}));
  EXPECT_EQ(r.removed.count, 0);
  r.clear();
  // The new box is apart from the other in x alone and still overlaps it in y and z, so one
  // separated axis has to be enough to end the pair. The reports carry the user numbers 7 and 9,
  // not the handles.
  ASSERT_TRUE(kit_sweep_update(sweep, b, {5, 1, 1}, {6, 3, 3}, r.report()));
  EXPECT_EQ(r.added.count, 0);
  EXPECT_EQ(as_set(r.removed), (pair_set{{7, 9}}));
  r.clear();
  ASSERT_TRUE(kit_sweep_update(sweep, b, {1, 1, 1}, {3, 3, 3}, r.report()));
  EXPECT_EQ(as_set(r.added), (pair_set{{7, 9}}));
  r.clear();
  ASSERT_TRUE(kit_sweep_remove(sweep, a, r.report()));
  EXPECT_EQ(as_set(r.removed), (pair_set{{7, 9}}));
  EXPECT_EQ(r.added.count, 0);
  EXPECT_FALSE(kit_sweep_remove(sweep, a, r.report()));
  EXPECT_EQ(kit_sweep_add(sweep, {{NAN, 0, 0}, {1, 1, 1}, 1}, r.report()), KIT_SWEEP_NO_HANDLE);
  EXPECT_EQ(kit_sweep_add(sweep, {{1, 0, 0}, {0, 1, 1}, 1}, r.report()), KIT_SWEEP_NO_HANDLE);
  // The two refused boxes, one with a NAN and one with its minimum above its maximum, must leave
  // no trace, so just the second box is counted.
  EXPECT_EQ(kit_sweep_count(sweep), 1);
  kit_sweep_destroy(sweep);
}

// Handles come out lowest first; a full sweep refuses the next box; a freed handle is the next one
// given (last freed first) before any never used; a handle not yet given is unknown.
TEST_F(kit_test, sweep_gives_handles_in_order_and_holds_exactly_its_capacity) {
  const int capacity = 6;
  kit_sweep* sweep = kit_sweep_create({-100, -100, -100}, {100, 100, 100}, capacity);
  ASSERT_NE(sweep, nullptr);
  kit_vec3 min, max;
  EXPECT_FALSE(kit_sweep_get_box(sweep, 3, &min, &max));
  EXPECT_FALSE(kit_sweep_update(sweep, 3, {0, 0, 0}, {1, 1, 1}, {}));
  EXPECT_FALSE(kit_sweep_remove(sweep, 3, {}));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(kit_sweep_add(sweep, {{0, 0, 0}, {1, 1, 1}, uint32_t(i)}, {}), kit_sweep_handle(i));
  ASSERT_TRUE(kit_sweep_remove(sweep, 0, {}));
  ASSERT_TRUE(kit_sweep_remove(sweep, 2, {}));
  // Handle 1 is still in use. Of the freed ones 2 went last and so comes back first, then 0, then
  // the unused 3, 4 and 5, which fills all six places.
  const kit_sweep_handle expected[] = {2, 0, 3, 4, 5};
  for (kit_sweep_handle h : expected) EXPECT_EQ(kit_sweep_add(sweep, {{0, 0, 0}, {1, 1, 1}, 9}, {}), h);
  EXPECT_EQ(kit_sweep_count(sweep), capacity);
  EXPECT_EQ(kit_sweep_add(sweep, {{0, 0, 0}, {1, 1, 1}, 9}, {}), KIT_SWEEP_NO_HANDLE);
  ASSERT_TRUE(kit_sweep_remove(sweep, 4, {}));
  EXPECT_EQ(kit_sweep_add(sweep, {{2, 2, 2}, {3, 3, 3}, 9}, {}), kit_sweep_handle(4));
  ASSERT_TRUE(kit_sweep_get_box(sweep, 4, &min, &max));
  EXPECT_EQ(min.x, 2.0f);
  kit_sweep_destroy(sweep);
}

// A thousand random boxes added, moved and removed in batches: each batch reports exactly the
// pairs a brute-force test finds begun and ended.
TEST_F(kit_test, sweep_batches_report_exactly_the_brute_force_pairs) {
  const int count = 1000;
  kit_sweep* sweep = kit_sweep_create({-100, -100, -100}, {100, 100, 100}, count);
  std::mt19937 random(11);
  std::vector<kit_sweep_box> boxes;
  for (int i = 0; i < count; ++i) boxes.push_back(random_box(random, uint32_t(i)));
  std::vector<bool> live(count, true);
  std::vector<kit_sweep_handle> handles(count);
  report_arrays r;
  ASSERT_EQ(kit_sweep_add_batch(sweep, boxes.data(), count, handles.data(), r.report()), count);
  pair_set now = brute_force(boxes, live);
  ASSERT_GT(now.size(), 100u);
  EXPECT_EQ(as_set(r.added), now);
  EXPECT_EQ(r.removed.count, 0);

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<kit_sweep_handle> moved;
    std::vector<kit_sweep_box> moved_boxes;
    // The stride grows from 3 to 5, so the rounds move 334, 250 and 200 boxes while the rest stay
    // put.
    for (int i = 0; i < count; i += 3 + round) {
      boxes[size_t(i)] = random_box(random, uint32_t(i));
      moved.push_back(handles[size_t(i)]);
      moved_boxes.push_back(boxes[size_t(i)]);
    }
    r.clear();
    ASSERT_EQ(kit_sweep_update_batch(sweep, moved.data(), moved_boxes.data(), int(moved.size()), r.report()),
              int(moved.size()));
    pair_set after = brute_force(boxes, live);
    // A pair that overlaps both before and after the batch is in neither difference, so it must
    // not be reported, even if both of its boxes moved.
    EXPECT_EQ(as_set(r.added), minus(after, now));
    EXPECT_EQ(as_set(r.removed), minus(now, after));
    now = after;
  }

  std::vector<kit_sweep_handle> gone;
  for (int i = 0; i < count; i += 2) {
    gone.push_back(handles[size_t(i)]);
    live[size_t(i)] = false;
  }
  r.clear();
  ASSERT_EQ(kit_sweep_remove_batch(sweep, gone.data(), int(gone.size()), r.report()), int(gone.size()));
  pair_set after = brute_force(boxes, live);
  EXPECT_EQ(r.added.count, 0);
  EXPECT_EQ(as_set(r.removed), minus(now, after));
  kit_sweep_destroy(sweep);
}

// A batch that touches many pairs (a zone's buildings added at once) gives its scratch back: the
// kit's memory after the call holds the boxes and their partners, not the call's pair records.
TEST_F(kit_test, sweep_gives_a_big_calls_scratch_back_to_the_kit) {
  const int count = 3000;
  kit_sweep* sweep = kit_sweep_create({-100, -100, -100}, {100, 100, 100}, count);
  std::vector<kit_sweep_box> boxes;
  // Rows of long walls side by side: each overlaps a dozen others.
  for (int i = 0; i < count; ++i) {
    const float x = float(i % 60) * 3.0f - 90.0f, z = float(i / 60) * 3.0f - 75.0f;
    boxes.push_back({{x - 6.0f, 0.0f, z - 0.3f}, {x + 6.0f, 3.0f, z + 0.3f}, uint32_t(i)});
  }
  std::vector<kit_sweep_handle> handles(count);
  kit_memory_statistics before, after;
  kit_memory_get_statistics(&before);
  ASSERT_EQ(kit_sweep_add_batch(sweep, boxes.data(), count, handles.data(), {}), count);
  kit_memory_get_statistics(&after);
  // The partner lists take some 8 bytes a pair; the call's records kept would take 25 more.
  const uint64_t pairs = brute_force(boxes, std::vector<bool>(count, true)).size();
  // Walls in a row are 3 apart and 12 long, so each meets the next four, the fourth by touching.
  // That is 59 + 58 + 57 + 56 = 230 pairs in a row of 60 and 11500 in the 50 rows.
  ASSERT_GT(pairs, 10000u);
  // The limit of 16 bytes a pair lies between the 8 for the partner lists and the 33 it would take
  // with the records kept.
  EXPECT_LT(after.used - before.used, pairs * 16) << pairs << " pairs";
  kit_sweep_destroy(sweep);
}
