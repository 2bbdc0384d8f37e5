// The library's operations before it starts and after it stops, and its global values.

#include <functional>

#include "audio/audiolib/audiolib_state.h"
#include "tests/audio/audiolib_fixture.h"

namespace {

// Every operation, called with arguments that would pass once the library runs.
std::vector<std::pair<const char*, std::function<int()>>> every_operation(foley_id id, foley_instance_handle h,
                                                                          int bank) {
  // These hold the out values and must outlive this function, since the calls run after it has
  // returned. Calls overwrite each other's results here, which does no harm because the test looks
  // at return codes alone.
  static float f;
  static bool b, b2;
  static int i;
  static foley_id out_id;
  static foley_info info;
  static vector3 v;
  static const vector3 axes[3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  // Operations that answer with a bool are turned into 0 or -1, so false has to equal
  // AUDIOLIB_NOT_STARTED once the library is down, and the answer must be true while it runs. This
  // makes the order matter: foley_is_playing comes before the pause and the stop of the same
  // handle. The id, handle and bank are copied into the calls, so a list serves just the run it
  // was built for.
  return {
      {"foley_get_id", [] { return audiolib_foley_get_id("tone", &out_id); }},
      {"foley_get_id_by_crc", [] { return audiolib_foley_get_id_by_crc(1, &out_id); }},
      {"foley_play", [=] { return audiolib_foley_play(id); }},
      {"foley_play_once", [=] { return audiolib_foley_play_once(id); }},
      {"foley_play_3d", [=] { return audiolib_foley_play_3d(id, &v); }},
      {"foley_get_info", [=] { return audiolib_foley_get_info(id, &info); }},
      {"foley_is_looping", [=] { return audiolib_foley_is_looping(id); }},
      {"foley_bank_is_loaded", [=] { return audiolib_foley_bank_is_loaded(id) ? 0 : -1; }},
      {"bank_is_loaded", [=] { return audiolib_bank_is_loaded(bank) ? 0 : -1; }},
      {"foley_get_state", [=] { return audiolib_foley_get_state(h, &i); }},
      {"foley_is_playing", [=] { return audiolib_foley_is_playing(h, true) ? 0 : -1; }},
      {"foley_is_paused", [=] { return audiolib_foley_is_paused(h, &b); }},
      {"foley_pause", [=] { return audiolib_foley_pause(h, true); }},
      {"foley_stop", [=] { return audiolib_foley_stop(h); }},
      {"foley_stop_fade", [=] { return audiolib_foley_stop_fade(h, 200); }},
      {"foley_get_volume", [=] { return audiolib_foley_get_volume(h, &f); }},
      {"foley_set_volume", [=] { return audiolib_foley_set_volume(h, 0.5f, 100); }},
      {"foley_set_volume_now", [=] { return audiolib_foley_set_volume_now(h, 0.5f); }},
      {"foley_set_pitch", [=] { return audiolib_foley_set_pitch(h, 0.5f); }},
      {"foley_set_aux", [=] { return audiolib_foley_set_aux(h, 0.5f); }},
      {"foley_set_position", [=] { return audiolib_foley_set_position(h, &v); }},
      {"foley_set_transform", [=] { return audiolib_foley_set_transform(h, &v); }},
      {"foley_remove_position", [=] { return audiolib_foley_remove_position(h, &v); }},
      {"foley_get_distances", [=] { return audiolib_foley_get_distances(h, &f, &f); }},
      {"foley_get_variation", [=] { return audiolib_foley_get_variation(h, &i, &i); }},
      {"foley_is_2d", [=] { return audiolib_foley_is_2d(h); }},
      {"is_enabled", [] { return audiolib_is_enabled(); }},
      {"set_enabled", [] { return audiolib_set_enabled(true); }},
      {"set_focus_mute", [] { return audiolib_set_focus_mute(false); }},
      {"category_get_volume", [] { return audiolib_category_get_volume(1, &f); }},
      {"category_set_volume", [] { return audiolib_category_set_volume(1, 1.0f); }},
      {"pause", [] { return audiolib_pause(true, true); }},
      {"resume", [] { return audiolib_resume(true, true); }},
      {"stop_all", [] { return audiolib_stop_all(true, true); }},
      {"get_paused", [] { return audiolib_get_paused(&b, &b2); }},
      {"set_mode", [] { return audiolib_set_mode(0); }},
      {"mode_timer_restart", [] { return audiolib_mode_timer_restart(); }},
      {"mode_timer_elapsed", [] { return audiolib_mode_timer_elapsed(); }},
      {"get_listener", [] { return audiolib_get_listener(&v, nullptr, nullptr); }},
      {"set_listener", [] { return audiolib_set_listener(v, axes, v); }},
      {"set_environment_factor", [] { return audiolib_set_environment_factor(0.5f); }},
      {"set_reflection_probe", [] { return audiolib_set_reflection_probe(0, 1, nullptr, nullptr, nullptr); }},
      {"set_filter_amount", [] { return audiolib_set_filter_amount(0.5f); }},
      {"set_filter_volume", [] { return audiolib_set_filter_volume(0.5f); }},
      {"filter_category_add", [] { return audiolib_filter_category_add(1); }},
      {"set_alternate_distances", [] { return audiolib_set_alternate_distances(false); }},
      {"category_get_index", [] { return audiolib_category_get_index("SFX", &i); }},
      {"duck_start", [] { return audiolib_duck_start(1, -1.0f); }},
      {"duck_end", [] { return audiolib_duck_end(); }},
      {"is_ducking", [] { return audiolib_is_ducking(); }},
      {"frontend_music_ready", [] { return audiolib_frontend_music_ready(); }},
      {"load_dlc_banks", [] { return audiolib_load_dlc_banks(1, nullptr); }},
      {"unload_dlc_banks", [] { return audiolib_unload_dlc_banks(); }},
  };
}

}  // namespace

TEST_F(audiolib_test, every_operation_answers_not_started_outside_a_run) {
  const foley_id tone = add_foley("tone");
  const foley_instance_handle h = audiolib_foley_play(tone);
  ASSERT_NE(h, -1);
  run_ms(30);
  // Built while the library runs, so the calls carry an id and a handle that were good until the
  // shutdown. A refusal then comes from the library's state and not from bad arguments.
  const auto operations = every_operation(tone, h, sound_bank_);
  audiolib_shutdown();
  for (const auto& [name, call] : operations) EXPECT_EQ(call(), AUDIOLIB_NOT_STARTED) << name << " after the stop";
  // The mode has no room for an error code, so the answer outside a run is plain 0.
  EXPECT_EQ(audiolib_get_mode(), 0);
  audiolib_status status;
  EXPECT_EQ(audiolib_get_status(&status), AUDIOLIB_NOT_STARTED);
  // The status is filled in even though the call itself is refused, so a caller can read this
  // field either way.
  EXPECT_EQ(status.initialised, 0);
  // The same order as in harness_start: tables cleared first, then the start. start() also empties
  // the foley descriptions, so the foley has to be added again and the old id and handle are not
  // reused.
  audiolib_tables_reset();
  start();
  const foley_id again = add_foley("tone");
  const foley_instance_handle h2 = audiolib_foley_play(again);
  run_ms(30);
  // Any other result passes, errors included, since earlier calls in the list pause and stop the
  // handle that later ones use.
  for (const auto& [name, call] : every_operation(again, h2, sound_bank_))
    EXPECT_NE(call(), AUDIOLIB_NOT_STARTED) << name << " while started";
}

TEST_F(audiolib_test, global_values_and_their_checks) {
  float volume = -1.0f;
  // User categories run from 0 to 6, so 7 is the first index past the end.
  EXPECT_EQ(audiolib_category_get_volume(7, &volume), AUDIOLIB_BAD_ARGUMENT);
  EXPECT_EQ(audiolib_category_get_volume(6, nullptr), AUDIOLIB_BAD_ARGUMENT);
  ASSERT_EQ(audiolib_category_get_volume(6, &volume), 0);
  EXPECT_FLOAT_EQ(volume, 1.0f);

  struct probe_case {
    int hits;
    float first;
    bool enabled;
  };
  // A probe counts as enabled when it has a hit and its first distance is short enough: 45 passes
  // and 50 does not. With no hits the distance of 10 is ignored.
  const probe_case probes[] = {{1, 10.0f, true}, {3, 45.0f, true}, {2, 50.0f, false}, {0, 10.0f, false}};
  for (const probe_case& c : probes) {
    const float distances[3] = {c.first, 60.0f, 70.0f};
    // All cases write the same probe, so the third one also shows that a new result switches off a
    // probe the second had switched on.
    ASSERT_EQ(audiolib_set_reflection_probe(4, c.hits, distances, nullptr, nullptr), 0);
    EXPECT_EQ(audiolib_reflection_probe_enabled(4), c.enabled) << c.hits << " hits, first at " << c.first;
  }
  EXPECT_EQ(audiolib_set_reflection_probe(26, 1, nullptr, nullptr, nullptr), AUDIOLIB_BAD_ARGUMENT);

  EXPECT_EQ(audiolib_pause(true, true), 0);
  bool game = false, music = false;
  ASSERT_EQ(audiolib_get_paused(&game, &music), 0);
  EXPECT_TRUE(game);
  EXPECT_TRUE(music);
  EXPECT_EQ(audiolib_resume(true, false), 0);
  ASSERT_EQ(audiolib_get_paused(&game, &music), 0);
  EXPECT_FALSE(game);
  EXPECT_TRUE(music);
  // Neither group is asked to stop, yet the music pause left over from before is cleared by this
  // call.
  EXPECT_EQ(audiolib_stop_all(false, false), 0);
  ASSERT_EQ(audiolib_get_paused(&game, &music), 0);
  EXPECT_FALSE(music);

  EXPECT_EQ(audiolib_filter_category_add(-1), AUDIOLIB_BAD_ARGUMENT);
  // Fills the list to its capacity, so the add after the loop is refused for lack of room, with a
  // code different from the one for a bad index.
  for (int i = 0; i < AUDIOLIB_FILTER_CATEGORIES; ++i) ASSERT_EQ(audiolib_filter_category_add(i), 0);
  EXPECT_EQ(audiolib_filter_category_add(3), AUDIOLIB_FILTER_LIST_FULL);

  // The mode flag: on for 3 and 4 with its timer, off for 0 and 1, kept for others.
  ASSERT_EQ(audiolib_set_mode(3), 0);
  EXPECT_EQ(audiolib_mode_timer_elapsed(), 0);
  // The timer follows the game clock and not the library's passes: it elapses here without a
  // run_ms in between.
  game_clock_advance(3500 * 1000, 3500 * 1000);
  EXPECT_EQ(audiolib_mode_timer_elapsed(), 1);
  // Mode 2 is stored but leaves the flag and its timer as mode 3 set them. Mode 0 then clears the
  // flag, and the timer reads 0 although the clock still stands past its end.
  ASSERT_EQ(audiolib_set_mode(2), 0);
  EXPECT_EQ(audiolib_get_mode(), 2);
  ASSERT_EQ(audiolib_set_mode(0), 0);
  EXPECT_EQ(audiolib_mode_timer_elapsed(), 0) << "cleared while the flag is off";
  game_clock_reset();

  // Neither a valid index nor the answer for a missing name, so the checks show that the call
  // wrote its result.
  int index = -2;
  ASSERT_EQ(audiolib_category_get_index("SYSTEM", &index), 0);
  EXPECT_EQ(index, system_);
  ASSERT_EQ(audiolib_category_get_index("system", &index), 0);
  // An unknown category is no error: the call returns 0 and reports -1 through the pointer. An
  // unknown foley name gives an error code and also sets the id to -1.
  EXPECT_EQ(index, -1) << "audio names are case-sensitive";
  foley_id id = 0;
  EXPECT_EQ(audiolib_foley_get_id(nullptr, &id), AUDIOLIB_BAD_ARGUMENT);
  EXPECT_EQ(audiolib_foley_get_id("nothing", &id), AUDIOLIB_UNKNOWN_NAME);
  EXPECT_EQ(id, -1);
}

TEST_F(audiolib_test, pausing_groups_holds_game_sounds_only) {
  const foley_id game = add_foley("game");
  // Group 0 takes this foley out of the game group; add_foley puts the others in group 1.
  const foley_id menu = add_foley("menu", CUE_LOW_TONE, [](foley_desc_foley& r) { r.group = 0; });
  const foley_instance_handle g = audiolib_foley_play(game);
  const foley_instance_handle m = audiolib_foley_play(menu);
  run_ms(40);
  // The first argument addresses the game group and the second the music. The menu sound belongs
  // to neither, so it stays in state 4 through the pause and through the stop below.
  ASSERT_EQ(audiolib_pause(true, false), 0);
  run_ms(20);
  int state = 0;
  ASSERT_EQ(audiolib_foley_get_state(g, &state), 0);
  EXPECT_EQ(state, 5);
  ASSERT_EQ(audiolib_foley_get_state(m, &state), 0);
  EXPECT_EQ(state, 4);
  ASSERT_EQ(audiolib_resume(true, false), 0);
  run_ms(20);
  ASSERT_EQ(audiolib_foley_get_state(g, &state), 0);
  EXPECT_EQ(state, 4);
  ASSERT_EQ(audiolib_stop_all(true, false), 0);
  run_ms(200);
  EXPECT_EQ(audiolib_foley_get_state(g, &state), 0);
  EXPECT_EQ(state, 0);
  ASSERT_EQ(audiolib_foley_get_state(m, &state), 0);
  EXPECT_EQ(state, 4);
}

TEST_F(audiolib_test, two_stepped_runs_mix_the_same_bytes) {
  const auto run = [this]() {
    // Both generators are seeded here because start() seeds neither. Without this the second run
    // would go on from wherever the first left them, and random choices could differ.
    random_seed(99);
    audiolib_random_seed(99);
    const foley_id tone = add_foley("tone");
    const foley_id low = add_foley("low", CUE_LOW_TONE, [](foley_desc_foley& r) { r.variation_lengths = {1000}; });
    const foley_id shot = add_foley("shot", CUE_SHORT);
    const vector3 right{10.0f, 0.0f, 0.0f};
    const foley_instance_handle a = audiolib_foley_play_3d(tone, &right);
    run_ms(50);
    sound_play_params p = audiolib_test_params(SOUND_PLAY_FADE_IN);
    p.fade_in_ms = 150;
    const foley_instance_handle b = audiolib_foley_play(low, &p);
    // Thirty passes of 10 ms move the first sound from (10, 0, 0) to (-19, 0, 29). Shots start at
    // steps 0, 7, 14, 21 and 28, 70 ms apart and 200 ms long, so up to three of them overlap.
    for (int i = 0; i < 30; ++i) {
      const vector3 at{10.0f - i, 0.0f, static_cast<float>(i)};
      audiolib_foley_set_position(a, &at);
      if (i % 7 == 0) audiolib_foley_play(shot);
      run_ms(10);
    }
    audiolib_foley_set_volume(b, 0.3f, 100);
    audiolib_foley_stop_fade(a, 120);
    // Long enough for both the 100 ms volume ramp and the 120 ms fade to finish inside the
    // compared mix.
    run_ms(300);
    audiolib_foley_stop(b);
    run_ms(200);
    // Returned as a copy, which the comparison needs: the next start() replaces the mix with an
    // empty one.
    return mix_.samples;
  };
  const std::vector<float> first = run();
  audiolib_shutdown();
  audiolib_tables_reset();
  start();
  const std::vector<float> second = run();
  // The lengths must agree first, since the comparison below reads as many bytes from the second
  // buffer as the first one holds.
  ASSERT_EQ(first.size(), second.size());
  // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would already count as
  // different.
  EXPECT_EQ(memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
  // Two silent runs would match as well, so the mix must also hold sound. Half the sample count is
  // the number of stereo frames.
  EXPECT_GT(audio_rms(first, 2, 0, 0, first.size() / 2), 0.01);
}
