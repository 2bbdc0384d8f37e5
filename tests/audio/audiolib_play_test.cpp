// The play operation's refusals and substitutions over fixture foley records.

#include <functional>

#include "base/xtbl.h"

#include "tests/audio/audiolib_fixture.h"

namespace {

// The instance behind a handle (its copy of the play), read under the instance lock.
sound_play_params instance_params(foley_instance_handle handle) {
  // The lock is held from the lookup until the copy is made, because the pointer is good only
  // while the instance stays in place. The caller gets its own copy and can compare it without the
  // lock. A handle with no instance behind it gives default parameters.
  voice_lock();
  const voice_instance* v = voice_instance_get(handle);
  const sound_play_params p = v ? v->params : sound_play_params();
  voice_unlock();
  return p;
}

}  // namespace

// Runs each case against a foley record of its own, so a skip alternation or an instance count
// built up in one case can't leak into the next. The mode, the edit to the record and the
// parameters together decide the expected codes.
TEST_F(audiolib_test, play_refusals_by_record_and_parameters) {
  struct refusal_case {
    const char* what;
    std::function<void(foley_desc_foley&)> edit;
    std::function<void(sound_play_params&)> params;  // null: no parameters
    int mode;
    // The length sets how many times the foley is played, and 0 means the play starts. With an
    // instance limit of 2 the list is 0, 0, limit: the third play is refused while the first two
    // still hold their places.
    std::vector<int> codes;  // of successive plays
  };
  const auto far_away = [](sound_play_params& p) {
    p.flags |= SOUND_PLAY_POSITIONAL;
    p.position = {0.0f, 0.0f, 150.0f};
  };
  const auto none = [](foley_desc_foley&) {};
  const refusal_case cases[] = {
      {"a skip chance of 100 alternates",
       [](foley_desc_foley& r) { r.skip_chance = 100; },
       nullptr,
       0,
       {AUDIOLIB_SKIPPED, 0, AUDIOLIB_SKIPPED, 0}},
      {"an instance limit of 2",
       [](foley_desc_foley& r) { r.instance_limit = 2; },
       nullptr,
       0,
       {0, 0, AUDIOLIB_FOLEY_LIMIT}},
      {"mode 1 lets no other category through", none, nullptr, 1, {AUDIOLIB_MODE_MUSIC_ONLY}},
      {"mode 1 lets exempt plays through", none, [](sound_play_params& p) { p.flags |= SOUND_PLAY_NO_CULL; }, 1, {0}},
      {"mode 1 lets always audible foleys through",
       [](foley_desc_foley& r) { r.flags |= FOLEY_FILE_ALWAYS_AUDIBLE; },
       nullptr,
       1,
       {0}},
      {"mode 4 lets only its categories through", none, nullptr, 4, {AUDIOLIB_TOO_FAR}},
      {"beyond the maximum distance", none, far_away, 0, {AUDIOLIB_TOO_FAR}},
      {"beyond it, exempt",
       none,
       [&](sound_play_params& p) {
         // Takes the same distance as the refused case above, so the exempting flag is the only
         // difference between a refusal and a play.
         far_away(p);
         p.flags |= SOUND_PLAY_NO_CULL;
       },
       0,
       {0}},
      {"beyond it, always audible",
       [](foley_desc_foley& r) { r.flags |= FOLEY_FILE_ALWAYS_AUDIBLE; },
       far_away,
       0,
       {0}},
      {"beyond it, always 2D", [](foley_desc_foley& r) { r.flags |= FOLEY_FILE_ALWAYS_2D; }, far_away, 0, {0}},
      {"a silent category",
       [&](foley_desc_foley& r) { r.category = "SYSTEM"; },
       nullptr,
       0,
       {AUDIOLIB_CATEGORY_SILENT}},
      {"a bank that is unloading",
       [&](foley_desc_foley& r) { r.sound_bank = "other_sounds"; },
       nullptr,
       0,
       {AUDIOLIB_BAD_FOLEY}},
  };
  // A bank in the unloading list: a second sound bank unloaded without waiting while it plays.
  put_audio_file("other_sounds.xsb_pc", banks_.sounds);
  ASSERT_EQ(audiolib_bank_register("other_sounds", "", &unloading_, BANK_TYPE_SOUND, -1, true, nullptr), 0);
  const foley_id other = add_foley("other", CUE_TONE, [&](foley_desc_foley& r) { r.sound_bank = "other_sounds"; });
  // The bank must have a sound playing when the unload is asked for. That is what makes the unload
  // answer that the bank is in use and leaves it unloading for the last case.
  ASSERT_NE(audiolib_foley_play(other), -1);
  run_ms(30);
  ASSERT_EQ(audiolib_bank_unload(unloading_, false, false), AUDIOLIB_BANK_IN_USE);
  run_ms(150);
  std::vector<foley_id> ids;
  for (const refusal_case& c : cases) {
    char name[32];
    // The name is taken from the count before the push, giving refusal_0, refusal_1 and so on. The
    // ids stay in the order of the cases, which the second loop relies on when it pairs them by
    // position.
    snprintf(name, sizeof name, "refusal_%zu", ids.size());
    ids.push_back(add_foley(name, CUE_TONE, c.edit));
  }
  audiolib_category* system = audiolib_category_at(system_);
  system->volume = system->target_volume = 0.0f;  // the category job keeps it there
  int n = 0;
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.what);
    const foley_id id = ids[n++];
    // Set anew for each case, so that mode 1 or 4 from an earlier case doesn't refuse the plays of
    // a later one.
    ASSERT_EQ(audiolib_set_mode(c.mode), 0);
    for (size_t i = 0; i < c.codes.size(); ++i) {
      sound_play_params p = audiolib_test_params();
      if (c.params) c.params(p);
      // Starts at 1, which no case expects, so a play that never writes its code fails the
      // comparison even where 0 is due.
      int code = 1;
      const foley_instance_handle h = audiolib_foley_play(id, c.params ? &p : nullptr, &code);
      EXPECT_EQ(code, c.codes[i]) << "play " << i;
      EXPECT_EQ(h == -1, c.codes[i] != 0) << "play " << i;
      // The last error is compared for refusals only; nothing is asked of it after a play that
      // starts.
      if (c.codes[i] != 0) {
        EXPECT_EQ(audiolib_last_error(), c.codes[i]);
      }
    }
    // Clears the instances of this case and gives the stop time to finish before the next case
    // plays.
    audiolib_stop_all(true, false);
    run_ms(150);
  }
  ASSERT_EQ(audiolib_set_mode(1), 0);
  const foley_id music = add_foley("music", CUE_TONE, [&](foley_desc_foley& r) { r.category = "Music"; });
  EXPECT_NE(audiolib_foley_play(music), -1) << "mode 1 plays music";
}

// The near foley reaches 100 and the far one covers 80 to 400. At 50 the near one plays; at 90 the
// far one does, although the near one would still reach; at 300 only the far one reaches; at 450
// both are out of range and the play is refused.
TEST_F(audiolib_test, far_variant_takes_over_beyond_its_minimum_distance) {
  audiolib_foley_settings_get().distances[1] = {5.0f, 100.0f, 5.0f, 100.0f};
  audiolib_foley_settings_get().distances[2] = {80.0f, 400.0f, 80.0f, 400.0f};
  const foley_id far = add_foley("shot_far", CUE_LOW_TONE, [](foley_desc_foley& r) { r.distance_class = 2; });
  const foley_id near = add_foley("shot", CUE_TONE, [&](foley_desc_foley& r) { r.distance_class = 1; });
  xml_node* table = xtbl_open_text(
      "<root><Table><FarVariants><Foleys><NearFarVariants><NearFoley>shot</NearFoley><FarFoley>shot_far</FarFoley>"
      "</NearFarVariants></Foleys></FarVariants></Table></root>");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(foley_settings_read_table(table, "far variants", 2), 0) << thread_scratch_text();
  xtbl_close(table);
  // Asked after the table is closed, so the pairing must not depend on the XML nodes.
  EXPECT_EQ(audiolib_far_variant_of(near), far);
  struct far_case {
    float distance;
    int code;
    bool far_variant;
  };
  const far_case cases[] = {{50.0f, 0, false}, {90.0f, 0, true}, {300.0f, 0, true}, {450.0f, AUDIOLIB_TOO_FAR, false}};
  for (const far_case& c : cases) {
    SCOPED_TRACE(c.distance);
    const vector3 at{0.0f, 0.0f, c.distance};
    int code = 1;
    const foley_instance_handle h = audiolib_foley_play_3d(near, &at, nullptr, nullptr, &code);
    EXPECT_EQ(code, c.code);
    // A refused play has no instance whose flags or distances could be read.
    if (h == -1) continue;
    EXPECT_EQ((instance_params(h).flags & SOUND_PLAY_FAR_VARIANT) != 0, c.far_variant);
    float min_distance = 0.0f, max_distance = 0.0f;
    ASSERT_EQ(audiolib_foley_get_distances(h, &min_distance, &max_distance), 0);
    // The instance's maximum distance shows which distance class is in effect: 400 comes from
    // class 2 of the far foley, 100 from class 1 of the near one.
    EXPECT_FLOAT_EQ(max_distance, c.far_variant ? 400.0f : 100.0f);
  }
}

// Fills every instance place, then asks for one more twice. A play with the default parameters
// finds no place, while one with priority 9 gets in at the cost of a single older instance.
TEST_F(audiolib_test, a_full_pool_evicts_only_below_the_new_priority) {
  const foley_id tone = add_foley("tone", CUE_TONE, [](foley_desc_foley& r) { r.priority = 0; });
  std::vector<foley_instance_handle> handles;
  for (int i = 0; i < VOICE_INSTANCE_CAPACITY; ++i) {
    sound_play_params p = audiolib_test_params();
    p.volume = 0.004f;
    handles.push_back(audiolib_foley_play(tone, &p));
    ASSERT_NE(handles.back(), -1) << i;
  }
  run_ms(30);
  int code = 1;
  sound_play_params same = audiolib_test_params();
  EXPECT_EQ(audiolib_foley_play(tone, &same, &code), -1);
  EXPECT_EQ(code, AUDIOLIB_NO_INSTANCE);
  sound_play_params higher = audiolib_test_params();
  higher.priority = 9;
  const foley_instance_handle evicting = audiolib_foley_play(tone, &higher, &code);
  ASSERT_NE(evicting, -1);
  EXPECT_EQ(code, 0);
  int stale = 0;
  int state = 0;
  // Each comparison adds 1 for a handle that no longer names an instance. Exactly one may be
  // stale: 0 would mean that nothing was evicted, 2 or more that the play cost too much.
  for (foley_instance_handle h : handles) stale += audiolib_foley_get_state(h, &state) == AUDIOLIB_BAD_HANDLE;
  EXPECT_EQ(stale, 1);
  run_ms(30);
  ASSERT_EQ(audiolib_foley_get_state(evicting, &state), 0);
  EXPECT_EQ(state, 4);
}
