// Follow groups: joining and its refusals, handles, the per-frame validation, probing, stranded
// vehicles, the formation gaps and slots, and the spring formation's clearance in front of the
// player.
#include "ai/squads/follow_groups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/squads/squad_helpers.h"
#include "base/frame_timer.h"
#include "base/matrix.h"
#include "camera/camera_controller.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "world/prop_keys.h"

namespace follow_groups_cases {
namespace {

using awareness_testing::advance_ms;
using bare_vehicle_testing::bare_car_class;

// Forms follow groups with follow_group_join and checks how follow_groups_update orders, probes
// and places their members. A group is named by a handle of index and serial; its member 0 is the
// target and the followers come after it. Joining sets the kind and the gaps, while the slots, the
// trail and the removal of dead members are the work of the update, so tests change the world or
// the clock first, then update, then read. The groups are global state and are reset before and
// after each test.
class follow_groups_test : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    ASSERT_NE(bare_car_class(), 0u) << thread_scratch_text();
    ASSERT_TRUE(ai_startup_data_build()) << thread_scratch_text();
    follow_groups_reset();
    groups_at_start_ = follow_groups_used();
    members_at_start_ = follow_group_members_used();
  }
  void TearDown() override {
    follow_groups_reset();
    EXPECT_EQ(follow_groups_used(), 0);
    EXPECT_EQ(follow_group_members_used(), 0);
    // The camera record is shared and the spring test writes to it, so it is cleared here for the
    // tests that follow.
    camera_record_clear();
    awareness_test::TearDown();
  }
  vehicle* car(vector3 offset) { return bare_vehicle_testing::bare_car_create(w_, zone_, origin_ + offset); }
  // Clears all the flags of every member, the target's included, so that later updates probe none
  // of them. A handle that resolves to no group changes nothing.
  static void no_probes(int32_t g) {
    follow_group* group = follow_group_from_handle(g);
    for (int i = 0; group && i < group->count; ++i) group->members[i]->flags = 0;
  }
  int groups_at_start_ = 0;
  int members_at_start_ = 0;
};

TEST_F(follow_groups_test, a_second_join_keeps_the_first_kind_and_a_sixteenth_member_is_refused) {
  npc* leader = thinker();
  ASSERT_NE(leader, nullptr);
  std::vector<npc*> followers;
  for (int i = 0; i < FOLLOW_GROUP_MEMBERS_MAX; ++i) followers.push_back(thinker({2.0f * (i + 1), 0.0f, -3.0f}));
  const int32_t g = follow_group_join(followers[0], leader, 0);
  ASSERT_GE(g, 0);
  EXPECT_EQ(follow_group_join(followers[1], leader, FOLLOW_KIND_SPRING), g) << "the target's group is joined";
  EXPECT_EQ(follow_group_kind(g), 0) << "and keeps the first kind";
  EXPECT_EQ(follow_group_join(followers[1], leader, 3), g) << "a member joining again gets the handle";
  // The last follower is left out. The target's own record takes one of the 15 places, so 14
  // followers fill the group.
  for (int i = 2; i < FOLLOW_GROUP_MEMBERS_MAX - 1; ++i) ASSERT_EQ(follow_group_join(followers[i], leader, 0), g) << i;
  EXPECT_EQ(follow_group_follower_count(leader->handle), FOLLOW_GROUP_MEMBERS_MAX - 1);
  EXPECT_EQ(follow_group_join(followers.back(), leader, 0), -1) << "the 15th follower is the 16th member";
  EXPECT_EQ(follow_group_join(leader, leader, 0), -1);
  EXPECT_EQ(follow_group_join(nullptr, leader, 0), -1);
  EXPECT_EQ(follow_group_join(followers.back(), followers[0], 9), -1) << "no kind 9";
  EXPECT_TRUE(follow_group_leave(g, followers[3]->handle));
  EXPECT_FALSE(follow_group_leave(g, leader->handle)) << "the target's record never leaves";
  // A follower from the middle leaves, so the group must close or reuse a gap and not just shorten
  // its end.
  EXPECT_FALSE(follow_group_is_follower(g, followers[3]->handle));
  EXPECT_EQ(follow_group_join(followers.back(), leader, 0), g) << "the freed place is taken";
}

TEST_F(follow_groups_test, handles_resolve_only_with_their_index_and_serial) {
  npc* a = thinker();
  npc* b = thinker({3.0f, 0.0f, 0.0f});
  const int32_t g = follow_group_join(b, a, 6);
  ASSERT_GE(g, 0);
  struct {
    int32_t handle;
    // The low eight bits of a handle are the index and the rest is the serial. Replacing only the
    // low byte tests the range check on the index, and adding 1 << 8 keeps the index but asks for
    // the next serial.
    bool resolves;
  } const cases[] = {
      {g, true},
      {-1, false},
      {(g & ~0xff) | 24, false},  // an index of 24 or more
      {(g & ~0xff) | 200, false},
      {g + (1 << 8), false},  // another serial
  };
  for (const auto& c : cases) EXPECT_EQ(follow_group_from_handle(c.handle) != nullptr, c.resolves) << c.handle;
  ASSERT_TRUE(follow_group_release(g));
  EXPECT_EQ(follow_group_from_handle(g), nullptr) << "a released group's handle is stale";
  const int32_t again = follow_group_join(b, a, 6);
  // Only the serials are compared, so the check holds whichever index the new group gets.
  EXPECT_NE(again >> 8, g >> 8) << "a new group takes a new serial";
}

TEST_F(follow_groups_test, a_group_whose_only_follower_dies_is_freed_at_the_next_update) {
  npc* leader = thinker();
  npc* follower = thinker({0.0f, 0.0f, -3.0f});
  const int32_t g = follow_group_join(follower, leader, FOLLOW_KIND_SPRING);
  ASSERT_GE(g, 0);
  follow_groups_update();
  EXPECT_NE(follow_group_from_handle(g), nullptr);
  EXPECT_NE(follow_group_slot_of(g, follower), nullptr);
  EXPECT_EQ(follow_group_slot_of(g, leader), nullptr) << "the target has no slot";
  follower->hit_points = 0.0f;
  // Resolving a handle does not look at whether the members live; the dead follower is noticed
  // only in the update, which then frees a group left with its target alone.
  EXPECT_NE(follow_group_from_handle(g), nullptr) << "kept until the update";
  follow_groups_update();
  EXPECT_EQ(follow_group_from_handle(g), nullptr);
  EXPECT_EQ(follow_groups_used(), groups_at_start_);
  // Both records go back to the pool, the target's as well as the follower's.
  EXPECT_EQ(follow_group_members_used(), members_at_start_);
}

TEST_F(follow_groups_test, one_member_is_probed_a_frame_and_convoy_members_never) {
  npc* leader = thinker();
  npc* a = thinker({-2.0f, 0.0f, -2.0f});
  npc* b = thinker({2.0f, 0.0f, -2.0f});
  npc* other = thinker({10.0f, 0.0f, 0.0f});
  npc* convoy_follower = thinker({10.0f, 0.0f, -3.0f});
  const int32_t g = follow_group_join(a, leader, 0);
  ASSERT_EQ(follow_group_join(b, leader, 0), g);
  const int32_t convoy = follow_group_join(convoy_follower, other, FOLLOW_KIND_CONVOY);
  ASSERT_GE(convoy, 0);
  EXPECT_FALSE(follow_group_member_of(convoy, convoy_follower->handle)->flags & FOLLOW_MEMBER_PROBED);
  std::vector<object_handle> probed;
  for (int frame = 0; frame < 6; ++frame) {
    // The clock moves between updates so that probe timers can fall due; a frame in which none is
    // due reports no handle and is skipped.
    advance_ms(100);
    follow_groups_update();
    const object_handle p = follow_groups_last_probed();
    if (p == OBJECT_HANDLE_NONE) continue;
    probed.push_back(p);
    EXPECT_NE(p, convoy_follower->handle);
    // Looking the handle up in the first group also shows that the probed member belongs to it.
    const follow_group_member* m = follow_group_member_of(g, p);
    ASSERT_NE(m, nullptr);
    const int32_t left = timestamp_time_left(m->probe_timer);
    // The clock stands still between the probe and this check, so the whole new interval is left,
    // and the blocked flag tells which of the two it is.
    EXPECT_EQ(left, (m->flags & FOLLOW_MEMBER_BLOCKED) ? FOLLOW_PROBE_BLOCKED_MS : FOLLOW_PROBE_CLEAR_MS);
  }
  ASSERT_GE(probed.size(), 2u);
  // A probe sets the member's timer anew, so by the next probe another member has waited longer.
  EXPECT_NE(probed[0], probed[1]) << "the most overdue member goes next";
}

TEST_F(follow_groups_test, a_vehicle_on_its_side_goes_to_the_back_for_5_seconds) {
  vehicle* lead = car({0.0f, 0.0f, 0.0f});
  vehicle* first = car({0.0f, 0.0f, -8.0f});
  vehicle* second = car({0.0f, 0.0f, -16.0f});
  ASSERT_TRUE(lead && first && second);
  const int32_t g = follow_group_join(first, lead, FOLLOW_KIND_CONVOY);
  ASSERT_EQ(follow_group_join(second, lead, FOLLOW_KIND_CONVOY), g);
  const follow_group* group = follow_group_from_handle(g);
  follow_groups_update();
  // Member 0 is the lead car, so the order of the followers starts at index 1.
  EXPECT_EQ(group->members[1]->object, first->handle);
  // A quarter roll about the forward axis: up lies along +x, and forward keeps its default.
  matrix33 side;
  side.up = vector3{1.0f, 0.0f, 0.0f};
  side.right = vector3{0.0f, -1.0f, 0.0f};
  first->orientation = side;
  follow_groups_update();
  EXPECT_EQ(group->members[1]->object, second->handle);
  EXPECT_EQ(group->members[2]->object, first->handle) << "the stranded vehicle goes to the back";
  // Setting the car upright does not bring it forward again. The 5 s run from the update that last
  // saw it on its side, so it is still held back at 4.9 s and free at 5.1 s.
  first->orientation = matrix33{};
  advance_ms(4900);
  follow_groups_update();
  EXPECT_EQ(group->members[2]->object, first->handle) << "still within 5 s";
  advance_ms(200);
  second->orientation = side;  // now the other one turns over: the first is no longer held back
  follow_groups_update();
  // The hold on the first car has run out and the second is now the stranded one, so the two
  // change places.
  EXPECT_EQ(group->members[1]->object, first->handle);
  EXPECT_EQ(group->members[2]->object, second->handle);
}

TEST_F(follow_groups_test, gaps_and_the_first_wedge_slot_follow_the_sizes) {
  struct {
    bool player_target;
    float lead_gap;
    float member_gap;
  } const cases[] = {
      {false, 2.5f, 2.5f},  // a = b = 1.25: 2a
      {true, 3.25f, 2.5f},  // a = 1.25 < b = 2.0: a + b
  };
  for (const auto& c : cases) {
    // Each row starts without groups, so its gaps come from its own target and follower alone.
    follow_groups_reset();
    object* target = c.player_target ? static_cast<object*>(local_player()) : static_cast<object*>(thinker());
    npc* f = thinker({0.0f, 0.0f, -4.0f});
    const int32_t g = follow_group_join(f, target, 0);
    ASSERT_GE(g, 0);
    const follow_group* group = follow_group_from_handle(g);
    EXPECT_FLOAT_EQ(group->lead_gap, c.lead_gap);
    EXPECT_FLOAT_EQ(group->member_gap, c.member_gap);
    follow_groups_update();
    const follow_slot* s = follow_group_slot_of(g, f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mode, FOLLOW_SLOT_FORMATION);
    // Follower 1 of kind 0 sits at (-0.866, -0.5) x lead_gap in the target's frame (facing +z).
    const vector3 local = vector3_unrotated(s->position - target->position, target->orientation);
    // The two factors are the sine and cosine of 60 degrees, so the slot is exactly lead_gap from
    // the target, behind it and to the left. For the first row that is (-2.165, -1.25), for the
    // player (-2.815, -1.625).
    EXPECT_NEAR(local.x, -0.8660254f * c.lead_gap, 1e-3f);
    EXPECT_NEAR(local.z, -0.5f * c.lead_gap, 1e-3f);
    // A formation slot is steered to directly, unlike a trail slot, whose steering point is
    // checked by itself in the file test.
    EXPECT_FLOAT_EQ(s->steer.x, s->position.x);
    EXPECT_EQ(s->reference, target);
    player_set_local(nullptr);
  }
}

TEST_F(follow_groups_test, a_spring_follower_in_front_of_the_player_is_pushed_out_of_the_way) {
  player* p = local_player();
  ASSERT_NE(p, nullptr);
  npc* f = thinker({0.3f, 0.0f, 2.0f});  // just ahead of the player, a little to its right
  const int32_t g = follow_group_join(f, p, FOLLOW_KIND_SPRING);
  ASSERT_GE(g, 0);
  follow_groups_update();
  const follow_slot* s = follow_group_slot_of(g, f);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->mode, FOLLOW_SLOT_SPRING);
  const vector3 push = s->position - f->position;
  // The product is positive only when the push has the same sign as the follower's side offset, so
  // the check holds for either side; here both are positive.
  EXPECT_GT(push.x * (f->position.x - p->position.x), 0.0f) << "aside, away from the line of travel";
  EXPECT_LT(push.z, 0.0f) << "and back out of the player's path";

  // With the on-foot camera (mode 10) the camera's forward is the line: looking along +x, the
  // follower standing on +x is pushed aside along z.
  camera_controller& cam = camera_record();
  cam.mode = 10;
  cam.orientation.forward = vector3{1.0f, 0.0f, 0.0f};
  cam.orientation.right = vector3{0.0f, 0.0f, -1.0f};
  // The follower is moved 2 m ahead along the camera's line and 0.3 m to the side of it, so its
  // sideways offset now lies in z.
  f->set_transform(p->position + vector3{2.0f, 0.0f, 0.3f}, f->orientation, true);
  follow_groups_update();
  const vector3 push_camera = follow_group_slot_of(g, f)->position - f->position;
  // The minimum of 0.05 m tells a real push from rounding.
  EXPECT_GT(std::fabs(push_camera.z), 0.05f);
  EXPECT_GT(push_camera.z * (f->position.z - p->position.z), 0.0f);
}

TEST_F(follow_groups_test, a_file_slot_lies_on_the_targets_trail_and_keeps_the_followers_height) {
  npc* leader = thinker();
  npc* f = thinker({0.0f, 0.0f, -2.0f});
  const int32_t g = follow_group_join(f, leader, FOLLOW_KIND_SMOOTH_FILE);
  ASSERT_GE(g, 0);
  no_probes(g);  // the test world has no ground: every probe would find the way blocked
  // The leader walks 12 m along +z, laying trail samples and crumbs.
  for (int step = 1; step <= 24; ++step) {
    // Steps of 0.5 m with an update after each let the trail be sampled along the way; 24 of them
    // make the 12 m.
    leader->set_transform(origin_ + vector3{0.0f, 0.0f, 0.5f * step}, leader->orientation, true);
    follow_groups_update();
  }
  const follow_group* group = follow_group_from_handle(g);
  EXPECT_GE(group->crumb_count, 3);
  const follow_slot* s = follow_group_slot_of(g, f);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->mode, FOLLOW_SLOT_TRAIL);
  EXPECT_NEAR(s->steer.x, origin_.x, 0.05f) << "on the straight trail";
  EXPECT_LT(s->steer.z, leader->position.z);
  // Together with the check above, this places the steering point between the walk's start and the
  // leader without fixing the exact spacing.
  EXPECT_GT(s->steer.z, origin_.z);
  EXPECT_GT(s->heading.z, 0.9f) << "the smoothed trail's heading is the way the leader went";
  // A follower within 1 m of its slot but 1.5 m below it keeps its own height.
  const vector3 at = s->position;
  // Only the height differs from the slot, so the distance in the ground plane is zero when the
  // update begins.
  f->set_transform(vector3{at.x, at.y - 1.5f, at.z}, f->orientation, true);
  follow_groups_update();
  s = follow_group_slot_of(g, f);
  // The update may move the slot along the trail, so the height is compared only while the
  // follower is still within 1 m of it in the ground plane.
  if (vector3_distance_squared_xz(s->position, f->position) <= 1.0f) {
    EXPECT_FLOAT_EQ(s->position.y, f->position.y);
  }
}

TEST(squad_helpers, the_trail_ring_fills_then_overwrites_its_oldest) {
  trail_ring r;
  // The three extra appends wrap round to heads 0, 1 and 2 and overwrite samples 0, 1 and 2, while
  // the count stays at the capacity.
  for (int i = 0; i < FOLLOW_TRAIL_SAMPLES + 3; ++i) {
    const int head = trail_ring_append(trail_sample{vector3{static_cast<float>(i), 0.0f, 0.0f}, 1.0f, {}}, r);
    EXPECT_EQ(head, i % FOLLOW_TRAIL_SAMPLES);
    EXPECT_EQ(r.count, std::min(i + 1, FOLLOW_TRAIL_SAMPLES));
  }
  // Position 0 is the newest sample and higher ones go back in time. The last append has i =
  // FOLLOW_TRAIL_SAMPLES + 2, and the oldest sample not overwritten is 3.
  EXPECT_FLOAT_EQ(trail_ring_at(r, 0).position.x, FOLLOW_TRAIL_SAMPLES + 2.0f);
  EXPECT_FLOAT_EQ(trail_ring_at(r, FOLLOW_TRAIL_SAMPLES - 1).position.x, 3.0f) << "the oldest kept";
  const follow_slot s = follow_slot_reset();
  EXPECT_EQ(s.mode, FOLLOW_SLOT_UNSOLVED);
  EXPECT_EQ(s.reference, nullptr);
}

}  // namespace
}  // namespace follow_groups_cases
