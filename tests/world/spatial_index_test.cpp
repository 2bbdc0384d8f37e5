/*
 * Drives the spatial index by inserting, moving, reflagging and removing boxes, and compares the
 * groups, counts and sweep counters that result. Changes normally wait until
 * spatial_index_flush_all hands them to the sweep, so checks on groups follow a flush. Overlapping
 * entries that chain share a group; the activation box and hold regions then change the group's
 * count of active roots and its type, which a test can also set itself. The index is global, so
 * the fixture starts a level before each case and ends it afterwards.
 */
#include "world/spatial_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "physics/physics_hooks.h"

namespace {

// Crates link to each other on overlap. An attacher joins the group of a chaining entry it
// overlaps, but two attachers do not link to one another.
constexpr uint32_t CRATE = SPATIAL_FLAG_CHAINS | SPATIAL_FLAG_ROOT;
constexpr uint32_t ATTACHER = SPATIAL_FLAG_ATTACHES | SPATIAL_FLAG_ROOT;

class spatial_index_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(spatial_index_init(7872, 2000, 3272, 5120));
    spatial_index_level_start();
    // Away from everything the tests place.
    spatial_index_set_activation_box({-4000, 0, -4000}, {-3990, 0, -3990});
    spatial_index_flush_all();
  }
  void TearDown() override { spatial_index_level_end(); }

  // A unit-ish box centred at (x, 10, z).
  static spatial_entry* add(float x, float z, uint32_t flags, float half = 1.0f, int partition = SPATIAL_DYNAMIC) {
    // With the default half of 1, two boxes in a row overlap when their centres are less than 2
    // apart: 100 and 101.5 give 99 to 101 and 100.5 to 102.5.
    return spatial_index_insert(partition, nullptr, {x - half, 10 - half, z - half}, {x + half, 10 + half, z + half},
                                flags);
  }
  static void move(spatial_entry* e, float x, float z, float half = 1.0f) {
    ASSERT_TRUE(spatial_index_move(e, {x - half, 10 - half, z - half}, {x + half, 10 + half, z + half}));
  }
};

TEST_F(spatial_index_test, refuses_boxes_outside_the_world_or_not_finite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(spatial_index_insert(SPATIAL_DYNAMIC, nullptr, {4990, 0, 0}, {5000, 1, 1}, CRATE), nullptr);
  EXPECT_EQ(spatial_index_insert(SPATIAL_DYNAMIC, nullptr, {0, nan, 0}, {1, 1, 1}, CRATE), nullptr);
  EXPECT_EQ(spatial_index_insert(SPATIAL_DYNAMIC, nullptr, {2, 0, 0}, {1, 1, 1}, CRATE), nullptr);
  // The partition number is checked as well. None of the four refused inserts leaves an entry or a
  // group behind.
  EXPECT_EQ(spatial_index_insert(7, nullptr, {0, 0, 0}, {1, 1, 1}, CRATE), nullptr);
  EXPECT_EQ(spatial_index_entry_count(), 0);
  EXPECT_EQ(spatial_index_group_count(), 0);

  spatial_entry* e = add(100, 100, CRATE);
  ASSERT_NE(e, nullptr);
  spatial_index_flush_all();
  // A refused move changes nothing: the box still starts at 99 and no update is pending.
  EXPECT_FALSE(spatial_index_move(e, {4990, 0, 0}, {5000, 1, 1}));
  vector3 min, max;
  spatial_index_get_box(e, &min, &max);
  EXPECT_FLOAT_EQ(min.x, 99.0f);
  EXPECT_EQ(spatial_entry_state(e), SPATIAL_ENTRY_IN_SWEEP);
  EXPECT_FALSE(spatial_index_set_activation_box({0, 0, 0}, {5000, 0, 1}));
}

TEST_F(spatial_index_test, pending_changes_reach_the_sweep_once_a_flush) {
  spatial_entry* e = add(100, 100, 0);
  spatial_index_flush_all();
  spatial_index_counters before = spatial_index_get_counters();
  // Only the last of the two moves reaches the sweep: one update, with the box from 119 to 121.
  // The counters keep running, so differences are compared.
  move(e, 110, 100);
  move(e, 120, 100);
  EXPECT_EQ(spatial_entry_state(e), SPATIAL_ENTRY_PENDING_UPDATE);
  spatial_index_flush_all();
  spatial_index_counters after = spatial_index_get_counters();
  EXPECT_EQ(after.sweep_updates - before.sweep_updates, 1);
  vector3 min, max;
  spatial_index_get_box(e, &min, &max);
  EXPECT_FLOAT_EQ(min.x, 119.0f);
  EXPECT_FLOAT_EQ(max.x, 121.0f);

  // Added and removed within one frame: the sweep never sees it.
  spatial_entry* brief = add(200, 200, CRATE);
  move(brief, 201, 200);
  spatial_index_remove(brief);
  spatial_index_flush_all();
  spatial_index_counters last = spatial_index_get_counters();
  EXPECT_EQ(last.sweep_adds, after.sweep_adds);
  EXPECT_EQ(last.sweep_removals, after.sweep_removals);
  EXPECT_EQ(spatial_index_entry_count(), 1);
  EXPECT_EQ(spatial_index_group_count(), 0);

  // Moved, then removed in the same frame: one removal, no update.
  move(e, 130, 100);
  spatial_index_remove(e);
  spatial_index_flush_all();
  EXPECT_EQ(spatial_index_get_counters().sweep_updates, last.sweep_updates);
  EXPECT_EQ(spatial_index_get_counters().sweep_removals, last.sweep_removals + 1);
  EXPECT_EQ(spatial_index_entry_count(), 0);
}

TEST_F(spatial_index_test, chaining_and_attaching_entries_form_groups) {
  spatial_entry* a = add(100, 100, CRATE);
  spatial_entry* b = add(101.5f, 100, CRATE);
  spatial_entry* far = add(300, 300, CRATE);
  spatial_index_flush_all();
  EXPECT_EQ(spatial_entry_group(a), spatial_entry_group(b));
  EXPECT_NE(spatial_entry_group(a), spatial_entry_group(far));
  EXPECT_EQ(spatial_group_member_count(spatial_entry_group(a)), 2);

  // Spans 99.8 to 101.8 and so touches both crates, yet joins as one member: 2 + 1 = 3.
  spatial_entry* joiner = add(100.8f, 100, ATTACHER);
  spatial_index_flush_all();
  EXPECT_EQ(spatial_entry_group(joiner), spatial_entry_group(a));
  EXPECT_EQ(spatial_group_member_count(spatial_entry_group(a)), 3);

  spatial_entry* p = add(500, 500, ATTACHER);
  spatial_entry* q = add(501, 500, ATTACHER);
  spatial_index_flush_all();
  EXPECT_NE(spatial_entry_group(p), spatial_entry_group(q));

  // A plain entry (no flags) overlaps them all and joins nothing.
  spatial_entry* plain = add(100, 100, 0, 3.0f);
  spatial_index_flush_all();
  EXPECT_EQ(spatial_entry_group(plain), -1);
  EXPECT_EQ(spatial_group_member_count(spatial_entry_group(a)), 3);
}

TEST_F(spatial_index_test, separating_chaining_entries_splits_their_group_keeping_its_type) {
  spatial_entry* a = add(100, 100, CRATE);
  spatial_entry* b = add(101.5f, 100, CRATE);
  // Spans 102 to 104 and touches only the middle crate, which ends at 102.5. The three are one
  // group through that chain, although the outer two do not meet.
  spatial_entry* c = add(103, 100, CRATE);
  spatial_index_flush_all();
  int group = spatial_entry_group(a);
  ASSERT_EQ(spatial_group_member_count(group), 3);
  spatial_group_set_type(a, SPATIAL_GROUP_INACTIVE);
  int groups = spatial_index_group_count();

  // Taking an end off the chain makes one more group, and the crate that left still has the
  // INACTIVE type set through another member.
  move(c, 200, 100);
  spatial_index_flush_all();
  EXPECT_EQ(spatial_entry_group(a), spatial_entry_group(b));
  EXPECT_NE(spatial_entry_group(a), spatial_entry_group(c));
  EXPECT_EQ(spatial_entry_group_type(c), SPATIAL_GROUP_INACTIVE);
  EXPECT_EQ(spatial_group_member_count(spatial_entry_group(a)), 2);
  EXPECT_EQ(spatial_group_member_count(spatial_entry_group(c)), 1);
  EXPECT_EQ(spatial_index_group_count(), groups + 1);

  // Removing the bridge between two members splits them as well.
  spatial_entry* left = add(300, 300, CRATE);
  spatial_entry* bridge = add(301.8f, 300, CRATE);
  spatial_entry* right = add(303.6f, 300, CRATE);
  spatial_index_flush_all();
  // The left box ends at 301 and the right one starts at 302.6, so only the bridge, 300.8 to
  // 302.8, joins them.
  ASSERT_EQ(spatial_entry_group(left), spatial_entry_group(right));
  spatial_index_remove(bridge);
  spatial_index_flush_all();
  EXPECT_NE(spatial_entry_group(left), spatial_entry_group(right));
  EXPECT_EQ(spatial_group_member_count(spatial_entry_group(left)), 1);
}

TEST_F(spatial_index_test, activation_and_hold_regions_count_root_members) {
  spatial_entry* crate = add(100, 100, CRATE);
  spatial_entry* child = add(101, 100, SPATIAL_FLAG_CHAINS);  // not a root
  spatial_index_flush_all();
  int group = spatial_entry_group(crate);
  ASSERT_EQ(group, spatial_entry_group(child));
  spatial_group_set_type(crate, SPATIAL_GROUP_INACTIVE);

  // Both corners have y 0 while the entries reach from 9 to 11, and they still count as inside:
  // height plays no part here. The root raises the count to 1 and turns INACTIVE into ACTIVATE;
  // the child gets the flag but is not counted.
  spatial_index_set_activation_box({90, 0, 90}, {110, 0, 110});
  spatial_index_flush_all();
  EXPECT_EQ(spatial_group_type(group), SPATIAL_GROUP_ACTIVATE);
  EXPECT_EQ(spatial_group_active_count(group), 1);
  EXPECT_TRUE(spatial_entry_flags(child) & SPATIAL_FLAG_INSIDE_ACTIVATION);
  spatial_group_set_type(crate, SPATIAL_GROUP_ACTIVE);

  // A hold region over the root lowers the count while the activation box still covers it.
  spatial_entry* hold = add(100, 100, SPATIAL_FLAG_HOLD_REGION, 0.5f);
  spatial_index_flush_all();
  EXPECT_TRUE(spatial_entry_flags(crate) & SPATIAL_FLAG_HELD);
  EXPECT_EQ(spatial_group_active_count(group), 0);
  EXPECT_EQ(spatial_group_type(group), SPATIAL_GROUP_DEACTIVATE);
  // Without the hold the crate counts again, because the activation box never left it.
  spatial_index_remove(hold);
  spatial_index_flush_all();
  EXPECT_FALSE(spatial_entry_flags(crate) & SPATIAL_FLAG_HELD);
  EXPECT_EQ(spatial_group_active_count(group), 1);
  EXPECT_EQ(spatial_group_type(group), SPATIAL_GROUP_ACTIVATE);

  spatial_index_set_activation_box({-4000, 0, -4000}, {-3990, 0, -3990});
  spatial_index_flush_all();
  EXPECT_EQ(spatial_group_active_count(group), 0);
  EXPECT_EQ(spatial_group_type(group), SPATIAL_GROUP_DEACTIVATE);

  // A zone object is never held.
  spatial_entry* zone = add(400, 400, SPATIAL_FLAG_ROOT | SPATIAL_FLAG_ZONE_OBJECT, 50.0f);
  add(400, 400, SPATIAL_FLAG_HOLD_REGION, 60.0f);
  spatial_index_flush_all();
  EXPECT_FALSE(spatial_entry_flags(zone) & SPATIAL_FLAG_HELD);
}

TEST_F(spatial_index_test, merged_groups_add_their_counts_and_take_the_combined_type) {
  spatial_index_set_activation_box({90, 0, 90}, {110, 0, 110});
  spatial_entry* inside = add(100, 100, CRATE);
  spatial_entry* outside = add(200, 200, CRATE);
  spatial_index_flush_all();
  spatial_group_set_type(inside, SPATIAL_GROUP_ACTIVE);
  spatial_group_set_type(outside, SPATIAL_GROUP_INACTIVE);
  ASSERT_EQ(spatial_group_active_count(spatial_entry_group(inside)), 1);
  // The move brings the second crate into the activation box and into contact with the first in
  // the same flush. Each root adds 1, giving 2, and ACTIVE joined with INACTIVE becomes ACTIVATE.
  move(outside, 101.5f, 100);
  spatial_index_flush_all();
  int group = spatial_entry_group(inside);
  EXPECT_EQ(group, spatial_entry_group(outside));
  EXPECT_EQ(spatial_group_active_count(group), 2);
  EXPECT_EQ(spatial_group_type(group), SPATIAL_GROUP_ACTIVATE);
}

TEST_F(spatial_index_test, flags_change_replaces_the_entry_and_queries_see_the_sweep) {
  spatial_entry* e = add(100, 100, 0);
  spatial_index_flush_all();
  // The call can answer another entry, so the old pointer is not used after it. With unchanged
  // flags the same entry comes back.
  spatial_entry* replaced = spatial_index_set_flags(e, CRATE);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(spatial_entry_flags(replaced) & 0x0f, CRATE);
  EXPECT_EQ(spatial_index_set_flags(replaced, CRATE), replaced);
  spatial_index_flush_all();
  EXPECT_EQ(spatial_index_entry_count(), 1);
  vector3 min, max;
  spatial_index_get_box(replaced, &min, &max);
  EXPECT_FLOAT_EQ(min.x, 99.0f);

  add(300, 300, 0);
  // Same place but another partition, so the query on SPATIAL_DYNAMIC must not report it.
  add(100, 100, 0, 1.0f, SPATIAL_COVER_NODES);
  spatial_index_flush_all();
  std::vector<spatial_entry*> seen;
  auto collect = [](spatial_entry* entry, void* user) {
    static_cast<std::vector<spatial_entry*>*>(user)->push_back(entry);
    return true;
  };
  EXPECT_EQ(spatial_index_query_box(SPATIAL_DYNAMIC, {95, 0, 95}, {105, 20, 105}, collect, &seen), 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], replaced);
}

TEST_F(spatial_index_test, many_entries_use_the_batches_and_a_full_add_list_flushes_early) {
  std::vector<spatial_entry*> entries;
  // Three quarters of partition 1 (2000) fill its add list; the next insert flushes it.
  for (int i = 0; i < 1600; ++i) {
    // Boxes 2 wide stand 3 apart, so none touch and each has a group of its own. 2000 * 3 / 4 =
    // 1500 is below 1600, so the list fills inside the loop and the first entry is in the sweep
    // before the flush below.
    spatial_entry* e =
        add(-3000.0f + float(i % 40) * 3.0f, -3000.0f + float(i / 40) * 3.0f, CRATE, 1.0f, SPATIAL_STATIC);
    ASSERT_NE(e, nullptr) << i;
    entries.push_back(e);
  }
  EXPECT_EQ(spatial_entry_state(entries.front()), SPATIAL_ENTRY_IN_SWEEP);
  spatial_index_flush_all();
  for (int i = 0; i < 1600; i += 2) move(entries[i], -2000.0f + float(i % 40) * 3.0f, -2000.0f + float(i / 40) * 3.0f);
  // Entries 1, 5, 9 and so on up to 1597 are 400 in all, and being odd they are none of those
  // moved above.
  for (int i = 1; i < 1600; i += 4) spatial_index_remove(entries[i]);
  spatial_index_flush_all();
  EXPECT_EQ(spatial_index_entry_count(), 1600 - 400);
  EXPECT_EQ(spatial_index_group_count(), 1600 - 400);
}

TEST_F(spatial_index_test, released_pair_lists_grow_again_and_the_world_hooks_reach_the_index) {
  const physics_world_hooks& hooks = physics_world_hooks_get();
  EXPECT_EQ(hooks.spatial_partitions_create, spatial_index_level_start);
  EXPECT_EQ(hooks.spatial_partitions_release, spatial_index_level_end);
  ASSERT_NE(hooks.spatial_pair_buffers_release_empty, nullptr);
  hooks.spatial_pair_buffers_release_empty();
  spatial_entry* a = add(100, 100, CRATE);
  spatial_entry* b = add(101, 100, CRATE);
  spatial_index_flush_all();
  EXPECT_EQ(spatial_entry_group(a), spatial_entry_group(b));
  hooks.spatial_pair_buffers_free();
  // The pair lists were just freed, yet the end of the overlap has to be noticed: this box now
  // starts at 149 while the other ends at 101.
  move(b, 150, 100);
  spatial_index_flush_all();
  EXPECT_NE(spatial_entry_group(a), spatial_entry_group(b));
}

TEST_F(spatial_index_test, the_streaming_walk_sees_groups_by_type_and_their_members) {
  spatial_entry* a = add(100, 100, CRATE);
  spatial_entry* b = add(101.5f, 100, CRATE);
  add(300, 300, CRATE);
  spatial_index_flush_all();
  // Away from the activation box, new groups start as DEACTIVATE; the linked pair and the lone
  // crate make two.
  EXPECT_EQ(spatial_group_count(SPATIAL_GROUP_DEACTIVATE), 2);
  spatial_group_set_type(b, SPATIAL_GROUP_INACTIVE);
  // A group is walked through an entry pointer. Only the pair was set to INACTIVE, so there is no
  // next group.
  spatial_entry* group = spatial_group_first(SPATIAL_GROUP_INACTIVE);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(spatial_group_next(group), nullptr);
  int members = 0;
  bool saw_a = false;
  for (spatial_entry* m = spatial_group_member_first(group); m; m = spatial_group_member_next(group, m)) {
    ++members;
    saw_a = saw_a || m == a;
  }
  EXPECT_EQ(members, 2);
  EXPECT_TRUE(saw_a);
  object* found[4];
  // The box covers the pair, but entries inserted with a null owner are not reported. Partitions
  // are chosen by a bit mask, one bit for each.
  EXPECT_EQ(spatial_index_objects_in_box({90, 0, 90}, {110, 20, 110}, 1u << SPATIAL_DYNAMIC, found, 4),
            0);  // no owners
}

}  // namespace
