// Attack-loop-release sounds over the fixture's foleys: the table, the phases heard in the mix, the
// release's fade, the distance modes and the pool.

#include <string>

#include "audio/audiolib/alr_sounds.h"
#include "audio/audiolib/foley_settings.h"
#include "base/xtbl.h"
#include "tests/audio/audiolib_fixture.h"

namespace {

// An entry of the table; empty names leave their element out.
struct alr_row {
  const char* name;
  // Each trio is in the order attack, loop, release, which alr_row_text relies on when it pairs a
  // layer with its key.
  const char* near_layers[3] = {"", "", ""};
  const char* far_layers[3] = {"", "", ""};
  const char* extra = "";  // more elements, as text
};

// The key index is group * 3 + i, so the far group's release (group 1, i 2) takes keys[5],
// "Far_Release". An empty layer writes no element, but the Near and Far elements around the layers
// are written even when they hold nothing. Names go in unescaped, so they must not contain markup
// characters.
std::string alr_row_text(const alr_row& r) {
  static const char* const keys[6] = {"Near_Attack", "Near_Loop", "Near_Release",
                                      "Far_Attack",  "Far_Loop",  "Far_Release"};
  std::string text = "<Attack_Loop_Release>";
  if (*r.name) text += std::string("<Name>") + r.name + "</Name>";
  for (int group = 0; group < 2; ++group) {
    text += group == 0 ? "<Near>" : "<Far>";
    for (int i = 0; i < 3; ++i) {
      const char* layer = group == 0 ? r.near_layers[i] : r.far_layers[i];
      if (*layer) text += std::string("<") + keys[group * 3 + i] + ">" + layer + "</" + keys[group * 3 + i] + ">";
    }
    text += group == 0 ? "</Near>" : "</Far>";
  }
  return text + r.extra + "</Attack_Loop_Release>";
}

std::string alr_table_text(std::initializer_list<alr_row> rows) {
  std::string text = "<root><Table>";
  for (const alr_row& r : rows) text += alr_row_text(r);
  return text + "</Table></root>";
}

// The play parameters an instance was started with, read under the instance lock; false when the
// handle names no instance.
bool layer_params(foley_instance_handle handle, sound_play_params* out) {
  // The copy is made before the lock is given back, so the caller can read the parameters while
  // the voices go on changing. After the unlock the pointer is compared with null and no longer
  // followed.
  voice_lock();
  const voice_instance* v = voice_instance_get(handle);
  if (v) *out = v->params;
  voice_unlock();
  return v != nullptr;
}

void make_looping(foley_desc_foley& f) { f.looping = true; }

}  // namespace

class alr_sounds_test : public audiolib_test {
 protected:
  // The table written and the sound set started again over it (the foleys must be added first:
  // the table resolves their ids as it loads).
  void load(std::initializer_list<alr_row> rows) {
    // The set already runs when a test begins, so it is shut down before the new table is put in
    // place. A failed ASSERT in this helper leaves load() alone; the calling test goes on.
    audiolib_alr_shutdown();
    files_.folder.put("tables/foley_alr.xtbl", alr_table_text(rows));
    ASSERT_TRUE(audiolib_alr_process()) << thread_scratch_text();
  }

  // The left channel's level over the 10 ms block `ms` after `from`.
  double level_at(size_t from, int ms) const { return block_level(from + static_cast<size_t>(ms) * 48); }

  // Starts a sound and returns its handle. The checks are EXPECTs because an ASSERT cannot be used
  // in a function that returns a value, so callers that depend on the handle compare it with -1
  // themselves. A null position starts the sound without one.
  int32_t play(foley_id id, const vector3* position = nullptr, bool skip_attack = false) {
    int32_t handle = -1;
    EXPECT_EQ(audiolib_alr_play(id, &handle, skip_attack, position, nullptr), 0) << thread_scratch_text();
    return handle;
  }
};

// Each case plays a loop, releases it with a requested fade and measures the mix afterwards. The
// fade heard is the smaller of the request and the entry's repeat rate.
TEST_F(alr_sounds_test, a_loop_plays_at_once_until_its_release_fades_it_over_at_most_the_repeat_rate) {
  struct fade_case {
    const char* loop;
    const char* repeat_rate;
    // The fade asked of the release, which the repeat rate may shorten.
    int32_t fade_ms;
    int heard_ms;   // after the release, still above a fifth of the level (-1: not checked)
    int silent_ms;  // after the release, silent
  };
  // For "hum_fast" a fade of 2000 ms is cut to the rate of 100 ms, so it is silent by 150 ms. For
  // "hum_slow" the 300 ms asked is under the rate of 1000 ms and stands: at 150 ms it is about
  // halfway down and still heard, at 400 ms it is over.
  const fade_case cases[] = {
      {"hum_fast", "100", 2000, -1, 150},
      {"hum_slow", "1000", 300, 150, 400},
      {"hum_plain", "0", 500, -1, 150},  // no repeat rate: the shortest stop fade
  };
  // All three foleys exist before load(), since the entries name them.
  for (const fade_case& c : cases) add_foley(c.loop, CUE_TONE, make_looping);
  load({{"fast", {"", "hum_fast", ""}, {"", "", ""}, "<Repeat_Rate>100</Repeat_Rate>"},
        {"slow", {"", "hum_slow", ""}, {"", "", ""}, "<Repeat_Rate>1000</Repeat_Rate>"},
        {"plain", {"", "hum_plain", ""}}});
  for (const fade_case& c : cases) {
    SCOPED_TRACE(c.loop);
    foley_id loop = -1;
    ASSERT_EQ(audiolib_foley_get_id(c.loop, &loop), 0);
    const size_t start = frame_now();
    const int32_t h = play(loop);
    ASSERT_NE(h, -1);
    // Long enough for the block at 1500 ms to be in the mix already; level_at reads what has been
    // rendered and does not run the library itself.
    run_ms(1600);
    EXPECT_LE(onset_ms(start), 20) << "no attack: the loop starts at once";
    const double heard = level_at(start, 1500);
    EXPECT_GT(heard, 0.05) << "the loop runs past its wave's length";
    alr_instance a;
    ASSERT_TRUE(audiolib_alr_instance_get(h, &a));
    EXPECT_NE(a.voices[ALR_NEAR_LOOP], -1);
    EXPECT_EQ(audiolib_alr_release(h, c.fade_ms), 0);
    const size_t released = frame_now();
    // Covers the latest silence check, at 400 ms, and gives the job time to free the instance,
    // which the checks after it expect.
    run_ms(600);
    if (c.heard_ms >= 0) {
      EXPECT_GT(level_at(released, c.heard_ms), heard / 5);
    }
    EXPECT_LT(level_at(released, c.silent_ms), 1e-4);
    EXPECT_FALSE(audiolib_alr_instance_get(h, &a)) << "the job freed it";
    EXPECT_EQ(audiolib_alr_release(h, 0), AUDIOLIB_BAD_ARGUMENT);
    // The pool must be whole again before the next case starts its sound.
    EXPECT_EQ(audiolib_alr_count_free(), ALR_INSTANCES);
  }
}

// An id that no table entry claims makes the play call answer bad argument in every case, yet a
// foley that does not loop is still started as a plain sound. The returned code therefore does not
// tell whether something is heard.
TEST_F(alr_sounds_test, without_a_table_the_set_runs_and_a_plain_foley_plays_once) {
  const foley_id blip = add_foley("blip", CUE_SHORT);
  const foley_id hum = add_foley("hum", CUE_TONE, make_looping);
  EXPECT_TRUE(audiolib_alr_running()) << "started with the library, over no table";
  EXPECT_EQ(audiolib_alr_record_count(), 0);
  struct plain_case {
    foley_id id;
    bool heard;
  };
  // The looping "hum" stays silent because without an instance there would be no handle to release
  // it by. The last two ids name no foley.
  const plain_case cases[] = {{blip, true}, {hum, false}, {-1, false}, {0x7fff, false}};
  for (const plain_case& c : cases) {
    SCOPED_TRACE(c.id);
    const size_t start = frame_now();
    // Starts at a value other than -1, so that the check below proves the call wrote the handle.
    int32_t handle = 5;
    EXPECT_EQ(audiolib_alr_play(c.id, &handle, false, nullptr, nullptr), AUDIOLIB_BAD_ARGUMENT);
    EXPECT_EQ(handle, -1);
    run_ms(500);
    EXPECT_EQ(onset_ms(start) != -1, c.heard);
    if (c.heard) {
      EXPECT_LT(level_at(start, 350), 1e-4) << "played once";
    }
    EXPECT_EQ(audiolib_alr_count_free(), ALR_INSTANCES);
  }
  // Once the set is shut down the answer changes to not started, even for the blip that was heard
  // before.
  audiolib_alr_shutdown();
  int32_t handle = 5;
  EXPECT_EQ(audiolib_alr_play(blip, &handle, false, nullptr, nullptr), AUDIOLIB_NOT_STARTED);
  EXPECT_EQ(audiolib_alr_release(handle, 0), AUDIOLIB_NOT_STARTED);
}

// One entry with all six layers is played at several distances; for each the test checks the mode,
// which layers got a voice, and the parameters each voice was started with.
TEST_F(alr_sounds_test, the_distance_chooses_the_near_and_far_layers_of_every_phase) {
  audiolib_foley_settings& settings = audiolib_foley_settings_get();
  settings.distances[1] = {1.0f, 60.0f, 1.0f, 60.0f};      // the near layers'
  settings.distances[2] = {20.0f, 500.0f, 20.0f, 500.0f};  // the far layers'
  const char* names[ALR_LAYERS] = {"n_attack", "n_loop", "n_release", "f_attack", "f_loop", "f_release"};
  for (int i = 0; i < ALR_LAYERS; ++i) {
    // The layers run attack, loop, release for near and then for far, so a remainder of 1 picks
    // indices 1 and 4, the two loops.
    const bool loop = i % 3 == 1;
    add_foley(names[i], loop ? CUE_TONE : CUE_SHORT, [&](foley_desc_foley& f) {
      f.looping = loop;
      f.distance_class = i < 3 ? 1 : 2;
    });
  }
  load({{"burst",
         {names[0], names[1], names[2]},
         {names[3], names[4], names[5]},
         "<Num_Shots>4</Num_Shots><Repeat_Rate>100</Repeat_Rate><IS_3D>TRUE</IS_3D>"}});
  foley_id loop = -1;
  // The id found for an entry's name is a foley id, and it is what the play call takes.
  ASSERT_EQ(audiolib_alr_get_id("burst", &loop), 0);
  struct mode_case {
    // The mode follows from the near maximum of 60 and the far minimum of 20: 10 is under both and
    // gives near, 40 lies between them and gives both, 100 is past the near maximum and gives far.
    float distance;
    bool skip_attack;
    int mode;
    bool started[ALR_LAYERS];
  };
  // Beyond the near maximum the near layers are too far, but the near release waits paused, exempt
  // from the culling.
  const mode_case cases[] = {
      {10.0f, false, ALR_MODE_NEAR, {true, true, true, false, false, false}},
      {40.0f, false, ALR_MODE_BOTH, {true, true, true, true, true, true}},
      {40.0f, true, ALR_MODE_BOTH, {false, true, true, false, true, true}},
      {100.0f, false, ALR_MODE_FAR, {false, false, true, true, true, true}},
  };
  for (const mode_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << (c.skip_attack ? " skipping the attack" : ""));
    const vector3 at{c.distance, 0.0f, 0.0f};
    const int32_t h = play(loop, &at, c.skip_attack);
    alr_instance a;
    ASSERT_TRUE(audiolib_alr_instance_get(h, &a));
    EXPECT_EQ(a.mode, c.mode);
    EXPECT_TRUE(a.positional);
    EXPECT_FLOAT_EQ(a.near_max, 60.0f);
    EXPECT_FLOAT_EQ(a.far_min, 20.0f);
    for (int i = 0; i < ALR_LAYERS; ++i) {
      SCOPED_TRACE(names[i]);
      sound_play_params p;
      // A layer counts as started when it has a handle and that handle still names an instance.
      // `p` is filled in just that case, so the layers not expected are skipped before anything
      // reads it.
      ASSERT_EQ(a.voices[i] != -1 && layer_params(a.voices[i], &p), c.started[i]);
      if (!c.started[i]) continue;
      const bool far = i >= ALR_FAR_ATTACK;
      EXPECT_EQ((p.flags & SOUND_PLAY_FAR_VARIANT) != 0, far);
      // Only a far layer in the mode with both groups carries attenuation kind 2, with the near
      // maximum as its value; near layers, and far layers playing alone, have kind 0.
      EXPECT_EQ(p.attenuation_kind, far && c.mode == ALR_MODE_BOTH ? 2 : 0);
      if (p.attenuation_kind == 2) {
        EXPECT_FLOAT_EQ(p.attenuation_value, 60.0f);
      }
      EXPECT_TRUE(p.flags & SOUND_PLAY_POSITIONAL);
      EXPECT_FLOAT_EQ(p.position.x, c.distance);
      const int phase = i % 3;
      const uint16_t paused = SOUND_PLAY_START_PAUSED | SOUND_PLAY_NO_CULL;
      // Both flags must be set on a release layer and neither on the others: it is started
      // together with the rest, paused, and waits for audiolib_alr_release.
      EXPECT_EQ(p.flags & paused, phase == 2 ? paused : 0);
      EXPECT_EQ((p.flags & SOUND_PLAY_ALR_LAYER) != 0, phase != 2);
      if (phase != 1) continue;
      // The delay equals the repeat rate of 100 ms. With the attack skipped there is nothing to
      // follow and the loop starts without delay.
      EXPECT_EQ(p.delay_ms, c.skip_attack ? 0u : 100u) << "the loop follows the attack";
      // Four shots of 100 ms make a loop of 400 ms, so the offsets allowed are 0, 100, 200 and
      // 300.
      EXPECT_EQ(p.start_offset_ms % 100, 0u);
      EXPECT_LT(p.start_offset_ms, 400u) << "an offset of a whole shot";
    }
    EXPECT_EQ(audiolib_alr_release(h, 50), 0);
    run_ms(20);
    for (int i : {ALR_NEAR_RELEASE, ALR_FAR_RELEASE}) {
      // Stays true for a release layer that was not started, because it is not queried. At
      // distance 10 the far release leaves `paused` true, which equals !started; the near release
      // must have been resumed and read false.
      bool paused = true;
      if (c.started[i]) {
        EXPECT_EQ(audiolib_foley_is_paused(a.voices[i], &paused), 0);
      }
      EXPECT_EQ(paused, !c.started[i]) << "the release resumes";
    }
    // Lets the fades and release tails run out before the next case plays the same foleys.
    run_ms(300);
  }
  EXPECT_EQ(audiolib_alr_count_free(), ALR_INSTANCES);
}

// A sound with a position needs two free instances while no sound at the listener plays. In a pool
// of 100 the 99th such start finds two free and succeeds, the 100th finds one and is refused.
TEST_F(alr_sounds_test, the_pool_keeps_two_instances_for_sounds_at_the_listener) {
  const foley_id hum = add_foley("hum", CUE_TONE, make_looping);
  const foley_id buzz = add_foley("buzz", CUE_LOW_TONE, make_looping);
  // "alarm" has no IS_3D and so is a sound at the listener; "motor" has it and is positional.
  load({{"alarm", {"", "hum", ""}}, {"motor", {"", "buzz", ""}, {"", "", ""}, "<IS_3D>true</IS_3D>"}});
  const vector3 near{2.0f, 0.0f, 0.0f};
  std::vector<int32_t> positional;
  for (int i = 0; i < ALR_INSTANCES - 1; ++i) positional.push_back(play(buzz, &near));
  EXPECT_EQ(audiolib_alr_count_free(), 1);
  int32_t handle = 5;
  EXPECT_EQ(audiolib_alr_play(buzz, &handle, false, &near, nullptr), AUDIOLIB_ALR_FULL)
      << "the last two are kept while no sound at the listener plays";
  EXPECT_EQ(handle, -1);
  // The sound at the listener may take the last instance, which fills the pool for both kinds.
  const int32_t alarm = play(hum);
  ASSERT_NE(alarm, -1);
  EXPECT_EQ(audiolib_alr_play(hum, &handle, false, nullptr, nullptr), AUDIOLIB_ALR_FULL) << "the 101st";
  ASSERT_EQ(audiolib_alr_release(positional[0], 0), 0);
  EXPECT_EQ(audiolib_alr_count_free(), 0) << "only the job frees it";
  run_ms(10);
  EXPECT_EQ(audiolib_alr_count_free(), 1);
  // One instance is free, as at the refusal above, but now the alarm is playing, so nothing is
  // held back and the positional sound gets it.
  const int32_t again = play(buzz, &near);
  // The low 16 bits of a handle name the record, and the bits above them change with each use. The
  // freed record is the only one available, so it must come back, while the old handle no longer
  // reaches it.
  EXPECT_EQ(again & 0xffff, positional[0] & 0xffff);
  EXPECT_NE(again, positional[0]) << "a new generation";
  EXPECT_EQ(audiolib_alr_set_position(positional[0], &near, nullptr), AUDIOLIB_BAD_ARGUMENT);

  // A layer stopped from outside is forgotten when the sound moves.
  alr_instance a;
  ASSERT_TRUE(audiolib_alr_instance_get(again, &a));
  ASSERT_EQ(audiolib_foley_stop(a.voices[ALR_NEAR_LOOP]), 0);
  // Gives the stopped voice time to end; the handle kept in the instance is cleared by the next
  // move, not by the stop.
  run_ms(200);
  EXPECT_EQ(audiolib_alr_set_position(again, &near, nullptr), 0);
  ASSERT_TRUE(audiolib_alr_instance_get(again, &a));
  EXPECT_EQ(a.voices[ALR_NEAR_LOOP], -1);

  // Stopping the game's sounds releases every one.
  ASSERT_EQ(audiolib_stop_all(true, false), 0);
  run_ms(10);
  EXPECT_EQ(audiolib_alr_count_free(), ALR_INSTANCES);
}

// The table is read three times over the same records, so each load also shows what the one before
// it left behind.
TEST_F(alr_sounds_test, the_table_reads_its_entries_and_stops_at_one_without_a_name) {
  const foley_id hum = add_foley("hum", CUE_TONE, make_looping);
  add_foley("blip", CUE_SHORT);
  files_.folder.put("tables/foley_alr.xtbl",
                    alr_table_text({{"alarm", {"", "hum", ""}}, {"", {"", "hum", ""}}, {"horn", {"blip", "", ""}}}));
  EXPECT_EQ(audiolib_alr_table_load(), ALR_TABLE_BAD_ENTRY);
  // Entries are counted from 0 in the message, so the nameless second entry is number 1.
  EXPECT_NE(std::string(thread_scratch_text()).find("Attack_Loop_Release 1 (line"), std::string::npos)
      << thread_scratch_text();
  EXPECT_EQ(audiolib_alr_record_count(), 1) << "the entries before it stay";

  files_.folder.put("tables/foley_alr.xtbl", alr_table_text({{"alarm", {"", "hum", ""}}, {"horn", {"blip", "", ""}}}));
  EXPECT_EQ(audiolib_alr_table_load(), ALR_TABLE_NO_MEMORY) << "the records were sized for three";
  EXPECT_EQ(audiolib_alr_record_count(), 1);

  // Names match regardless of case, so "ALARM" goes into the record of "alarm" and replaces it:
  // the attack read from the first entry is gone, and the loop and the rate of 250 come from the
  // third. Three entries thus leave two records.
  files_.folder.put("tables/foley_alr.xtbl",
                    alr_table_text({{"alarm", {"blip", "", ""}},
                                    {"horn", {"blip", "", ""}, {"", "", ""}, "<Num_Shots>3</Num_Shots>"},
                                    {"ALARM", {"", "hum", ""}, {"", "", ""}, "<Repeat_Rate>250</Repeat_Rate>"}}));
  ASSERT_EQ(audiolib_alr_table_load(), 0) << thread_scratch_text();
  ASSERT_EQ(audiolib_alr_record_count(), 2) << "a name met again reuses its record";
  const alr_record* alarm = audiolib_alr_record_at(0);
  EXPECT_EQ(alarm->layers[ALR_NEAR_ATTACK], -1) << "cleared before it is read again";
  EXPECT_EQ(alarm->layers[ALR_NEAR_LOOP], hum);
  EXPECT_EQ(alarm->repeat_rate_ms, 250);
  EXPECT_EQ(audiolib_alr_record_at(1)->shots, 3);

  struct id_case {
    const char* name;
    int code;
    foley_id id;
  };
  // An entry's id is its loop's foley, here "hum" for "alarm". The "horn" entry has an attack but
  // no loop, so it is answered like "siren", which is not in the table.
  const id_case ids[] = {{"alarm", 0, hum}, {"horn", AUDIOLIB_UNKNOWN_NAME, -1}, {"siren", AUDIOLIB_UNKNOWN_NAME, -1}};
  for (const id_case& c : ids) {
    // The 5 must be overwritten, with -1 where the name is refused.
    foley_id id = 5;
    EXPECT_EQ(audiolib_alr_get_id(c.name, &id), c.code) << c.name;
    EXPECT_EQ(id, c.id) << c.name;
  }
  foley_id id = -1;
  EXPECT_EQ(audiolib_alr_get_id(nullptr, &id), AUDIOLIB_BAD_ARGUMENT);
}

// The check works on a parsed table alone. No foley is registered here, and the good table still
// passes with layers called "x" or "u", so layer names are not resolved by it.
TEST_F(alr_sounds_test, the_table_check_refuses_what_the_reader_would) {
  struct check_case {
    const char* what;
    std::string text;
    bool ok;
    const char* names;  // in the refusal
  };
  // Kept in a variable because the row holds just a pointer to its characters while the text is
  // built.
  const std::string long_name(70, 'x');
  const check_case cases[] = {
      {"a good table", alr_table_text({{"a", {"x", "y", "z"}, {"u", "v", "w"}, "<IS_3D>yes</IS_3D>"}}), true, ""},
      {"an entry without a name", alr_table_text({{"a", {"", "y", ""}}, {"", {"", "y", ""}}}), false,
       "Attack_Loop_Release 1"},
      {"a shot count that does not parse",
       alr_table_text({{"a", {"", "y", ""}, {"", "", ""}, "<Num_Shots>x</Num_Shots>"}}), false, "Num_Shots"},
      {"a name past its size", alr_table_text({{long_name.c_str(), {"", "y", ""}}}), false, "cut"},
  };
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.what);
    xml_node* table = xtbl_open_text(c.text.c_str());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(audiolib_alr_table_check(table, "foley_alr.xtbl"), c.ok);
    if (!c.ok) {
      EXPECT_NE(std::string(thread_scratch_text()).find(c.names), std::string::npos) << thread_scratch_text();
    }
    xtbl_close(table);
  }
}
