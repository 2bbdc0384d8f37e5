// The sound categories' volumes and fades, and ducking: by the category job's passes and in the
// mixed samples.

#include "tests/audio/audiolib_fixture.h"

namespace {

// The start value of -1 matches no volume expected here, so a call that leaves it unwritten fails
// the caller's comparison too. The duck is asked for, with no instance.
float scaled(int category) {
  float v = -1.0f;
  EXPECT_EQ(audiolib_category_get_volume_scaled(category, &v, true, nullptr), 0);
  return v;
}

}  // namespace

TEST_F(audiolib_test, a_duck_fade_steps_by_the_hundredths_of_a_second_left) {
  audiolib_foley_settings_get().duck_fade_ms = 5000;
  audiolib_ducking_reset();
  // The passes are handed times counted from this reading, so the test steps through a five-second
  // fade without waiting for it.
  const int64_t now = audiolib_now_ms();
  ASSERT_EQ(audiolib_duck_start(sfx_, 0.5f), 0);
  EXPECT_EQ(audiolib_is_ducking(), 1);
  struct pass_case {
    int64_t at_ms;
    float level;
  };
  // 5000 ms left: 1/50 of the difference; 4900 left: 1/49 of what remains; past the end: the target.
  const pass_case passes[] = {{0, 0.99f}, {100, 0.98f}, {5000, 0.5f}};
  // Each pass starts from the level the last one left, so the order matters: 1.0 - 0.5/50 = 0.99,
  // then 0.99 - 0.49/49 = 0.98, then straight to 0.5.
  for (const pass_case& p : passes) {
    audiolib_foley_cat_process(nullptr, now + p.at_ms, 10);
    EXPECT_NEAR(audiolib_duck_level(), p.level, 1e-5) << p.at_ms << " ms in";
  }
  EXPECT_FLOAT_EQ(scaled(music_), 0.5f);
  EXPECT_FLOAT_EQ(scaled(sfx_), 1.0f) << "the focused category";
  EXPECT_FLOAT_EQ(scaled(system_), 1.0f) << "SYSTEM is never ducked";
  float plain = 0.0f;
  ASSERT_EQ(audiolib_category_get_volume_scaled(music_, &plain, false, nullptr), 0);
  EXPECT_FLOAT_EQ(plain, 1.0f) << "the duck only when asked";
  EXPECT_EQ(audiolib_duck_start(sfx_, 0.2f), 0) << "already focused: nothing";
  // A further pass shows that the repeated start did not store 0.2 as a new target.
  audiolib_foley_cat_process(nullptr, now + 5100, 10);
  EXPECT_FLOAT_EQ(audiolib_duck_level(), 0.5f);
  ASSERT_EQ(audiolib_duck_end(), 0);
  // 6000 ms is longer than the 5000 ms fade set above, so a single pass reaches 1.0.
  audiolib_foley_cat_process(nullptr, audiolib_now_ms() + 6000, 10);
  EXPECT_FLOAT_EQ(audiolib_duck_level(), 1.0f);
  EXPECT_EQ(audiolib_is_ducking(), 0) << "back at 1.0, ducking ends";
  EXPECT_FLOAT_EQ(scaled(music_), 1.0f);

  EXPECT_EQ(audiolib_duck_start(-1, -1.0f), AUDIOLIB_BAD_CATEGORY);
  EXPECT_EQ(audiolib_duck_start(3, -1.0f), AUDIOLIB_BAD_CATEGORY);
  EXPECT_EQ(audiolib_category_get_volume_scaled(music_, nullptr, true, nullptr), AUDIOLIB_BAD_ARGUMENT);
  EXPECT_EQ(audiolib_category_get_volume_scaled(7, &plain, true, nullptr), AUDIOLIB_BAD_CATEGORY);
  // Comes last because it takes the categories away: category 0 with a good output then gives -1.
  audiolib_foley_unload();
  EXPECT_EQ(audiolib_category_get_volume_scaled(0, &plain, true, nullptr), -1);
  EXPECT_EQ(audiolib_duck_start(0, -1.0f), -1);
}

TEST_F(audiolib_test, user_volumes_reach_their_categories_and_gate_the_duck) {
  // The index is a user category, not one of the fixture's category ids: user 0 silences sfx_ and
  // leaves music_ alone.
  ASSERT_EQ(audiolib_category_set_volume(0, 0.0f), 0);
  run_ms(10);
  EXPECT_FLOAT_EQ(audiolib_category_at(sfx_)->volume, 0.0f);
  EXPECT_FLOAT_EQ(audiolib_category_at(music_)->volume, 1.0f);
  // No pass runs between this call and the read, so 0.7 has to be there at once.
  ASSERT_EQ(audiolib_category_set_volume(0, 0.7f), 0);
  EXPECT_FLOAT_EQ(audiolib_category_at(sfx_)->volume, 0.7f) << "no fade from silence";

  ASSERT_EQ(audiolib_category_set_volume(2, 0.0f), 0);
  ASSERT_EQ(audiolib_duck_start(sfx_, 0.5f), 0);
  run_ms(600);
  EXPECT_FLOAT_EQ(scaled(music_), 1.0f) << "user category 2 at 0: nothing is ducked";
  // Again no pass runs before the read. The 600 ms had already brought the duck to 0.5 while user
  // category 2 held it back, so lifting that volume shows it immediately.
  ASSERT_EQ(audiolib_category_set_volume(2, 1.0f), 0);
  EXPECT_FLOAT_EQ(scaled(music_), 0.5f);
  // An instance with the no-duck mark keeps the plain volume; the ducked mark says which it got.
  voice_instance marked, plain;
  marked.no_duck = true;
  float v = 0.0f;
  ASSERT_EQ(audiolib_category_get_volume_scaled(music_, &v, true, &marked), 0);
  EXPECT_FLOAT_EQ(v, 1.0f);
  EXPECT_FALSE(marked.ducked);
  ASSERT_EQ(audiolib_category_get_volume_scaled(music_, &v, true, &plain), 0);
  EXPECT_FLOAT_EQ(v, 0.5f);
  EXPECT_TRUE(plain.ducked);
}

TEST_F(audiolib_test, a_looping_foley_of_a_ducked_category_drops_to_half_in_the_fade_time) {
  const foley_id loop = add_foley("music_loop", CUE_TONE, [](foley_desc_foley& f) {
    f.category = "Music";
    f.looping = true;
  });
  sound_play_params p = audiolib_test_params();
  p.volume = 0.5f;
  ASSERT_NE(audiolib_foley_play(loop, &p), -1);
  run_ms(200);
  // Measures the newest block already mixed, after 200 ms of playing.
  const double before = block_level(frame_now() - AUDIO_BLOCK_FRAMES);
  // Both ratios below divide by this level, so near silence must stop the test here.
  ASSERT_GT(before, 0.05);
  // A negative level asks for the default, which the ratio below puts at one half.
  ASSERT_EQ(audiolib_duck_start(sfx_, -1.0f), 0);
  run_ms(500 + 20);  // the default duck fade time and the passes that send the last gain
  const double ducked = block_level(frame_now() - AUDIO_BLOCK_FRAMES);
  EXPECT_NEAR(ducked / before, 0.5, 0.03);
  ASSERT_EQ(audiolib_duck_end(), 0);
  run_ms(520);
  EXPECT_NEAR(block_level(frame_now() - AUDIO_BLOCK_FRAMES) / before, 1.0, 0.03);
}
