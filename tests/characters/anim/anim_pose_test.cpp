// Pose of an animation player: layer weights, the additive pass, skipped and claimed bones, the
// model and skinning passes, bone modifiers, root motion and turn, and event curves, over clips
// made by the animation writer on a three-bone rig.

#include "characters/anim/anim_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/message.h"
#include "base/quaternion.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "tools/anim_writer.h"

namespace {

constexpr float EPS = 1e-3f;

// A quaternion holds the half angle: a turn of 1.0 gives y = sin(0.5) and w = cos(0.5).
quaternion about_y(float angle) { return {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)}; }

matrix33 rotation_y(float angle) {
  matrix33 m;
  quaternion_to_matrix33(m, about_y(angle));
  return m;
}

// Expected angles are also passed through rotation_y and this function, so the comparisons do not
// depend on which way a heading counts as positive.
float heading(const matrix33& m) { return matrix33_get_heading(m); }

// Walks each matrix as twelve floats in a row from orientation.right.x, so matrix43 has to keep
// its orientation first and have no padding.
void expect_matrix_near(const matrix43& a, const matrix43& b, const char* what) {
  const float* x = &a.orientation.right.x;
  const float* y = &b.orientation.right.x;
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(x[i], y[i], EPS) << what << " element " << i;
}

// A constant rotation of `bone` over a clip of `frames`.
anim_track_desc held(uint32_t bone, float yaw, uint32_t frames) {
  anim_track_desc t;
  t.bone = bone;
  // Both keys are equal, so the sampled rotation is the same at any time and tests need not care
  // where the clip stands.
  t.rotations = {{0, about_y(yaw)}, {frames, about_y(yaw)}};
  return t;
}

// Rig: root at 1 m, spine 0.5 m above it, arm 0.3 m to the side of the spine.
class anim_pose_test : public ::testing::Test {
 protected:
  void SetUp() override {
    anim_lib_init();
    rig_.bone_count = rig_.base_bone_count = 3;
    const char* names[3] = {"root", "spine", "arm"};
    const vector3 at[3] = {{0.0f, 1.0f, 0.0f}, {0.0f, 1.5f, 0.0f}, {0.3f, 1.5f, 0.0f}};
    const int parent[3] = {-1, 0, 1};
    for (int i = 0; i < 3; ++i) {
      rig_.bones[i].name = names[i];
      rig_.bones[i].parent = parent[i];
      // The bind offset takes the joint's rest position back to the origin. At rest the skinning
      // matrix is therefore the identity.
      rig_.bones[i].bind = -at[i];
      // The root has no parent, so its offset is its own position. The arm's is (0.3, 1.5, 0) -
      // (0, 1.5, 0) = (0.3, 0, 0).
      rig_.bones[i].from_parent = parent[i] >= 0 ? at[i] - at[parent[i]] : at[i];
    }
    player_ = anim_player_alloc(&rig_, -1);
    ASSERT_GE(player_, 0);
    // The pose calls need this bone block; a player without it gets -1 from
    // anim_player_compute_pose.
    ASSERT_TRUE(anim_player_alloc_bones(player_)) << thread_scratch_text();
  }
  void TearDown() override { anim_lib_init(); }

  int clip(const char* name, anim_clip_desc d) {
    // A description with no length gets 60 frames, one second, which matches the key range most
    // tests pass to held().
    if (!d.frames) d.frames = 60;
    d.bone_count = 3;
    // Kept in the fixture because the binding is given a pointer into this buffer.
    images_.emplace_back();
    EXPECT_TRUE(anim_image_write(d, &images_.back())) << thread_scratch_text();
    const int index = anim_add_name(name);
    EXPECT_EQ(anim_bind(index, images_.back().data(), static_cast<uint32_t>(images_.back().size()), false), index);
    return index;
  }
  int clip_of(const char* name, std::vector<anim_track_desc> tracks) {
    anim_clip_desc d;
    d.tracks = std::move(tracks);
    return clip(name, d);
  }
  int play(int anim, uint32_t flags, float weight) {
    // The new-entry flag makes every call add an entry, so playing one clip twice is not turned
    // into a reuse. With no blend-in, the weight asked for applies at once.
    const int p = anim_player_play(player_, anim, flags | ANIM_PLAY_NEW_ENTRY, 0.0f, weight, 1.0f, 0.0f);
    EXPECT_GE(p, 0) << thread_scratch_text();
    return p;
  }
  void pose() {
    // An update of 0 s brings the entries up to date without moving their time.
    anim_player_update(player_, 0.0f);
    ASSERT_EQ(anim_player_compute_pose(player_, local_, nullptr, 0), 3);
    anim_player_build_matrices(player_, local_, nullptr, 0);
  }
  matrix43* model() {
    matrix43* m = nullptr;
    anim_player_get_model_matrices(player_, &m);
    return m;
  }

  anim_rig rig_;
  int player_ = -1;
  matrix43 local_[ANIM_POSE_MAX_BONES];
  std::vector<std::vector<uint8_t>> images_;
};

// A sum above 1 is scaled down: 0.8 and 0.6 make 1.4, so the first has a share of 0.571. A sum
// below 1 gives the same kind of ratio, 0.3 / 0.5 = 0.6, because the second rotation is blended in
// by its part of the weight so far, 0.2 / 0.5 = 0.4.
TEST_F(anim_pose_test, layer_zero_weights_above_one_are_scaled_and_blend_by_running_weight) {
  const int a = clip_of("a", {held(1, 0.6f, 60)});
  const int b = clip_of("b", {held(1, -0.4f, 60)});
  struct weights_case {
    float wa, wb;
    float share_a;  // of the first rotation
  };
  const weights_case cases[] = {{0.8f, 0.6f, 0.8f / 1.4f}, {0.3f, 0.2f, 0.6f}, {1.0f, 1.0f, 0.5f}};
  for (const weights_case& c : cases) {
    // Without this the entries of the earlier case would go on taking part in the blend.
    anim_player_reset(player_);
    play(a, 0, c.wa);
    play(b, 0, c.wb);
    pose();
    const float ha = heading(rotation_y(0.6f));
    const float hb = heading(rotation_y(-0.4f));
    EXPECT_NEAR(heading(local_[1].orientation), c.share_a * ha + (1.0f - c.share_a) * hb, EPS)
        << c.wa << " and " << c.wb;
  }
}

TEST_F(anim_pose_test, an_upper_layer_of_full_weight_hides_layer_zero_but_not_an_additive_entry) {
  const int base = clip_of("base", {held(1, 0.4f, 60), held(2, 0.4f, 60)});
  const int upper = clip_of("upper", {held(1, -0.3f, 60)});
  anim_track_desc rising;
  rising.bone = 1;
  // The additive clip has to change over time to show anything. At 0.5 s it is halfway, a turn of
  // 0.1.
  rising.rotations = {{0, about_y(0.0f)}, {60, about_y(0.2f)}};
  const int additive = clip_of("additive", {rising});
  play(base, 0, 1.0f);
  play(upper, ANIM_PLAY_LAYER1, 1.0f);
  // Sits above the full-weight layer 1 entry at full weight itself, yet it must hide nothing, only
  // add.
  const int add = play(additive, ANIM_PLAY_LAYER2 | ANIM_PLAY_ADDITIVE, 1.0f);
  anim_player_set_time(player_, add, 0.5f);
  pose();
  EXPECT_NEAR(heading(local_[1].orientation), heading(rotation_y(-0.3f + 0.1f)), EPS)
      << "layer 1 replaces layer 0 on the spine and the additive turn applies on top";
  // The upper clip has no track for the arm, so its full weight covers nothing there.
  EXPECT_NEAR(heading(local_[2].orientation), heading(rotation_y(0.4f)), EPS) << "the arm keeps layer 0";
  EXPECT_NEAR(local_[1].position.y, 0.5f, EPS) << "the rest offset from the parent";
}

// Three entries with tracks for different bones: the root and the spine blend the first two (the
// spine reads the root's weights), the arm the first under the third, which covers half of it.
// Turns about one axis blend to the weighted mean of their angles.
TEST_F(anim_pose_test, each_bone_blends_the_entries_with_a_track_for_it_by_their_layer_weights) {
  const int a = clip_of("a", {held(0, 0.5f, 60), held(1, 0.5f, 60), held(2, 0.5f, 60)});
  const int b = clip_of("b", {held(0, -0.3f, 60), held(1, -0.3f, 60)});
  const int c = clip_of("c", {held(2, 0.9f, 60)});
  play(a, 0, 0.6f);
  play(b, 0, 0.4f);
  play(c, ANIM_PLAY_LAYER1, 0.5f);
  // One update serves both cases, so they evaluate the same entries at the same time and differ
  // only in the levels.
  anim_player_update(player_, 0.0f);
  struct levels_case {
    const char* name;
    int32_t levels[3];
  };
  const levels_case cases[] = {{"every bone evaluated", {2, 2, 2}}, {"the spine at rest", {2, 0, 2}}};
  // 0.6 * 0.5 - 0.4 * 0.3 = 0.18 for the root and the spine, whose weights already add up to 1.
  const float both = 0.6f * 0.5f + 0.4f * -0.3f;
  // For the arm, the third entry at 0.5 leaves half of layer 0, so the first keeps 0.5 * 0.6 =
  // 0.3. The mean is (0.15 + 0.45) / 0.8 = 0.75. The second entry has no arm track and takes no
  // weight.
  const float angles[3] = {both, both, (0.5f * 0.6f * 0.5f + 0.5f * 0.9f) / (0.5f * 0.6f + 0.5f)};
  for (const levels_case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(anim_player_compute_pose(player_, local_, k.levels, 1), 3);
    // A bone at rest has no local matrix to read (the matrices place it at its rest offset).
    for (int bone = 0; bone < 3; ++bone) {
      // The same test as the pose: a bone whose level is below the threshold of 1 is not
      // evaluated, so its element of local_ must not be read.
      if (k.levels[bone] < 1) continue;
      EXPECT_NEAR(heading(local_[bone].orientation), heading(rotation_y(angles[bone])), 1e-4f) << "bone " << bone;
      EXPECT_NEAR(local_[bone].orientation.up.y, 1.0f, 1e-4f) << "bone " << bone << " turns about the vertical";
    }
  }
}

TEST_F(anim_pose_test, a_skipped_bone_keeps_its_parents_rotation_and_its_rest_offset) {
  const int turn = clip_of("turn", {held(0, 0.5f, 60), held(1, 1.0f, 60), held(2, -0.7f, 60)});
  play(turn, 0, 1.0f);
  anim_player_update(player_, 0.0f);
  const int32_t levels[3] = {2, 0, 2};
  ASSERT_EQ(anim_player_compute_pose(player_, local_, levels, 1), 3);
  // Needs the same levels and threshold as the pose call, or it would read a local matrix for the
  // spine that was not computed.
  anim_player_build_matrices(player_, local_, levels, 1);
  const matrix43* m = model();
  ASSERT_NE(m, nullptr);
  EXPECT_NEAR(heading(m[1].orientation), heading(m[0].orientation), EPS);
  const vector3 expected = m[0].position + vector3_rotated({0.0f, 0.5f, 0.0f}, m[0].orientation);
  EXPECT_NEAR(m[1].position.x, expected.x, EPS);
  EXPECT_NEAR(m[1].position.y, expected.y, EPS);
  matrix43 arm;
  // A skipped bone does not cut off its children: the arm has its own local matrix, placed on the
  // spine's resting model matrix.
  transform_concat(arm, local_[2], m[1]);
  expect_matrix_near(m[2], arm, "the arm below the skipped spine");
  // Bone 7 is outside the three-bone rig, so the query fails, also with no outputs given.
  EXPECT_FALSE(anim_player_get_bone_descendants(player_, 7, true, nullptr, nullptr));
}

TEST_F(anim_pose_test, claimed_bones_keep_what_their_owner_wrote_until_released) {
  const int turn = clip_of("turn", {held(1, 1.0f, 60), held(2, -0.7f, 60)});
  play(turn, 0, 1.0f);
  pose();
  const int arm = 2;
  // Claims the arm's model and skin matrix alike. The claim comes before the writes below, so no
  // pose in between can replace them.
  anim_player_claim_bones(player_, 1, &arm, true, true);
  matrix43 owned;
  owned.position = {5.0f, 6.0f, 7.0f};
  model()[2] = owned;
  anim_player_get_skin_matrices(player_)[2] = owned;
  // Two poses in a row, so the claim must last beyond the first build after it.
  pose();
  pose();
  expect_matrix_near(model()[2], owned, "claimed model matrix");
  expect_matrix_near(anim_player_get_skin_matrices(player_)[2], owned, "claimed skin matrix");
  anim_player_release_bones(player_, arm, true, true);
  // The release restores nothing by itself; the next build computes the arm again from its local
  // matrix and the spine.
  pose();
  matrix43 computed;
  transform_concat(computed, local_[2], model()[1]);
  expect_matrix_near(model()[2], computed, "released");
}

TEST_F(anim_pose_test, the_skinning_matrix_is_the_model_position_plus_the_rotated_bind_offset) {
  const int turn = clip_of("turn", {held(0, 0.5f, 60), held(1, 1.0f, 60), held(2, -0.7f, 60)});
  play(turn, 0, 1.0f);
  pose();
  const matrix43* skin = anim_player_get_skin_matrices(player_);
  for (int b = 0; b < 3; ++b) {
    matrix43 expected = model()[b];
    // The root shows the effect: it stands at (0, 1, 0) with bind (0, -1, 0), which a turn about y
    // leaves alone, so its skinning position is 0 and only the turn remains.
    expected.position += vector3_rotated(rig_.bones[b].bind, expected.orientation);
    expect_matrix_near(skin[b], expected, "skin");
  }
}

// An unlinked player's matrices come from a walk of its own; a player linked to another whose
// bones share none of its names goes the general way, bone by bone. Both give the same model and
// skin matrices and bounds, with every bone evaluated and with the spine left at rest.
TEST_F(anim_pose_test, the_unlinked_walk_gives_the_matrices_and_bounds_of_the_general_walk) {
  // Static, so the rig still exists when TearDown runs, after the locals of the test body are
  // gone, while the leader may still refer to it.
  static anim_rig other;
  other = rig_;
  const char* names[3] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) other.bones[i].name = names[i];
  const int leader = anim_player_alloc(&other, -1), linked = anim_player_alloc(&rig_, -1);
  ASSERT_TRUE(anim_player_alloc_bones(leader) && anim_player_alloc_bones(linked)) << thread_scratch_text();
  const int turn = clip_of("turn", {held(0, 0.5f, 60), held(1, 1.0f, 60), held(2, -0.7f, 60)});
  matrix43 leader_local[ANIM_POSE_MAX_BONES];
  // The leader gets a pose and matrices of its own before anything is linked to it.
  ASSERT_EQ(anim_player_compute_pose(leader, leader_local, nullptr, 0), 3);
  anim_player_build_matrices(leader, leader_local, nullptr, 0);
  ASSERT_TRUE(anim_player_link(linked, leader));
  const int32_t all[3] = {2, 2, 2}, spine_at_rest[3] = {2, 0, 2};
  for (const int32_t* levels : {all, spine_at_rest}) {
    SCOPED_TRACE(levels == all ? "every bone evaluated" : "the spine at rest");
    for (const int p : {player_, linked}) {
      // The second pass adds a second entry of the same clip to both players. Two equal rotations
      // blend to the same rotation, so the expected pose does not change.
      ASSERT_GE(anim_player_play(p, turn, ANIM_PLAY_NEW_ENTRY, 0.0f, 1.0f, 1.0f, 0.0f), 0);
      anim_player_update(p, 0.0f);
      // Both players share local_, so each must build its matrices before the next one computes
      // its pose.
      ASSERT_EQ(anim_player_compute_pose(p, local_, levels, 1), 3);
      anim_player_build_matrices(p, local_, levels, 1);
    }
    matrix43 *walked = nullptr, *general = nullptr;
    anim_player_get_model_matrices(player_, &walked);
    anim_player_get_model_matrices(linked, &general);
    ASSERT_TRUE(walked && general);
    vector3 lo, hi, general_lo, general_hi;
    ASSERT_TRUE(anim_player_get_pose_bounds(player_, &lo, &hi));
    ASSERT_TRUE(anim_player_get_pose_bounds(linked, &general_lo, &general_hi));
    for (int b = 0; b < 3; ++b) {
      expect_matrix_near(walked[b], general[b], "model");
      expect_matrix_near(anim_player_get_skin_matrices(player_)[b], anim_player_get_skin_matrices(linked)[b], "skin");
      // The bounds must hold every joint position. Comparing the two players alone would not show
      // bounds that were wrong in both.
      EXPECT_TRUE(walked[b].position.x >= lo.x && walked[b].position.y >= lo.y && walked[b].position.z >= lo.z &&
                  walked[b].position.x <= hi.x && walked[b].position.y <= hi.y && walked[b].position.z <= hi.z);
    }
    // A distance of exactly 0: the two walks must agree on the bounds to the last bit, not just
    // within a tolerance.
    EXPECT_EQ(vector3_distance(lo, general_lo), 0.0f);
    EXPECT_EQ(vector3_distance(hi, general_hi), 0.0f);
  }
}

TEST_F(anim_pose_test, each_modifier_kind_gives_its_hand_computed_matrix) {
  const int turn = clip_of("turn", {held(0, 0.5f, 60), held(1, 1.0f, 60), held(2, -0.7f, 60)});
  play(turn, 0, 1.0f);
  pose();
  // Local, parent and model matrices are taken before any modifier is set. They stay valid for all
  // cases, because only the arm is modified and the clip holds still.
  const matrix43 l = local_[2];
  const matrix43 p = model()[1];
  matrix43 lp;
  transform_concat(lp, l, p);
  matrix43 m;
  m.orientation = rotation_y(0.5f);
  m.position = {0.0f, 0.1f, 0.0f};
  const matrix33 n = rotation_y(0.2f);
  struct kind_case {
    int kind;
    float weight;
    matrix43 expected;
  };
  std::vector<kind_case> cases;
  matrix43 e = lp;
  // The arm's turn in the model is 0.5 + 1.0 - 0.7 = 0.8. Kinds 1 and 2 add the 0.5 of m to it,
  // giving 1.3, and leave the position alone.
  matrix33_multiply(e.orientation, lp.orientation, m.orientation);
  cases.push_back({1, 1.0f, e});
  e = lp;
  matrix33_multiply(e.orientation, m.orientation, lp.orientation);
  cases.push_back({2, 1.0f, e});
  for (float v : {1.0f, 0.5f}) {
    matrix43 turned = l;
    // Kind 3 applies the turn from n to m, 0.5 - 0.2 = 0.3, scaled by the weight, to the local
    // rotation. At weight 0.5 that is 0.15.
    matrix33_multiply(turned.orientation, l.orientation, rotation_y(0.3f * v));
    transform_concat(e, turned, p);
    cases.push_back({3, v, e});
  }
  // Kind 4 uses the local matrix as the model matrix, so the parent has no effect.
  cases.push_back({4, 1.0f, l});
  matrix43 blended = l;
  // Kind 5 replaces the local rotation by a blend of n and m: halfway between 0.2 and 0.5 is 0.35.
  // The clip's -0.7 plays no part, but its position does.
  blended.orientation = rotation_y(0.35f);
  transform_concat(e, blended, p);
  cases.push_back({5, 0.5f, e});
  matrix43 moved = l;
  // Kind 6 moves the arm in the parent's space, so the offset is added before the parent is
  // applied.
  moved.position += m.position;
  transform_concat(e, moved, p);
  cases.push_back({6, 1.0f, e});
  // Kind 7 takes m as the finished model matrix and ignores both clip and parent.
  cases.push_back({7, 1.0f, m});
  for (const kind_case& c : cases) {
    // Every case writes bone 2, slot 4, so each modifier replaces the one before and they never
    // add up.
    anim_player_set_modifier(player_, c.kind, 2, 4, m, &n, c.weight);
    pose();
    expect_matrix_near(model()[2], c.expected, ("kind " + std::to_string(c.kind)).c_str());
  }
  anim_player_clear_modifier(player_, 2);
  // Read while the player still holds its block from the cases above, so giving that block back
  // must raise the count by exactly one.
  const int before = anim_modifier_pool_free_count();
  anim_player_set_modifier(player_, 1, 2, 15, m, nullptr, 1.0f);
  pose();
  expect_matrix_near(model()[2], lp, "slot 15 is ignored");
  anim_player_release_modifiers(player_);
  EXPECT_EQ(anim_modifier_pool_free_count(), before + 1);
}

TEST_F(anim_pose_test, a_freed_players_modifier_block_returns_to_the_pool) {
  const int before = anim_modifier_pool_free_count();
  // The first modifier makes the player take a block from the shared pool. Freeing the player has
  // to return it, or the pool would shrink with each player.
  anim_player_set_modifier(player_, 1, 1, 0, matrix43{}, nullptr, 1.0f);
  EXPECT_EQ(anim_modifier_pool_free_count(), before - 1);
  anim_player_free(player_);
  EXPECT_EQ(anim_modifier_pool_free_count(), before);
}

// ---- root motion, root turn and curves ----

anim_clip_desc walk_desc(bool turning) {
  anim_clip_desc d;
  d.frames = 60;  // one second
  d.tracks = {held(1, 0.0f, 60)};
  // The root moves 1 m along z in the clip's one second, so distances in metres equal seconds
  // played.
  d.root.translations = {{0, {0.0f, 0.0f, 0.0f}}, {60, {0.0f, 0.0f, 1.0f}}};
  // The turn also runs at an even 1 radian per second, which makes the expected turns equal to
  // times.
  if (turning) d.root.rotations = {{0, about_y(0.0f)}, {30, about_y(0.5f)}, {60, about_y(1.0f)}};
  return d;
}

TEST_F(anim_pose_test, a_synchronised_walk_crossing_its_end_reports_the_change_over_both_parts) {
  const int walk = clip("walk", walk_desc(false));
  const int p = play(walk, ANIM_PLAY_SYNC, 1.0f);
  anim_player_update(player_, 0.9f);
  // 0.9 s + 0.2 s passes the end of the one-second clip and lands at 0.1 s. The motion is the last
  // 0.1 m plus the first 0.1 m; subtracting the two positions would give -0.8 m.
  anim_player_update(player_, 0.2f);
  ASSERT_LT(anim_player_get_current_time(player_, p), anim_player_get_previous_time(player_, p)) << "wrapped";
  vector3 delta;
  vector3 sync;
  vector3 raw;
  ASSERT_TRUE(anim_player_get_root_motion(&delta, &sync, &raw, player_));
  EXPECT_NEAR(vector3_length(sync), 0.2f, 0.01f);
  // The only entry is synchronised, so its motion appears in the sync output and the delta for the
  // others stays zero.
  EXPECT_NEAR(vector3_length(delta), 0.0f, EPS);
}

TEST_F(anim_pose_test, root_turn_wraps_for_a_synchronised_entry_and_stops_at_the_end_for_another) {
  const int walk = clip("walk", walk_desc(true));
  struct turn_case {
    uint32_t flags;
    float expected;  // radians of |turn| over the next 0.2 s from 0.9 s
  };
  // 960 ticks are 0.2 s. From 0.9 s a synchronised entry runs on through the start and turns 0.2
  // radians, while a free one has only 0.1 s left and stops there.
  const turn_case cases[] = {{ANIM_PLAY_SYNC, 0.2f}, {0, 0.1f}};
  for (const turn_case& c : cases) {
    // The two calls clear different kinds of entry, and the cases use one of each.
    anim_player_reset(player_);
    anim_player_clear(player_, true);
    const int p = play(walk, c.flags, 1.0f);
    // A synchronised entry takes its time from the player's phase, so it is brought to 0.9 s by an
    // update; the free one can be set there directly.
    if (c.flags & ANIM_PLAY_SYNC) {
      anim_player_update(player_, 0.9f);
    } else {
      anim_player_set_time(player_, p, 0.9f);
      anim_player_update(player_, 0.0f);
    }
    EXPECT_NEAR(std::fabs(anim_player_get_root_turn(player_, 960)), c.expected, 0.01f) << c.flags;
  }
}

TEST_F(anim_pose_test, curves_keep_the_twenty_largest_in_decreasing_order) {
  anim_clip_desc d;
  d.tracks = {held(1, 0.0f, 60)};
  for (uint32_t i = 0; i < 25; ++i) {
    // 7 and 25 have no common factor, so i * 7 % 25 gives each of 0 to 24 once, out of order. The
    // values run from 10 to 226, all different and within a byte, and the input is not already
    // sorted.
    const uint8_t v = static_cast<uint8_t>(10 + 9 * ((i * 7) % 25));
    d.curves.push_back({100 + i, {{0, v}, {60, v}}});
  }
  const int a = clip("curves", d);
  play(a, 0, 1.0f);
  anim_player_update(player_, 0.0f);
  ASSERT_EQ(anim_player_collect_curves(player_), ANIM_CURVE_OUTPUT_ENTRIES);
  const anim_curve_output* list = nullptr;
  ASSERT_EQ(anim_player_get_curves(player_, &list), ANIM_CURVE_OUTPUT_ENTRIES);
  for (int i = 0; i < ANIM_CURVE_OUTPUT_ENTRIES; ++i) {
    // Rank i must hold step 24 - i, down to step 5, 55 / 255, in the last place. Neighbours differ
    // by 9 / 255, about 0.035, so a tolerance of 0.01 still catches two swapped entries.
    EXPECT_NEAR(list[i].value, (10.0f + 9.0f * static_cast<float>(24 - i)) / 255.0f, 0.01f) << i;
    EXPECT_EQ(list[i].reserved, 0u);
  }
}

TEST_F(anim_pose_test, stale_handles_and_missing_bone_blocks_do_nothing) {
  anim_player_free(player_);
  EXPECT_EQ(anim_player_compute_pose(player_, local_, nullptr, 0), -1);
  // Returns nothing to check; the call only has to come back without touching a freed player.
  anim_player_build_matrices(player_, local_, nullptr, 0);
  EXPECT_EQ(anim_player_find_bone(player_, "arm"), -1);
  EXPECT_FALSE(anim_player_get_root_motion(nullptr, nullptr, nullptr, player_));
  const int bare = anim_player_alloc(&rig_, -1);
  EXPECT_EQ(anim_player_compute_pose(bare, local_, nullptr, 0), -1);
  // Finding a bone by name needs only the rig, so it works without the bone block that the pose
  // requires.
  EXPECT_EQ(anim_player_find_bone(bare, "arm"), 2);
}

}  // namespace
