// Animation player playback: entries, fades, exclusive plays, locks, the synchronised group's
// cycle and phase, and markers, over clips made by the animation writer.

#include "characters/anim/anim_playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/message.h"
#include "characters/anim/anim_lib.h"
#include "tools/anim_writer.h"

namespace {

// Times in this file are ticks, 4,800 to the second: a clip frame is 80 ticks and a blend or
// marker frame is 160. So {"walk", 120, 0, 10} lasts 9,600 ticks and blends out over 1,600.
struct clip_spec {
  const char* name;
  uint32_t frames;     // at 60 per second (80 ticks)
  uint32_t blend_in;   // frames at 30 per second
  uint32_t blend_out;  // frames at 30 per second
};

// The seconds whose product with 4800 truncates to exactly `ticks`, as the update computes it.
float ticks_dt(int32_t ticks) {
  // The rounded quotient can be slightly low, so that its product truncates to ticks - 1. Moving
  // up one float at a time ends at the first value that reaches the count.
  float dt = static_cast<float>(ticks) / 4800.0f;
  while (static_cast<int32_t>(dt * 4800.0f) < ticks) dt = std::nextafter(dt, 1.0f);
  return dt;
}

// The player has no rig, so these tests see entries, times, weights and markers but never a pose.
class anim_playback_test : public ::testing::Test {
 protected:
  void SetUp() override {
    anim_lib_init();
    player_ = anim_player_alloc(nullptr, 0);
    ASSERT_GE(player_, 0);
  }
  void TearDown() override { anim_lib_init(); }

  // Writes and binds a one-bone clip; its animation index.
  int clip(const clip_spec& spec) {
    anim_clip_desc d;
    d.frames = spec.frames;
    d.blend_in = spec.blend_in;
    d.blend_out = spec.blend_out;
    d.bone_count = 1;
    anim_track_desc t;
    // Two keys, none and a quarter turn about y, make a valid track. The tests here never read the
    // rotation.
    t.rotations = {{0, quaternion{}}, {spec.frames, quaternion{0.0f, 0.7071068f, 0.0f, 0.7071068f}}};
    d.tracks = {t};
    // The image must outlive this call because anim_bind gets a pointer to its bytes. Adding
    // further images moves the inner vectors but leaves their buffers where they are.
    images_.emplace_back();
    EXPECT_TRUE(anim_image_write(d, &images_.back())) << thread_scratch_text();
    const int index = anim_add_name(spec.name);
    EXPECT_EQ(anim_bind(index, images_.back().data(), static_cast<uint32_t>(images_.back().size()), false), index);
    return index;
  }
  // Advances by an exact number of ticks, so tests can stop one tick before an event and then on
  // it.
  void step(int32_t ticks) { anim_player_update(player_, ticks_dt(ticks)); }

  int player_ = -1;
  std::vector<std::vector<uint8_t>> images_;
};

// ---- playback ----

TEST_F(anim_playback_test, the_same_animation_played_twice_reuses_its_entry_with_a_new_handle) {
  const int walk = clip({"walk", 120, 0, 0});
  const int first = anim_player_play(player_, walk, 0, 0.0f, 1.0f, 1.0f, 0.0f);
  const int second = anim_player_play(player_, walk, 0, 0.0f, 1.0f, 1.0f, 0.0f);
  ASSERT_GE(first, 0);
  // A handle is the play id times 16 plus a low part, which is 0 for the first entry.
  EXPECT_EQ(first % 16, 0);
  EXPECT_NE(second, first);
  // The second play took over the entry: still one entry, but under a new id, so code holding the
  // first handle can no longer reach it.
  EXPECT_EQ(anim_player_get_count(player_), 1);
  EXPECT_EQ(anim_player_get_anim(player_, first), -1) << "the old handle names nothing";
  EXPECT_EQ(anim_player_get_anim(player_, second), walk);
  const int third = anim_player_play(player_, walk, ANIM_PLAY_NEW_ENTRY, 0.0f, 1.0f, 1.0f, 0.0f);
  EXPECT_NE(third, -1);
  EXPECT_EQ(anim_player_get_count(player_), 2) << "0x200 always takes a new entry";
}

// With base 1 the weights run 5, 4, 3, 2, 1, 2, 3, 4, 5, 6, so entry 4 is the single weakest. With
// base 100 that entry weighs exactly 100, which is not below the limit, and the play is refused.
TEST_F(anim_playback_test, an_eleventh_play_takes_the_weakest_entry_below_100) {
  const int walk = clip({"walk", 120, 0, 0});
  struct weights_case {
    const char* what;
    float base;  // entry i weighs base + |i - 4|
    int weakest;
  };
  const weights_case cases[] = {{"weights 1 to 6", 1.0f, 4}, {"all at 100 or more", 100.0f, -1}};
  for (const weights_case& c : cases) {
    // Empties the player, so the second case fills all the entries again from nothing.
    anim_player_reset(player_);
    int plays[ANIM_PLAY_CAPACITY];
    for (int i = 0; i < ANIM_PLAY_CAPACITY; ++i) {
      plays[i] = anim_player_play(player_, walk, ANIM_PLAY_NEW_ENTRY, 0.0f, c.base + std::fabs(i - 4.0f), 1.0f, 0.0f);
      ASSERT_GE(plays[i], 0) << c.what;
    }
    const int eleventh = anim_player_play(player_, walk, ANIM_PLAY_NEW_ENTRY, 0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(anim_player_get_count(player_), ANIM_PLAY_CAPACITY) << c.what;
    if (c.weakest < 0) {
      EXPECT_EQ(eleventh, -1) << c.what;
      // A refused play replaced nothing, so there is no reused entry to look at.
      continue;
    }
    ASSERT_GE(eleventh, 0) << c.what;
    int listed[ANIM_PLAY_CAPACITY];
    int count = 0;
    ASSERT_TRUE(anim_player_list(listed, &count, ANIM_PLAY_CAPACITY, player_));
    // All entries share layer 0, so sorting does not move the new one and it keeps the index of
    // the entry it replaced.
    EXPECT_EQ(listed[c.weakest], eleventh) << c.what << ": reused in place";
    EXPECT_EQ(anim_player_get_anim(player_, plays[c.weakest]), -1) << c.what;
  }
}

// Played in the order layer 2, layer 0, layers 1 and 3 together. The list must come back as layer
// 0, 1, 2, whatever the order of the calls.
TEST_F(anim_playback_test, entries_stay_sorted_by_layer_and_the_list_refuses_bad_sizes) {
  const int walk = clip({"walk", 120, 0, 0});
  const int upper = anim_player_play(player_, walk, ANIM_PLAY_NEW_ENTRY | ANIM_PLAY_LAYER2, 0, 1, 1, 0);
  const int base = anim_player_play(player_, walk, ANIM_PLAY_NEW_ENTRY, 0, 1, 1, 0);
  const int middle =
      anim_player_play(player_, walk, ANIM_PLAY_NEW_ENTRY | ANIM_PLAY_LAYER1 | ANIM_PLAY_LAYER3, 0, 1, 1, 0);
  int listed[ANIM_PLAY_CAPACITY] = {};
  int count = 0;
  ASSERT_TRUE(anim_player_list(listed, &count, ANIM_PLAY_CAPACITY, player_));
  ASSERT_EQ(count, 3);
  EXPECT_EQ(listed[0], base);
  EXPECT_EQ(listed[1], middle) << "the first set layer bit wins";
  EXPECT_EQ(listed[2], upper);
  // Eleven is one more than the player can hold. The list call fails on it, as on a negative size,
  // instead of clamping.
  EXPECT_FALSE(anim_player_list(listed, &count, 11, player_));
  EXPECT_FALSE(anim_player_list(listed, &count, -1, player_));
  // A size smaller than the number of entries is allowed: three are playing and one is listed.
  EXPECT_TRUE(anim_player_list(listed, &count, 1, player_));
  EXPECT_EQ(count, 1);
}

TEST_F(anim_playback_test, the_play_id_counter_starts_over_at_1) {
  const int walk = clip({"walk", 120, 0, 0});
  // One below the maximum, so the next play takes the last id and the one after it must wrap. Id 0
  // is skipped, which makes the wrapped handle 1 * 16 = 16.
  anim_player_resolve(player_)->play_id_counter = ANIM_PLAY_ID_MAX - 1;
  EXPECT_EQ(anim_player_play(player_, walk, 0, 0, 1, 1, 0), ANIM_PLAY_ID_MAX * 16);
  EXPECT_EQ(anim_player_play(player_, walk, 0, 0, 1, 1, 0), 16);
}

TEST_F(anim_playback_test, a_default_blend_out_ends_exactly_at_the_end) {
  // 9,600 ticks with a blend-out of 10 frames at 30 per second (1,600 ticks).
  const int walk = clip({"walk", 120, 0, 10});
  const int play = anim_player_play(player_, walk, 0, 0.0f, 1.0f, 1.0f, 0.0f);
  // The blend-out starts at 9,600 - 1,600 = 8,000 ticks, so this stops one tick short of it.
  step(7999);
  EXPECT_EQ(anim_player_get_current_time(player_, play), 7999);
  EXPECT_FALSE(anim_player_is_fading_out(player_, play));
  EXPECT_FLOAT_EQ(anim_player_get_weight(player_, play), 1.0f);
  step(1);
  EXPECT_TRUE(anim_player_is_fading_out(player_, play)) << "1,600 ticks before the end";
  // The fade has begun, but all 1,600 of its ticks are still left, so the weight is 1600 / 1600.
  EXPECT_FLOAT_EQ(anim_player_get_weight(player_, play), 1.0f);
  // At 8,800 ticks, 800 of the 1,600 are left, which gives 0.5.
  step(800);
  EXPECT_NEAR(anim_player_get_weight(player_, play), 0.5f, 1e-4f);
  step(800);
  EXPECT_EQ(anim_player_get_count(player_), 0) << "weight 0 at the end removes it";
}

// A stop continues down from the weight the entry has: from a fade-in, from a fade-in that is
// shortened by the ticks left, and from a default blend-out that a shorter stop cuts.
TEST_F(anim_playback_test, a_stop_continues_down_from_the_current_weight) {
  struct stop_case {
    const char* what;
    clip_spec clip;
    float blend_in_s;
    int32_t before;  // ticks played before the stop
    float stop_s;
    int32_t after;  // ticks after the first one past the stop
    float weight_after;
  };
  const stop_case cases[] = {
      {"half-done fade-in", {"a", 240, 0, 0}, 0.5f, 1200, 0.5f, 600, 0.25f},
      {"fade-in, fewer ticks left than the stop", {"b", 60, 0, 0}, 0.25f, 600, 2.0f, 1050, 0.25f},
      {"half-done blend-out cut shorter", {"c", 120, 0, 10}, 0.0f, 8800, 0.05f, 60, 0.25f},
  };
  for (const stop_case& c : cases) {
    anim_player_reset(player_);
    // Each case has its own clip name, because clip() adds and binds a new animation on every
    // pass.
    const int play = anim_player_play(player_, clip(c.clip), 0, 0.0f, 1.0f, 1.0f, c.blend_in_s);
    step(c.before);
    EXPECT_NEAR(anim_player_get_weight(player_, play), 0.5f, 1e-4f) << c.what;
    anim_player_stop_anim(player_, play, c.stop_s);
    EXPECT_TRUE(anim_player_is_fading_out(player_, play)) << c.what;
    // One tick after the stop the weight must still be near 0.5; a fade restarted from 1 or
    // dropped to 0 would show here. The extra tick costs at most 1 / 240, about 0.0042, which the
    // tolerance of 0.005 covers.
    step(1);
    EXPECT_NEAR(anim_player_get_weight(player_, play), 0.5f, 5e-3f) << c.what;
    step(c.after);
    EXPECT_NEAR(anim_player_get_weight(player_, play), c.weight_after, 5e-3f) << c.what;
    // No update follows: a stop of zero length takes the entry out within the call itself.
    anim_player_stop_anim(player_, play, 0.0f);
    EXPECT_EQ(anim_player_get_count(player_), 0) << c.what << ": a stop of 0 s removes at once";
  }
}

TEST_F(anim_playback_test, an_exclusive_entry_blocks_plays_and_holds_its_last_frame) {
  const int walk = clip({"walk", 60, 0, 0});
  const int run = clip({"run", 60, 0, 0});
  const int play = anim_player_play(player_, walk, ANIM_PLAY_EXCLUSIVE, 0.0f, 1.0f, 1.0f, 0.0f);
  ASSERT_GE(play, 0);
  EXPECT_EQ(anim_player_play(player_, run, 0, 0, 1, 1, 0), -1);
  // Runs 1,200 ticks past the end of the 4,800-tick clip; the time is held at the end and does not
  // wrap.
  step(6000);
  EXPECT_EQ(anim_player_get_current_time(player_, play), 4800);
  step(2400);
  EXPECT_EQ(anim_player_get_current_time(player_, play), 4800) << "frozen";
  // The clip has no blend-out, so the entry stays at full weight on its last frame until it is
  // stopped.
  EXPECT_FLOAT_EQ(anim_player_get_weight(player_, play), 1.0f);
  EXPECT_TRUE(anim_player_is_anim_done(player_, play));
  anim_player_stop_anim(player_, play, 0.0f);
  EXPECT_EQ(anim_player_get_count(player_), 0);
  const int next = anim_player_play(player_, run, 0, 0, 1, 1, 0);
  ASSERT_GE(next, 0);
  // A play that is accepted does not show that time runs again, so the new entry must also
  // advance.
  step(480);
  EXPECT_EQ(anim_player_get_current_time(player_, next), 480) << "stopping it thawed the player";
}

// An exclusive entry that reaches its end and weight 0 in one update is removed; the player must
// not stay frozen.
TEST_F(anim_playback_test, an_exclusive_entry_that_fades_out_at_its_end_leaves_the_player_running) {
  // The blend-out starts at 4,800 - 1,600 = 3,200 ticks, so the first step below ends inside it at
  // half weight. The second passes the end, where the freeze and the removal fall in the same
  // update.
  const int walk = clip({"walk", 60, 0, 10});
  const int run = clip({"run", 60, 0, 0});
  ASSERT_GE(anim_player_play(player_, walk, ANIM_PLAY_EXCLUSIVE, 0.0f, 1.0f, 1.0f, 0.0f), 0);
  step(4000);  // fading out: 800 ticks left of a 1,600-tick blend-out
  step(2000);  // reaches the end and weight 0 in one update
  EXPECT_EQ(anim_player_get_count(player_), 0);
  const int next = anim_player_play(player_, run, 0, 0, 1, 1, 0);
  ASSERT_GE(next, 0);
  // If the removed entry had left its freeze behind, this time would stay at 0.
  step(480);
  EXPECT_EQ(anim_player_get_current_time(player_, next), 480);
}

// Each refused call must also leave the state alone. The count after the stop shows that the entry
// survived even a stop of 0 seconds.
TEST_F(anim_playback_test, a_locked_player_refuses_play_set_replace_and_stop) {
  const int walk = clip({"walk", 120, 0, 0});
  const int run = clip({"run", 120, 0, 0});
  const int play = anim_player_play(player_, walk, 0, 0, 1, 1, 0);
  anim_player_lock(player_);
  EXPECT_EQ(anim_player_play(player_, run, 0, 0, 1, 1, 0), -1);
  EXPECT_EQ(anim_player_set_anim(player_, run, 1, 0, 1, 0), -1);
  EXPECT_EQ(anim_player_replace(player_, play, run), -1);
  anim_player_stop_anim(player_, play, 0.0f);
  EXPECT_EQ(anim_player_get_count(player_), 1);
  anim_player_unlock(player_);
  EXPECT_FALSE(anim_player_is_locked(player_));
  EXPECT_GE(anim_player_play(player_, run, 0, 0, 1, 1, 0), 0);
}

TEST_F(anim_playback_test, an_unbound_animation_is_not_paged_in) {
  // The name is added but nothing is bound to it, so the index is valid and has no clip behind it.
  const int ghost = anim_add_name("ghost.anim");
  // The message is compared as a whole, so earlier text has to be cleared first.
  msg_clear();
  EXPECT_EQ(anim_player_play(player_, ghost, 0, 0, 1, 1, 0), -1);
  EXPECT_EQ(std::string(thread_scratch_text()), "\nAnim 'ghost.anim' not paged in!");
  EXPECT_EQ(anim_player_set_anim(player_, ghost, 1, 0, 1, 0), -1);
  // An index that was never added fails the same way as an unbound one.
  EXPECT_EQ(anim_player_play(player_, 9999, 0, 0, 1, 1, 0), -1);
  EXPECT_EQ(anim_player_play(player_ + 1, ghost, 0, 0, 1, 1, 0), -1) << "a stale player handle";
}

TEST_F(anim_playback_test, reversed_entries_count_time_from_the_end) {
  const int walk = clip({"walk", 120, 0, 0});
  // The start time of 0.5 s is 2,400 ticks, counted back from the end at 9,600.
  const int play = anim_player_play(player_, walk, ANIM_PLAY_REVERSED, 0.5f, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(anim_player_get_current_time(player_, play), 9600 - 2400);
  step(1200);
  EXPECT_EQ(anim_player_get_current_time(player_, play), 9600 - 3600);
  // Time played counts up in either direction: 2,400 + 1,200 = 3,600 ticks, or 0.75 s. In frames
  // of 160 ticks that is 22.5, cut to 22.
  EXPECT_FLOAT_EQ(anim_player_get_time_played(player_, play), 0.75f);
  EXPECT_EQ(anim_player_get_frames_played(player_, play), 22);
  // The frame is compared with the animation time of 6,000 ticks and not with the time played:
  // frame 37 lies at 5,920 and frame 38 at 6,080.
  EXPECT_TRUE(anim_player_has_passed_frame(player_, play, 37));
  EXPECT_FALSE(anim_player_has_passed_frame(player_, play, 38));
}

TEST_F(anim_playback_test, replace_carries_times_and_shared_markers_and_fades_the_old_entry_out) {
  const int walk = clip({"walk", 120, 0, 0});
  const int run = clip({"run", 120, 0, 0});
  const int step_marker = anim_marker_name_add("step");
  const int other = anim_marker_name_add("other");
  ASSERT_GE(anim_marker_add(walk, other, 18), 0);
  ASSERT_GE(anim_marker_add(walk, step_marker, 20), 0);
  // Frame 40 is 6,400 ticks, which the new entry has not reached when it starts at 3,360. If it is
  // active there, it was carried over from the old entry.
  ASSERT_GE(anim_marker_add(run, step_marker, 40), 0);
  const int play = anim_player_play(player_, walk, 0, 0.5f, 1, 1, 0);
  // Moves from 2,400 to 3,360 ticks, past both walk markers at 2,880 and 3,200.
  step(960);
  EXPECT_TRUE(anim_player_find_active_marker(player_, "step", play, -1, nullptr));
  EXPECT_TRUE(anim_player_find_active_marker(player_, "other", play, -1, nullptr));
  const int replaced = anim_player_replace(player_, play, run);
  ASSERT_GE(replaced, 0);
  EXPECT_EQ(anim_player_get_current_time(player_, replaced), 3360);
  int index = -1;
  EXPECT_TRUE(anim_player_find_active_marker(player_, "step", replaced, -1, &index));
  // Markers are matched by name, but the index returned belongs to the new animation, where this
  // is its first marker.
  EXPECT_EQ(index, 0);
  // The new animation has no marker of this name, so there is nothing to carry the state to.
  EXPECT_FALSE(anim_player_find_active_marker(player_, "other", replaced, -1, nullptr));
  EXPECT_TRUE(anim_player_is_fading_out(player_, play));
  // The old handle still resolves during its fade, yet a second replace from it is refused.
  EXPECT_EQ(anim_player_replace(player_, play, run), -1) << "an entry fading out";
  // Exactly the 0.15 s fade, 0.15 * 4800 = 720 ticks, so the old entry is removed by this update.
  step(720);
  EXPECT_EQ(anim_player_get_anim(player_, play), -1) << "faded out over 0.15 s";
  // The fade-in starts at the animation time (3,360) but counts from the old fade (960): the
  // weight stays within 0 and its target meanwhile.
  EXPECT_GE(anim_player_get_weight(player_, replaced), 0.0f);
  EXPECT_LE(anim_player_get_weight(player_, replaced), 1.0f);
}

// ---- synchronised group ----

TEST_F(anim_playback_test, the_cycle_length_comes_from_the_counted_entries) {
  const int long_walk = clip({"walk", 60, 0, 0});  // 1.0 s
  const int short_run = clip({"run", 30, 0, 0});   // 0.5 s
  struct cycle_case {
    const char* what;
    int first;
    float first_weight;
    int second;
    float second_weight;
    float phase_after;  // after 1,440 ticks
  };
  const cycle_case cases[] = {
      {"1.0 s at 0.2 then 0.5 s at 0.8: 0.6 s", long_walk, 0.2f, short_run, 0.8f, 1440.0f / 2880.0f},
      {"0.5 s at 0.8 then 1.0 s at 0.2: 0.5 s", short_run, 0.8f, long_walk, 0.2f, 1440.0f / 2400.0f},
  };
  for (const cycle_case& c : cases) {
    anim_player_clear(player_, true);
    // The phase belongs to the player and not to an entry. It is set to 0 so that the second case
    // does not start from the phase the first one reached.
    anim_player_resolve(player_)->phase = 0.0f;
    ASSERT_GE(anim_player_set_anim(player_, c.first, c.first_weight, 0, 1.0f, 0.0f), 0);
    ASSERT_GE(anim_player_set_anim(player_, c.second, c.second_weight, 0, 1.0f, 0.0f), 0);
    step(1440);
    EXPECT_NEAR(anim_player_get_phase(player_), c.phase_after, 1e-5f) << c.what;
  }
}

// 1,440 of 4,800 ticks is a phase of 0.3. Folding in the offset of 0.25 leaves 0.05, and the
// entry's time follows from that as 0.05 * 4800 = 240. The offset is then 0, so it is not applied
// again on the next update.
TEST_F(anim_playback_test, a_single_entry_folds_its_offset_into_the_phase) {
  const int walk = clip({"walk", 60, 0, 0});
  const int play = anim_player_set_anim(player_, walk, 1.0f, 0, 1.0f, 0.0f);
  anim_player_set_phase_offset(player_, play, 0.25f);
  step(1440);
  EXPECT_NEAR(anim_player_get_phase(player_), 0.05f, 1e-5f);
  EXPECT_NEAR(anim_player_get_current_time(player_, play), 240, 1);
  EXPECT_TRUE(anim_player_is_synchronised(player_, play));
  EXPECT_FLOAT_EQ(anim_player_resolve(player_)->plays[0].phase_offset, 0.0f);
}

// The range leaves out the previous time and includes the current one, so a marker lying exactly
// on an update boundary fires once and not twice. Across the wrap the range is the rest of the
// clip plus the part from its start.
TEST_F(anim_playback_test, markers_fire_after_the_previous_time_up_to_the_current_one) {
  const int walk = clip({"walk", 60, 0, 0});  // 4,800 ticks
  struct marker_case {
    const char* name;
    int frame30;
    int fired_in_first_two;  // updates of 2,400 ticks: 0 -> 2,400 -> 0 (a wrap)
    int fired_in_eight;      // updates of 1,200 ticks over two cycles
  };
  const marker_case cases[] = {
      {"at-start", 0, 1, 2},    // the previous time of the first update; fires on each wrap
      {"at-middle", 15, 1, 2},  // the current time of the first update
      {"near-end", 27, 1, 2},   // passed only across the wrap
  };
  for (const marker_case& c : cases) ASSERT_GE(anim_marker_add(walk, anim_marker_name_add(c.name), c.frame30), 0);
  const int play = anim_player_set_anim(player_, walk, 1.0f, 0, 1.0f, 0.0f);
  int fired[3] = {};
  for (int u = 0; u < 2; ++u) {
    // The first update covers 0 to 2,400 and fires only the middle marker. The second wraps to 0
    // and fires the one at frame 27, 4,320 ticks, and the one at 0.
    step(2400);
    for (int k = 0; k < 3; ++k)
      fired[k] += anim_player_find_triggered_marker(player_, cases[k].name, play, -1, nullptr);
    if (u == 0) {
      // A play of -1 searches every entry instead of one handle.
      EXPECT_FALSE(anim_player_find_triggered_marker(player_, "at-start", -1, -1, nullptr));
      // The number after the play picks the match: 0 is the first, 1 would be a second.
      EXPECT_TRUE(anim_player_find_triggered_marker(player_, "at-middle", -1, 0, nullptr));
      EXPECT_FALSE(anim_player_find_triggered_marker(player_, "at-middle", -1, 1, nullptr)) << "no second one";
    }
  }
  // Active differs from triggered: the marker fired one update ago and stays active, although the
  // time has wrapped to 0.
  EXPECT_TRUE(anim_player_find_active_marker(player_, "at-middle", play, -1, nullptr));
  int eight[3] = {};
  // Starts again at time 0 and covers 8 * 1,200 = 9,600 ticks, two whole cycles, so each marker
  // fires twice.
  for (int u = 0; u < 8; ++u) {
    step(1200);
    for (int k = 0; k < 3; ++k)
      eight[k] += anim_player_find_triggered_marker(player_, cases[k].name, play, -1, nullptr);
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(fired[k], cases[k].fired_in_first_two) << cases[k].name;
    EXPECT_EQ(eight[k], cases[k].fired_in_eight) << cases[k].name;
  }
}

TEST_F(anim_playback_test, a_free_running_marker_fires_once_when_passed) {
  const int walk = clip({"walk", 120, 0, 0});
  ASSERT_GE(anim_marker_add(walk, anim_marker_name_add("hit"), 10), 0);  // 1,600 ticks
  const int play = anim_player_play(player_, walk, 0, 0, 1, 1, 0);
  // Stops at 1,599, 1,600 and 1,601 ticks: just before the marker, on it and just after. Only the
  // update that arrives at 1,600 may report it.
  const int32_t steps[] = {1599, 1, 1};
  const bool fired[] = {false, true, false};
  for (int i = 0; i < 3; ++i) {
    step(steps[i]);
    EXPECT_EQ(anim_player_find_triggered_marker(player_, "hit", play, -1, nullptr), fired[i]) << i;
  }
  // The marker no longer triggers but remains active once passed.
  EXPECT_TRUE(anim_player_find_active_marker(player_, "hit", -1, -1, nullptr));
}

TEST_F(anim_playback_test, clear_and_reset_keep_the_other_kind) {
  const int walk = clip({"walk", 60, 0, 0});
  const int run = clip({"run", 60, 0, 0});
  const int sync = anim_player_set_anim(player_, walk, 1.0f, 0, 1.0f, 0.0f);
  const int free_play = anim_player_play(player_, run, 0, 0, 1, 1, 0);
  // Reset removes free-running entries and leaves the synchronised group; the clear below works on
  // that group.
  anim_player_reset(player_);
  EXPECT_EQ(anim_player_get_anim(player_, free_play), -1);
  EXPECT_EQ(anim_player_get_anim(player_, sync), walk);
  // With false the entry is not taken out at once. Its weight becomes 0, its handle still
  // resolves, and the next update drops it.
  anim_player_clear(player_, false);
  EXPECT_FLOAT_EQ(anim_player_get_weight(player_, sync), 0.0f);
  step(10);
  EXPECT_EQ(anim_player_get_count(player_), 0) << "weight 0 is removed by the update";
}

}  // namespace
