// The gameplay folders' sound calls over the library: the two kinds of handle in one space, the
// states as the characters read them, volumes against the foley's own, the release of a loop, and
// silence while the library is down.

#include "audio/game_sounds.h"

#include "audio/audiolib/alr_sounds.h"
#include "services/audio_services.h"
#include "tests/audio/audiolib_fixture.h"

namespace {

void looping(foley_desc_foley& f) { f.looping = true; }

}  // namespace

class game_sounds_test : public audiolib_test {
 protected:
  // A horn whose near loop is "horn_loop"; the foleys exist before the table loads.
  void load_horn() {
    add_foley("horn_loop", CUE_TONE, looping);
    // The process call below reads the table put in the folder here, so the shutdown comes first
    // and the file goes in before that call.
    audiolib_alr_shutdown();
    files_.folder.put("tables/foley_alr.xtbl",
                      "<root><Table><Attack_Loop_Release><Name>horn</Name><Near><Near_Loop>horn_loop</Near_Loop>"
                      "</Near><Repeat_Rate>100</Repeat_Rate></Attack_Loop_Release></Table></root>");
    // A failed ASSERT returns from this helper alone and the test goes on; the caller's check of
    // the found "horn" against -1 then stops it.
    ASSERT_TRUE(audiolib_alr_process()) << thread_scratch_text();
  }
};

TEST_F(game_sounds_test, both_kinds_of_handle_share_one_space_and_each_call_reaches_its_own_kind) {
  const foley_id beep = add_foley("beep", CUE_SHORT);
  load_horn();
  const vector3 here{1.0f, 0.0f, 0.0f};
  const int32_t plain = game_sounds_play(beep, &here);
  const foley_id horn = game_sounds_alr_find("horn");
  ASSERT_NE(horn, -1);
  const int32_t alr = game_sounds_alr_play(horn, &here);
  ASSERT_GT(plain, 0);
  ASSERT_GT(alr, 0) << "positive, so the callers' -1 and < 0 tests hold";
  EXPECT_EQ(plain & GAME_SOUND_ALR_TAG, 0);
  EXPECT_NE(alr & GAME_SOUND_ALR_TAG, 0);
  run_ms(50);
  EXPECT_TRUE(game_sounds_playing(plain));
  EXPECT_TRUE(game_sounds_playing(alr));
  EXPECT_EQ(game_sounds_state(alr), AUDIO_STATE_PLAYING);

  // A stop of the loop is its release; the plain sound plays on.
  game_sounds_stop(alr, 100);
  // The 100 ms fade ends within these 150 ms. The beep has then been through 50 + 150 = 200 ms of
  // mix and still counts as playing; its end is looked for after another 200 ms.
  run_ms(150);
  EXPECT_FALSE(game_sounds_playing(alr));
  EXPECT_EQ(game_sounds_state(alr), AUDIO_STATE_INVALID) << "the job freed the instance";
  EXPECT_TRUE(game_sounds_playing(plain));
  run_ms(200);
  EXPECT_FALSE(game_sounds_playing(plain)) << "the 200 ms sound has ended";
  EXPECT_EQ(game_sounds_alr_find("no_such"), -1);
  EXPECT_EQ(game_sounds_foley_find(""), -1);
  EXPECT_EQ(game_sounds_foley_find(nullptr), -1);
}

TEST_F(game_sounds_test, states_read_as_the_characters_expect_them) {
  const foley_id tone = add_foley("tone", CUE_TONE, looping);
  const vector3 here{1.0f, 0.0f, 0.0f};
  // The last argument delays the start by 300 ms: after 50 ms the sound still waits, after 50 +
  // 300 = 350 ms it has begun.
  const int32_t delayed = game_sounds_play(tone, &here, 1.0f, 300);
  run_ms(50);
  EXPECT_TRUE(game_sounds_playing(delayed)) << "waiting for its start counts as playing";
  EXPECT_NE(game_sounds_state(delayed), AUDIO_STATE_PLAYING);
  run_ms(300);
  EXPECT_EQ(game_sounds_state(delayed), AUDIO_STATE_PLAYING);
  game_sounds_stop(delayed, 200);
  run_ms(50);
  EXPECT_EQ(game_sounds_state(delayed), AUDIO_STATE_STOPPING) << "fading out";
  // A sound that fades out no longer counts as playing although its handle still has a state, so
  // the two calls can't stand in for each other.
  EXPECT_FALSE(game_sounds_playing(delayed));
  run_ms(300);
  const int state = game_sounds_state(delayed);
  // Both answers mean the sound is over: the instance may still be there at rest or may already be
  // freed.
  EXPECT_TRUE(state == AUDIO_STATE_IDLE || state == AUDIO_STATE_INVALID) << state;
  EXPECT_EQ(game_sounds_state(-1), AUDIO_STATE_INVALID);
}

TEST_F(game_sounds_test, a_volume_scales_the_foleys_own_and_a_release_fades_only_a_loop) {
  const foley_id quiet = add_foley("quiet", CUE_TONE, [](foley_desc_foley& f) {
    f.looping = true;
    f.volume = 0.8f;
  });
  const foley_id once = add_foley("once", CUE_SECOND);
  const int32_t half = game_sounds_play(quiet, nullptr, 0.5f);
  float volume = 0.0f;
  ASSERT_EQ(audiolib_foley_get_volume(half, &volume), 0);
  // The foley's 0.8 times the call's 0.5 gives 0.4.
  EXPECT_NEAR(volume, 0.4f, 1e-4f);
  const int32_t tail = game_sounds_play(once, nullptr);
  run_ms(50);
  const vector3 there{5.0f, 0.0f, 0.0f};
  game_sounds_release(half, there);
  game_sounds_release(tail, there);
  // The wait outlasts the fade by 50 ms but must end before the 1000 ms one-shot does. With the 50
  // ms already run, that holds while the fade constant is below 900.
  run_ms(GAME_SOUNDS_RELEASE_FADE_MS + 50);
  EXPECT_FALSE(game_sounds_playing(half)) << "the loop faded out";
  EXPECT_TRUE(game_sounds_playing(tail)) << "the one-shot plays out";
  EXPECT_EQ(game_sounds_length_ms(once), 1000);
}

// A plain TEST without the fixture, so nothing starts the library here.
TEST(game_sounds_down, every_call_is_silent_while_the_library_is_not_started) {
  const vector3 here;
  EXPECT_EQ(game_sounds_foley_find("tone"), -1);
  EXPECT_EQ(game_sounds_play(0x10001, &here), -1);
  EXPECT_EQ(game_sounds_alr_play(0x10001, &here), -1);
  EXPECT_FALSE(game_sounds_playing(0x10001));
  // The tag turns the made-up handle into one of the other kind, so both paths are asked.
  EXPECT_EQ(game_sounds_state(0x10001 | GAME_SOUND_ALR_TAG), AUDIO_STATE_INVALID);
  vector3 at;
  EXPECT_FALSE(game_sounds_listener(&at));
  // These two give no result to check; the test passes when they return.
  game_sounds_stop(0x10001, 100);
  game_sounds_release(0x10001, here);
}
