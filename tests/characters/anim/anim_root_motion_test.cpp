// Root motion of the animation controller: heading, translation and partner blends, the up-axis
// blend, the alignment slot of a scripted placement and two-person links, over the fixture set
// "human" at 30 frames per second. The test owner integrates its velocity as the physics would.
#include "characters/anim/anim_root_motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/math_scalar.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_playback.h"
#include "tests/characters/anim/anim_controller_fixture.h"

namespace {

// Drives the root-motion pass of an animation controller and compares the owner it moves with
// motion worked out by hand. Tests start an action by name, set up a blend, alignment or link on
// the returned play handle, and then run frames. In ordinary frames the controller advances first,
// the pass then writes orientation and velocity, and the owner integrates that velocity last, so a
// displacement shows up one frame at a time. The alignment tests swap in their own pass, and the
// link tests run two controllers whose owners are moved by a single call on the leader.
const std::vector<controller_clip> ROOT_MOTION_CLIPS = {
    {"h\\stand.anim", 60, 6, 6},
    {"h\\sit_down.anim", 60, 0, 3},
    {"h\\takedown.anim", 120, 0, 3, "", 1.0f},
    {"h\\taken_down.anim", 120, 0, 3},
};

// The paths must match the clip table above, because the tests choose an action for its clip's
// motion: "radio" carries the root 1 m ahead, while "reload" leaves it still, so any movement
// under "reload" comes from a blend.
std::string root_motion_groups() {
  return default_group(set_id("State", "stand", "h\\stand.anim"), set_id("Action", "cough", "h\\sit_down.anim") +
                                                                      set_id("Action", "radio", "h\\takedown.anim") +
                                                                      set_id("Action", "reload", "h\\taken_down.anim"));
}

// An owner that the pass moves: its velocity is integrated after every frame.
struct test_owner {
  // These four fields are declared before the motion record because its initializer takes their
  // addresses.
  vector3 position;
  matrix33 orientation;
  vector3 velocity;
  uint32_t anim_flags = 0;
  // Holds pointers into this same object, so a copied owner would still move the original's
  // fields. Tests therefore keep owners in place and pass them by reference.
  anim_motion_owner motion{&position, &orientation, &velocity, &anim_flags};
  void integrate() { position += velocity * frame_time_step(); }
  // Assigns through the existing fields, which keeps the pointers in the motion record valid. The
  // animation flags are not reset.
  void place(const vector3& p) {
    position = p;
    orientation = matrix33{};
    velocity = vector3{};
  }
};

float owner_heading(const matrix33& m) { return matrix33_get_heading(m); }

matrix33 yawed_by(float angle) {
  matrix33 m;
  matrix33_rotate_about_up(m, angle);
  return m;
}

class anim_root_motion_test : public anim_controller_test {
 protected:
  void SetUp() override {
    anim_controller_test::SetUp();
    load(ROOT_MOTION_CLIPS, root_motion_groups());
  }
  // A refused play yields a handle that is not positive and is reported without stopping the test,
  // so later failures in the same test may stem from it.
  int play(const char* action, int group = -1) {
    int handle = anim_play_action(c_, id(action), group, 0, 1.0f, 1.0f);
    EXPECT_GT(handle, 0) << action;
    return handle;
  }
  // One frame: the controller and player, then the root-motion pass, then the physics.
  void step(test_owner& o) {
    // The order matters: the pass needs this frame's played time, and integrating before it would
    // apply the previous frame's velocity.
    frame();
    anim_controller_root_motion(c_, o.position, o.orientation, o.velocity);
    o.integrate();
  }
};

// ---- ordinary blends ----

TEST_F(anim_root_motion_test, a_heading_blend_turns_evenly_and_ends_on_its_angle) {
  int handle = play("reload");
  test_owner o;
  ASSERT_EQ(anim_controller_blend_heading(handle, c_, o.orientation, yawed_by(PI / 2), 0.5f), 0);
  EXPECT_TRUE(slot(handle).flags & ANIM_SLOT_HEADING_BLEND);
  for (int i = 1; i <= 15; ++i) {
    step(o);
    // Half a second is 15 frames at 30 per second, so a quarter turn advances 6 degrees a frame;
    // frame 5 must stand at 30 degrees. The flag check below expects the blend to end on frame 15
    // itself, not one frame later.
    EXPECT_NEAR(owner_heading(o.orientation), PI / 2 * i / 15.0f, 1e-3f) << "frame " << i;
    EXPECT_EQ((slot(handle).flags & ANIM_SLOT_HEADING_BLEND) != 0, i < 15) << "frame " << i;
  }
  // One frame beyond the end shows that a finished blend neither overshoots nor drifts.
  step(o);
  EXPECT_NEAR(owner_heading(o.orientation), PI / 2, 1e-3f);
  // A heading already within 0.01 rad is set at once.
  matrix33 near = yawed_by(PI / 2 + 0.005f);
  ASSERT_EQ(anim_controller_blend_heading(handle, c_, o.orientation, near, 0.5f), 0);
  EXPECT_FLOAT_EQ(owner_heading(o.orientation), owner_heading(near));
  EXPECT_FALSE(slot(handle).flags & ANIM_SLOT_HEADING_BLEND);
  // An id without a slot changes nothing.
  EXPECT_EQ(anim_controller_blend_heading(id("cough"), c_, o.orientation, yawed_by(0.0f), 0.5f), -1);
}

TEST_F(anim_root_motion_test, a_translation_alignment_spreads_its_correction_over_the_blend) {
  int handle = play("reload");
  test_owner o;
  // The wanted end lies 1 m to the side and the blend lasts 1 s, so 30 frames carry 1/30 m each on
  // top of the animation's own step.
  ASSERT_EQ(anim_controller_align_position(handle, c_, vector3{}, matrix33{}, 1.0f, 0.0f, 0.0f, 1.0f), 0);
  EXPECT_FLOAT_EQ(c_->translation_correction.x, 1.0f);
  const vector3 animation_step{0.0f, 0.0f, 0.05f};
  vector3 alone;
  for (int i = 1; i <= 30; ++i) {
    // Must be set before the frame runs, since the pass combines this step with the share of the
    // correction. Along z the owner must follow the animation exactly, 30 steps of 0.05 m making
    // 1.5 m, while x receives just the correction.
    c_->last_root_step = animation_step;  // the owner feeds its root motion
    alone += animation_step;
    float x_before = o.position.x;
    step(o);
    EXPECT_NEAR(o.position.x - x_before, 1.0f / 30.0f, 1e-4f) << "frame " << i;
    EXPECT_TRUE(c_->flags & ANIM_CTRL_ROOT_REPLACED);
  }
  EXPECT_TRUE(slot(handle).flags & ANIM_SLOT_ALIGN_FINISHED);
  EXPECT_NEAR(o.position.x - alone.x, 1.0f, 1e-4f);
  EXPECT_NEAR(o.position.z, alone.z, 1e-4f);
  // A finished translation adds no more correction.
  c_->last_root_step = vector3{};
  // With the animation's step set to zero, any further movement could come only from a correction
  // applied twice.
  step(o);
  EXPECT_NEAR(o.position.x, 1.0f, 1e-4f);
}

TEST_F(anim_root_motion_test, a_zero_length_translation_blend_takes_five_hundredths_of_a_second) {
  int handle = play("reload");
  ASSERT_EQ(anim_controller_align_position(handle, c_, vector3{}, matrix33{}, 1.0f, 0.0f, 0.0f, 0.0f), 0);
  EXPECT_FLOAT_EQ(c_->translation_blend_time, 2.0f);  // the animation's length without a duration
  // Points the slot at an animation that is then unbound, so no length can be taken from it. With
  // neither a duration nor a length, the blend falls back to its minimum instead of a zero that
  // would be a divisor.
  c_->slots[anim_controller_find_slot(handle, c_)].anim = row("h\\stand.anim");
  anim_unbind(lib("h\\stand.anim"));
  ASSERT_EQ(anim_controller_align_position(handle, c_, vector3{}, matrix33{}, 1.0f, 0.0f, 0.0f, 0.0f), 0);
  EXPECT_FLOAT_EQ(c_->translation_blend_time, ANIM_ALIGN_MIN_BLEND);
}

TEST_F(anim_root_motion_test, a_paused_play_freezes_every_blend_of_its_slot) {
  int handle = play("reload");
  // A speed of zero keeps the play and its slot alive but stops its time, which is what the blends
  // must follow.
  anim_player_set_speed(player_, handle, 0.0f);
  test_owner o;
  o.velocity = vector3{0.5f, 0.0f, 0.0f};
  ASSERT_EQ(anim_controller_blend_heading(handle, c_, o.orientation, yawed_by(1.0f), 0.5f), 0);
  ASSERT_EQ(anim_controller_align_position(handle, c_, vector3{}, matrix33{}, 1.0f, 0.0f, 0.0f, 1.0f), 0);
  for (int i = 0; i < 5; ++i) {
    frame();
    // The velocity is not integrated, so the 0.5 m/s set above can be compared directly: the pass
    // must leave it alone, not overwrite it with a correction.
    anim_controller_root_motion(c_, o.position, o.orientation, o.velocity);
  }
  EXPECT_FLOAT_EQ(owner_heading(o.orientation), 0.0f);
  EXPECT_FLOAT_EQ(o.velocity.x, 0.5f);
  EXPECT_FLOAT_EQ(c_->heading_elapsed, 0.0f);
  EXPECT_FLOAT_EQ(c_->translation_elapsed, 0.0f);
}

TEST_F(anim_root_motion_test, a_partner_blend_without_a_position_keeps_a_falling_owners_vertical_velocity) {
  int handle = play("reload");
  test_owner o;
  o.position = vector3{2.0f, 5.0f, 0.0f};
  o.velocity = vector3{1.0f, -4.0f, 0.0f};
  ASSERT_EQ(
      anim_controller_blend_heading_to_partner(handle, c_, yawed_by(1.0f), o.orientation, o.position, o.position, 0.5f),
      0);
  EXPECT_TRUE(slot(handle).flags & ANIM_SLOT_KEEP_VERTICAL);
  EXPECT_TRUE(c_->flags & ANIM_CTRL_ALIGN_NO_POSITION);
  frame();
  anim_controller_root_motion(c_, o.position, o.orientation, o.velocity);
  EXPECT_FLOAT_EQ(o.velocity.y, -4.0f);
  EXPECT_NEAR(o.velocity.x, 0.0f, 1e-4f);  // held at the reference horizontally
  // 1 rad over 15 frames gives 1/15 rad after the first.
  EXPECT_NEAR(owner_heading(o.orientation), 1.0f / 15.0f, 1e-3f);
}

// ---- the up axis ----

TEST_F(anim_root_motion_test, an_up_axis_blend_finishes_at_once_towards_the_current_up_and_tilts_over_time) {
  test_owner o;
  // The owner is already upright, so there is no angle to cover and no flag may remain, even with
  // a duration of 1 s.
  anim_controller_blend_up(c_, &o.motion, vector3{0.0f, 1.0f, 0.0f}, 1.0f);
  EXPECT_FALSE(c_->flags & ANIM_CTRL_UP_BLEND);
  // Normalized, this up vector leans 45 degrees, so its x is about 0.707. The first frame must
  // land strictly between 0 and that value.
  const vector3 tilted = vector3_normalized(vector3{1.0f, 1.0f, 0.0f});
  anim_controller_blend_up(c_, &o.motion, tilted, 0.5f);
  ASSERT_TRUE(c_->flags & ANIM_CTRL_UP_BLEND);
  step(o);
  EXPECT_GT(o.orientation.up.x, 0.0f);
  EXPECT_LT(o.orientation.up.x, tilted.x);
  // With the step above this makes 17 frames, two more than the 15 that half a second needs, so
  // rounding in the elapsed time cannot leave the blend open.
  for (int i = 0; i < 16; ++i) step(o);
  EXPECT_FALSE(c_->flags & ANIM_CTRL_UP_BLEND);
  EXPECT_NEAR(o.orientation.up.x, tilted.x, 1e-4f);
  EXPECT_TRUE(matrix33_is_rotation(o.orientation));
}

// ---- the alignment slot ----

class anim_alignment_test : public anim_root_motion_test {
 protected:
  // Starts the action (2 s) in the scripted group and the placement: the owner 1 m right of the
  // reference, the end 2 m ahead facing `end_heading`.
  void start(const char* action, float start_time, float end_time, float end_heading = 0.0f) {
    handle_ = play(action, ANIM_GROUP_SCRIPTED);
    // The owner and the record's values are put in place before the record is handed over, because
    // that call already derives blend times and offsets from them and rewrites the end position.
    c_->owner = &owner_.motion;
    owner_.position = vector3{1.0f, 0.0f, 0.0f};
    record_.start_time = start_time;
    record_.end_time = end_time;
    record_.end_position = vector3{0.0f, 0.0f, 2.0f};
    record_.end_orientation = yawed_by(end_heading);
    record_.start = 1;
    anim_controller_set_alignment(c_, &record_);
  }
  // Mirrors the ordinary step with the alignment pass in its place. The velocity still has to be
  // integrated before a position is checked.
  void align_frame() {
    frame();
    anim_controller_align_step(c_, owner_.position, owner_.orientation, owner_.velocity);
    owner_.integrate();
  }
  int handle_ = -1;
  test_owner owner_;
  anim_alignment record_;
};

TEST_F(anim_alignment_test, a_negative_start_time_eases_the_start_out_over_the_whole_animation) {
  // "radio" moves its root 1 m ahead over its 2 s: the end offset is the other metre.
  start("radio", -1.0f, -0.5f);
  EXPECT_TRUE(c_->flags & ANIM_CTRL_ALIGN_SLOT);
  EXPECT_FLOAT_EQ(c_->partner_heading_time, 2.0f);
  EXPECT_FLOAT_EQ(c_->heading_blend_time, 1.5f);
  EXPECT_NEAR(record_.end_position.z, 2.0f, 1e-6f);  // made relative to the reference
  EXPECT_NEAR(c_->partner_offset.z, 1.0f, 1e-5f);
  // Stops at frame 59, about 1.97 s, just before the play ends. At 1 s the start offset has shrunk
  // from 1 m to 0.5 m; at 1.75 s half of the 1 m end offset has been added to the accumulated root
  // motion.
  for (int i = 1; i <= 59; ++i) {
    align_frame();
    const float t = anim_player_get_time_played(player_, handle_);
    const float b = std::clamp((t - 1.5f) / 0.5f, 0.0f, 1.0f);
    ASSERT_NEAR(owner_.position.x, 1.0f - t / 2.0f, 1e-3f) << "frame " << i;
    ASSERT_NEAR(owner_.position.z, c_->accumulated_translation.z + b, 1e-3f) << "frame " << i;
    ASSERT_NEAR(c_->accumulated_translation.z, t / 2.0f, 0.02f) << "frame " << i;
  }
  // The ordinary pass does nothing while the alignment slot is active.
  vector3 velocity = owner_.velocity;
  anim_controller_root_motion(c_, owner_.position, owner_.orientation, owner_.velocity);
  EXPECT_FLOAT_EQ(owner_.velocity.x, velocity.x);
  EXPECT_EQ(owner_.anim_flags & ANIM_OWNER_MOVED_BY_ANIM, ANIM_OWNER_MOVED_BY_ANIM);
  // Passing null is how a placement is ended; both the controller's flag and the slot's flag must
  // go, or the ordinary pass would stay blocked.
  anim_controller_set_alignment(c_, nullptr);
  EXPECT_FALSE(c_->flags & ANIM_CTRL_ALIGN_SLOT);
  EXPECT_FALSE(slot(handle_).flags & ANIM_SLOT_ALIGNMENT);
}

TEST_F(anim_alignment_test, a_still_animation_whose_end_heading_matches_eases_its_end_in_from_the_start) {
  // An end time of -0.5 would normally begin the end blend at 1.5 s. With no root motion and no
  // turn to wait for, it begins at 0 and spreads the 2 m over the whole 2 s, or 1 m a second.
  start("reload", 0.5f, -0.5f);
  EXPECT_FLOAT_EQ(c_->heading_blend_time, 0.0f);
  align_frame();
  const float t = anim_player_get_time_played(player_, handle_);
  EXPECT_NEAR(owner_.position.z, 2.0f * t / 2.0f, 1e-3f);
}

TEST_F(anim_alignment_test, the_end_heading_is_reached_at_the_end) {
  start("reload", 0.5f, -1.0f, PI / 2);
  EXPECT_FLOAT_EQ(c_->heading_blend_time, 1.0f);
  EXPECT_NEAR(c_->heading_blend_angle, PI / 2, 1e-5f);
  // The turn runs from 1 s to 2 s. After 59 frames about 0.97 of it is done, so the check scales
  // the quarter turn by the time played instead of expecting the full angle.
  for (int i = 0; i < 59; ++i) align_frame();
  const float t = anim_player_get_time_played(player_, handle_);
  EXPECT_NEAR(owner_heading(owner_.orientation), PI / 2 * (t - 1.0f), 0.011f);
}

// ---- two-person links ----

class anim_link_test : public anim_root_motion_test {
 protected:
  // The second controller needs its own player, and both plays must exist before any test links
  // them, since a link is made between two slots.
  void SetUp() override {
    anim_root_motion_test::SetUp();
    partner_ = anim_controller_alloc("human");
    ASSERT_NE(partner_, nullptr);
    partner_->player = anim_player_alloc(nullptr, 0);
    ASSERT_GE(partner_->player, 0);
    anim_player_resolve(partner_->player)->play_id_counter = PLAY_IDS_USED;
    leader_handle_ = play("radio");
    partner_handle_ = anim_play_action(partner_, id("cough"), -1, 0, 1.0f, 1.0f);
    ASSERT_GT(partner_handle_, 0);
  }
  void TearDown() override {
    anim_player_free(partner_->player);
    anim_root_motion_test::TearDown();
  }
  void link(const vector3& offset, float value) {
    anim_controller_link_partners(c_, &leader_.motion, partner_, &partner_owner_.motion, leader_handle_,
                                  partner_handle_, offset, value);
  }
  anim_controller* partner_ = nullptr;
  int leader_handle_ = -1;
  int partner_handle_ = -1;
  test_owner leader_;
  test_owner partner_owner_;
};

TEST_F(anim_link_test, the_vertical_band_raises_a_partner_below_it_and_leaves_one_within_it) {
  struct band_case {
    float partner_height;
    float partner_vertical;  // m/s after one frame
  };
  // The value 0.2 is the allowed height difference either way. At -0.3 m the partner is 0.1 m
  // outside the band, and closing that in one frame of 1/30 s takes 3 m/s; the other two heights
  // need no correction.
  const band_case cases[] = {{-0.3f, 0.1f * 30.0f}, {-0.1f, 0.0f}, {0.1f, 0.0f}};
  for (const band_case& k : cases) {
    leader_.place(vector3{});
    partner_owner_.place(vector3{0.0f, k.partner_height, 1.0f});
    link(vector3{0.0f, 0.0f, 1.0f}, 0.2f);
    EXPECT_TRUE(c_->flags & ANIM_CTRL_LINK_LEADER);
    frame_timer_tick();
    anim_controller_root_motion(c_, leader_.position, leader_.orientation, leader_.velocity);
    EXPECT_NEAR(partner_owner_.velocity.y, k.partner_vertical, 1e-2f) << k.partner_height;
    EXPECT_FLOAT_EQ(leader_.velocity.y, 0.0f) << k.partner_height;
    EXPECT_FALSE(c_->flags & ANIM_CTRL_LINK_MADE);
    // Dissolved after each case so that the next one links afresh from its own heights.
    anim_controller_unlink_partners(c_);
  }
}

TEST_F(anim_link_test, a_leader_below_the_band_is_raised_at_most_ten_metres_a_second) {
  // The leader is 2 m below its partner, 1.8 m beyond the band. Closing that in one frame would
  // need 54 m/s, so the limit decides the result.
  partner_owner_.position = vector3{0.0f, 2.0f, 1.0f};
  link(vector3{0.0f, 0.0f, 1.0f}, 0.2f);
  frame_timer_tick();
  anim_controller_root_motion(c_, leader_.position, leader_.orientation, leader_.velocity);
  EXPECT_FLOAT_EQ(leader_.velocity.y, ANIM_LINK_VERTICAL_SPEED_MAX);
  EXPECT_TRUE(c_->flags & ANIM_CTRL_ROOT_REPLACED);
}

TEST_F(anim_link_test, without_a_partner_heading_blend_the_pair_turns_at_most_a_full_turn_a_second) {
  partner_owner_.position = vector3{1.0f, 0.0f, 0.0f};  // 90 degrees off the offset's direction
  link(vector3{0.0f, 0.0f, 1.0f}, 0.2f);
  frame_timer_tick();
  const float dt = frame_time_step();
  anim_controller_root_motion(c_, leader_.position, leader_.orientation, leader_.velocity);
  // A full turn a second is 12 degrees in one frame, far less than the 90 degrees to cover. Both
  // owners turn by that amount in one direction and the reference orientation by the same amount
  // in the other.
  EXPECT_NEAR(owner_heading(leader_.orientation), -PI2 * dt, 1e-4f);
  EXPECT_NEAR(owner_heading(partner_owner_.orientation), -PI2 * dt, 1e-4f);
  EXPECT_NEAR(owner_heading(c_->reference_orientation), PI2 * dt, 1e-4f);
  // The partner is pulled towards its place: half the horizontal error each.
  EXPECT_GT(partner_owner_.velocity.z, 0.0f);
  EXPECT_LT(partner_owner_.velocity.x, 0.0f);
}

TEST_F(anim_link_test, removing_a_linked_slot_dissolves_the_link_on_both_controllers) {
  link(vector3{0.0f, 0.0f, 1.0f}, 0.2f);
  ASSERT_EQ(c_->partner, partner_);
  ASSERT_TRUE(anim_controller_get_slot(partner_handle_, partner_)->flags & ANIM_SLOT_LINKED);
  // The slot is removed directly, without an unlink call, so the removal itself must clear the
  // partner's side as well; otherwise the partner would keep a pointer to a link that has ended.
  anim_controller_remove_slot(anim_controller_find_slot(leader_handle_, c_), c_);
  EXPECT_EQ(c_->partner, nullptr);
  EXPECT_EQ(partner_->partner, nullptr);
  EXPECT_FALSE(c_->flags & ANIM_CTRL_LINK_LEADER);
  EXPECT_FALSE(anim_controller_get_slot(partner_handle_, partner_)->flags & ANIM_SLOT_LINKED);
}

TEST_F(anim_link_test, linking_with_a_missing_slot_only_stores_the_owners) {
  link(vector3{0.0f, 0.0f, 1.0f}, 0.2f);
  anim_controller_unlink_partners(c_);
  // "reload" has no slot on the leader, so no link can be made even though the partner's handle is
  // valid.
  anim_controller_link_partners(c_, &leader_.motion, partner_, &partner_owner_.motion, id("reload"), partner_handle_,
                                vector3{}, 0.2f);
  EXPECT_EQ(c_->owner, &leader_.motion);
  EXPECT_EQ(partner_->owner, &partner_owner_.motion);
  EXPECT_EQ(c_->partner, nullptr);
  EXPECT_FALSE(c_->flags & ANIM_CTRL_LINK_LEADER);
}

}  // namespace
