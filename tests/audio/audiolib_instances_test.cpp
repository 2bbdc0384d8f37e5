// Instances of the audio library over the loopback's mix: handles, states, fades, start delays.

#include <functional>

#include "tests/audio/audiolib_fixture.h"

namespace {

// The public states an observed slot went through, repeats dropped.
struct state_trace {
  // The low twelve bits of a handle name its slot, so no play matches -1 and the trace stays empty
  // until a test names a slot.
  int slot = -1;
  std::vector<int> states;
};

// The library reports its inner state numbers, and voice_public_state maps the new one to the
// number the tests compare. Inner steps that share a public number collapse into one entry, but
// just adjacent repeats are dropped, so 4, 5, 4 stays three entries. The context is a state_trace
// on the test's stack, gone by the time TearDown runs, so harness_stop has to clear the observer
// before it shuts the library down.
void trace_state(int slot, foley_instance_handle, int, int to, void* context) {
  state_trace* trace = static_cast<state_trace*>(context);
  if (slot != trace->slot) return;
  const int state = voice_public_state(to);
  if (trace->states.empty() || trace->states.back() != state) trace->states.push_back(state);
}

}  // namespace

// A handle holds its slot in bits 0 to 11, its sub-position from bit 12, and higher up a part that
// tells one play of a slot from the next.
TEST_F(audiolib_test, stale_handles_answer_invalid) {
  // A stopped instance whose slot went to a new play, and a sub-position whose emitter was removed.
  const foley_id tone = add_foley("tone");
  const foley_instance_handle first = audiolib_foley_play(tone);
  ASSERT_NE(first, -1);
  run_ms(50);
  ASSERT_EQ(audiolib_foley_stop(first), 0);
  // The stop has to run out here. Until it has, the slot is still taken and the second play would
  // land in another one.
  run_ms(200);
  const foley_instance_handle second = audiolib_foley_play(tone);
  ASSERT_NE(second, -1);
  EXPECT_EQ(second & 0xfff, first & 0xfff) << "the freed slot is taken again";
  int state = -1;
  // Both handles name the same slot and differ in the higher bits. An ended instance still
  // answers, with state 0, as long as no new play has taken its slot; later tests read it that
  // way.
  EXPECT_EQ(audiolib_foley_get_state(first, &state), AUDIOLIB_BAD_HANDLE);
  EXPECT_EQ(audiolib_foley_get_state(second, &state), 0);

  sound_play_params p = audiolib_test_params(SOUND_PLAY_POSITIONAL | SOUND_PLAY_POSITIONS);
  p.position_count = 3;
  p.positions[0] = {5.0f, 0.0f, 0.0f};
  p.positions[1] = {-5.0f, 0.0f, 0.0f};
  p.positions[2] = {0.0f, 0.0f, 5.0f};
  const foley_instance_handle multi = audiolib_foley_play(tone, &p);
  ASSERT_NE(multi, -1);
  // The shift binds tighter than the bitwise or, so this adds 0x2000: sub-position 2, the emitter
  // at (0, 0, 5).
  const foley_instance_handle third = multi | 2 << 12;
  run_ms(30);
  // Removal goes by nearness, not equality. Half a unit from positions[0] is accepted, while (50,
  // 0, 0) below lies over 50 units from both remaining emitters and is refused.
  const vector3 near_first{5.5f, 0.0f, 0.0f};
  EXPECT_EQ(audiolib_foley_remove_position(multi, &near_first), 0);
  EXPECT_EQ(audiolib_foley_get_state(multi, &state), AUDIOLIB_BAD_HANDLE) << "its emitter is gone";
  EXPECT_EQ(audiolib_foley_get_state(third, &state), 0) << "the others stay";
  const vector3 nowhere{50.0f, 0.0f, 0.0f};
  EXPECT_EQ(audiolib_foley_remove_position(third, &nowhere), AUDIOLIB_BAD_HANDLE);
  const foley_instance_handle single = audiolib_foley_play(tone);
  EXPECT_EQ(audiolib_foley_remove_position(single, &nowhere), AUDIOLIB_SINGLE_POSITION);
}

TEST_F(audiolib_test, public_states_of_a_play_and_a_pause) {
  const foley_id tone = add_foley("tone");
  state_trace trace;
  voice_set_state_observer(trace_state, &trace);
  // Named before the play, since any transition made inside the play call would otherwise be
  // missed. The first play of a fresh library takes slot 0, which the assertion on the handle
  // confirms.
  trace.slot = 0;
  const foley_instance_handle h = audiolib_foley_play(tone);
  ASSERT_EQ(h & 0xfff, 0);
  run_ms(50);
  EXPECT_TRUE(audiolib_foley_is_playing(h, false));
  ASSERT_EQ(audiolib_foley_pause(h, true), 0);
  run_ms(20);
  int state = -1;
  ASSERT_EQ(audiolib_foley_get_state(h, &state), 0);
  EXPECT_EQ(state, 5);
  bool paused = false;
  ASSERT_EQ(audiolib_foley_is_paused(h, &paused), 0);
  EXPECT_TRUE(paused);
  ASSERT_EQ(audiolib_foley_pause(h, false), 0);
  run_ms(20);
  ASSERT_EQ(audiolib_foley_stop(h), 0);
  run_ms(200);
  // 1 to 3 lead up to the sound, 4 is playing, 5 the pause, 4 again the resume, 6 the stop under
  // way and 0 the end.
  const std::vector<int> expected = {1, 2, 3, 4, 5, 4, 6, 0};
  EXPECT_EQ(trace.states, expected);
}

// The load-only play (a weapon's sounds made ready before its first shot) readies the cue in an
// instance of its own and lets it go unheard; a play of the same foley afterwards is heard.
TEST_F(audiolib_test, a_load_only_play_readies_its_cue_and_is_never_heard) {
  const foley_id tone = add_foley("tone");
  state_trace trace;
  voice_set_state_observer(trace_state, &trace);
  trace.slot = 0;
  const size_t start = frame_now();
  // This call returns a status and no handle, so the observer on slot 0 is how the test follows
  // the instance.
  ASSERT_EQ(audiolib_foley_play_once(tone), 0);
  run_ms(300);
  const std::vector<int> expected = {1, 2, 3, 6, 0};
  EXPECT_EQ(trace.states, expected) << "prepared, then let go without playing";
  // The threshold is a hundred times below the default of onset_ms, so even a faint sound would
  // count; -1 means no block rose above it.
  EXPECT_EQ(onset_ms(start, 1e-4), -1) << "heard";
  const size_t played = frame_now();
  ASSERT_NE(audiolib_foley_play(tone), -1);
  run_ms(100);
  EXPECT_GE(onset_ms(played), 0);
}

TEST_F(audiolib_test, stop_fades_last_their_time_in_the_mix) {
  struct fade_case {
    int32_t asked_ms;
    int expected_ms;
  };
  // -1 asks for the default of 500 ms, and 0 and 20 are both raised to 100 ms. 250 ms is long
  // enough to be kept as asked.
  const fade_case cases[] = {{-1, 500}, {20, 100}, {0, 100}, {250, 250}};
  const foley_id tone = add_foley("tone");
  for (const fade_case& c : cases) {
    SCOPED_TRACE(c.asked_ms);
    const foley_instance_handle h = audiolib_foley_play(tone);
    run_ms(100);
    ASSERT_EQ(audiolib_foley_stop_fade(h, c.asked_ms), 0);
    const size_t stop = frame_now();
    // The block measured last ends 20 ms after the fade's length, so the extra 100 ms make sure
    // that the mix already holds it.
    run_ms(c.expected_ms + 100);
    const double full = block_level(stop - AUDIO_BLOCK_FRAMES);
    ASSERT_GT(full, 0.1);
    // The fade starts with the next pass: 80 % into it the level is still heard, after it none.
    const size_t late = stop + AUDIO_BLOCK_FRAMES + static_cast<size_t>(c.expected_ms * 8 / 10) * 48;
    // For the 250 ms case this block starts 10 + 200 ms after the stop. Both bounds are needed:
    // the lower one catches a fade that ends early, the upper one a fade that has barely begun.
    EXPECT_GT(block_level(late), 0.01 * full);
    EXPECT_LT(block_level(late), 0.5 * full);
    const size_t after = stop + AUDIO_BLOCK_FRAMES + static_cast<size_t>(c.expected_ms) * 48;
    EXPECT_LT(block_level(after), 1e-4);
  }
}

TEST_F(audiolib_test, plays_start_after_their_delays) {
  struct onset_case {
    const char* what;
    float distance;
    uint32_t delay_ms;
    int expected_ms;
  };
  // Sound travels 343.5 units a second here, so half that distance takes 500 ms, and the start
  // delay of 200 ms adds to it: 700 ms.
  const onset_case cases[] = {
      {"at once", 0.0f, 0, 0},
      {"a start delay", 0.0f, 300, 300},
      {"the speed of sound", 343.5f, 0, 1000},
      {"both", 343.5f / 2.0f, 200, 700},
  };
  const foley_id tone = add_foley("tone");
  for (const onset_case& c : cases) {
    SCOPED_TRACE(c.what);
    sound_play_params p = audiolib_test_params(SOUND_PLAY_POSITIONAL);
    p.position = {0.0f, 0.0f, c.distance};
    // Both non-zero distances, 171.75 and 343.5, lie inside this minimum, so fall-off with
    // distance does not hide the onset from the threshold.
    p.min_distance = 400.0f;
    p.max_distance = 1000.0f;
    p.delay_ms = c.delay_ms;
    const size_t from = frame_now();
    const foley_instance_handle h = audiolib_foley_play(tone, &p);
    ASSERT_NE(h, -1);
    run_ms(c.expected_ms + 100);
    // onset_ms moves in steps of 1 ms but measures blocks of 10 ms. A block that starts shortly
    // before the tone already holds part of it, so the reading can come out a few ms early.
    const int onset = onset_ms(from);
    EXPECT_GE(onset, c.expected_ms - 10);
    EXPECT_LE(onset, c.expected_ms + 10);
    audiolib_foley_stop(h);
    // The old tone has to die away before the next case takes its start frame, or its tail would
    // be read as the new onset.
    run_ms(300);
  }
}

TEST_F(audiolib_test, fade_in_rises_from_silence) {
  const foley_id tone = add_foley("tone");
  sound_play_params p = audiolib_test_params(SOUND_PLAY_FADE_IN);
  p.fade_in_ms = 100;
  const size_t from = frame_now();
  ASSERT_NE(audiolib_foley_play(tone, &p), -1);
  run_ms(300);
  // The blocks from the start: silent first, rising, full once the fade has run.
  double previous = -1.0;
  // Ten blocks of 10 ms cover just the 100 ms fade. The first comparison with the previous level
  // holds because no RMS lies below -1.
  for (int block = 0; block < 10; ++block) {
    const double level = block_level(from + static_cast<size_t>(block) * AUDIO_BLOCK_FRAMES);
    if (block == 0) {
      EXPECT_LT(level, 1e-3);
    }
    EXPECT_GE(level, previous);
    previous = level;
  }
  const double full = block_level(from + 20 * AUDIO_BLOCK_FRAMES);
  // Block 5 covers 50 to 60 ms, about the middle of the fade. Block 12 starts at 120 ms, past its
  // end, and must match the reference taken at 200 ms.
  EXPECT_GT(block_level(from + 5 * AUDIO_BLOCK_FRAMES), 0.2 * full);
  EXPECT_LT(block_level(from + 5 * AUDIO_BLOCK_FRAMES), 0.8 * full);
  EXPECT_NEAR(block_level(from + 12 * AUDIO_BLOCK_FRAMES) / full, 1.0, 0.03);
}

TEST_F(audiolib_test, volume_ramps_and_pending_values) {
  const foley_id tone = add_foley("tone");
  const foley_instance_handle h = audiolib_foley_play(tone);
  run_ms(50);
  ASSERT_EQ(audiolib_foley_set_volume(h, 0.5f, 200), 0);
  // The result is 0 although the 0.1 target is dropped, so a caller can't tell from it that the
  // value was ignored. The levels measured below show which ramp ran.
  EXPECT_EQ(audiolib_foley_set_volume(h, 0.1f, 10), 0) << "a running ramp is not replaced";
  const size_t from = frame_now();
  run_ms(300);
  const double before = block_level(from - AUDIO_BLOCK_FRAMES);
  // Block 25 starts at 250 ms, after the 200 ms ramp. Block 10 starts at 100 ms, halfway: 1.0 -
  // 0.5 * 100 / 200 = 0.75, with a wider tolerance because the level still moves within the block.
  EXPECT_NEAR(block_level(from + 25 * AUDIO_BLOCK_FRAMES) / before, 0.5, 0.02);
  EXPECT_NEAR(block_level(from + 10 * AUDIO_BLOCK_FRAMES) / before, 0.75, 0.06);
  float volume = 0.0f;
  ASSERT_EQ(audiolib_foley_get_volume(h, &volume), 0);
  EXPECT_FLOAT_EQ(volume, 0.5f);
}

TEST_F(audiolib_test, mix_values_reach_the_instances_cues) {
  // Undo puts back what outlives the instance, such as category volumes and switches, so that the
  // next case starts from the full level. The instance's own volume ends with it and needs no
  // undo.
  struct mix_case {
    const char* what;
    std::function<void(foley_instance_handle)> apply;
    std::function<void()> undo;
    double low, high;  // the level after, over the level before
  };
  // The fixture's SFX category belongs to user category 0 and Music to 1, so muting 1 must leave
  // the level alone.
  const mix_case cases[] = {
      {"the instance's volume", [](foley_instance_handle h) { audiolib_foley_set_volume_now(h, 0.25f); }, [] {}, 0.23,
       0.27},
      {"its user category", [](foley_instance_handle) { audiolib_category_set_volume(0, 0.5f); },
       [] { audiolib_category_set_volume(0, 1.0f); }, 0.47, 0.53},
      {"another user category", [](foley_instance_handle) { audiolib_category_set_volume(1, 0.0f); },
       [] { audiolib_category_set_volume(1, 1.0f); }, 0.97, 1.03},
      {"the low-pass of its category",
       [&](foley_instance_handle) {
         // The category stays in the filter list after this case. Setting the amount back to 0 is
         // what opens the sound again for the cases that follow.
         audiolib_filter_category_add(sfx_);
         audiolib_set_filter_amount(1.0f);
       },
       [] { audiolib_set_filter_amount(0.0f); }, 0.0, 0.5},
      {"the master switch", [](foley_instance_handle) { audiolib_set_enabled(false); },
       [] { audiolib_set_enabled(true); }, 0.0, 1e-3},
      {"the focus mute", [](foley_instance_handle) { audiolib_set_focus_mute(true); },
       [] { audiolib_set_focus_mute(false); }, 0.0, 1e-3},
  };
  // The 880 Hz tone, the highest of the fixture's waves, gives the low-pass something to cut: its
  // case demands at least half the level gone.
  const foley_id high = add_foley("high", CUE_HIGH_TONE);
  for (const mix_case& c : cases) {
    SCOPED_TRACE(c.what);
    const foley_instance_handle h = audiolib_foley_play(high);
    run_ms(100);
    const double before = block_level(frame_now() - AUDIO_BLOCK_FRAMES);
    // Keeps the ratio below from dividing by silence, which would make its bounds meaningless.
    ASSERT_GT(before, 0.05);
    c.apply(h);
    run_ms(100);
    const double ratio = block_level(frame_now() - AUDIO_BLOCK_FRAMES) / before;
    EXPECT_GE(ratio, c.low);
    EXPECT_LE(ratio, c.high);
    c.undo();
    audiolib_foley_stop(h);
    run_ms(200);
  }
}

TEST_F(audiolib_test, instance_values_and_their_refusals) {
  const foley_id fixed = add_foley("fixed");
  // Adding a foley rebuilds and reloads the whole image. The id from the first add is used after
  // this second one, so appending a foley must leave earlier ids valid.
  const foley_id bent = add_foley("bent", CUE_TONE, [](foley_desc_foley& r) { r.flags |= FOLEY_FILE_PITCH_CONTROL; });
  const foley_instance_handle flat = audiolib_foley_play(fixed);
  const foley_instance_handle h = audiolib_foley_play(bent);
  EXPECT_EQ(audiolib_foley_set_pitch(flat, 0.5f), AUDIOLIB_BAD_ARGUMENT) << "no pitch control";
  EXPECT_EQ(audiolib_foley_set_pitch(h, 3.0f), 0);
  const vector3 at{1.0f, 0.0f, 0.0f};
  EXPECT_EQ(audiolib_foley_set_position(h, &at), AUDIOLIB_NOT_POSITIONAL);
  // The instance isn't positional either, so this answer shows that the null check comes before
  // that one.
  EXPECT_EQ(audiolib_foley_set_position(h, nullptr), AUDIOLIB_BAD_ARGUMENT);
  EXPECT_EQ(audiolib_foley_is_2d(h), 1);
  EXPECT_EQ(audiolib_foley_set_aux(h, 0.7f), 0);
  int wave = -1, variation = -1;
  EXPECT_EQ(audiolib_foley_get_variation(h, &wave, &variation), 0);
  EXPECT_EQ(variation, 0);
  // 0 points at the slot of the first play but lacks its higher bits, and the last value is a live
  // handle with its higher part one too large. Matching the slot alone is not enough.
  for (foley_instance_handle bad : {0, -1, 200, h + (1 << 16)}) {
    int state = 0;
    EXPECT_EQ(audiolib_foley_get_state(bad, &state), AUDIOLIB_BAD_HANDLE) << bad;
    EXPECT_EQ(audiolib_foley_stop(bad), AUDIOLIB_BAD_HANDLE) << bad;
  }
  // A higher pitch control plays a higher tone: more zero crossings in a block.
  const size_t from = frame_now();
  run_ms(100);
  int crossings = 0;
  // Samples are interleaved in stereo, so f * 2 is the left channel. Each step reads one frame
  // ahead, which means the mix must reach past the block.
  for (size_t f = from + 5 * AUDIO_BLOCK_FRAMES; f < from + 6 * AUDIO_BLOCK_FRAMES; ++f)
    crossings += (mix_.samples[f * 2] < 0.0f) != (mix_.samples[(f + 1) * 2] < 0.0f);
  // Both instances sound in this block, so its count fits neither pitch. The exact check waits
  // until the first one has stopped.
  EXPECT_GT(crossings, 0);
  ASSERT_EQ(audiolib_foley_stop(flat), 0);
  run_ms(200);
  const size_t alone = frame_now();
  run_ms(30);
  int alone_crossings = 0;
  for (size_t f = alone; f < alone + AUDIO_BLOCK_FRAMES; ++f)
    alone_crossings += (mix_.samples[f * 2] < 0.0f) != (mix_.samples[(f + 1) * 2] < 0.0f);
  // 880 Hz makes 8.8 periods in 10 ms, with two crossings each: 17.6. The integer expression gives
  // 17, and the tolerance accepts 15 to 19.
  EXPECT_NEAR(alone_crossings, 2 * 2 * 440 / 100, 2) << "an octave up: 880 Hz";
}

TEST_F(audiolib_test, instances_wait_for_their_bank_and_go_with_it) {
  // A sound bank registered without its data waits in the new list until its data arrives.
  put_audio_file("late_sounds.xsb_pc", banks_.sounds);
  int loading = -1;
  ASSERT_EQ(audiolib_bank_register("late_sounds", "", &loading, BANK_TYPE_SOUND, -1, false, nullptr), 0);
  // The bank must be registered before this call, because foleys look up their banks by name when
  // the image is loaded.
  const foley_id waiting = add_foley("waiting", CUE_TONE, [&](foley_desc_foley& r) { r.sound_bank = "late_sounds"; });
  const foley_instance_handle h = audiolib_foley_play(waiting);
  ASSERT_NE(h, -1);
  run_ms(50);
  int state = 0;
  ASSERT_EQ(audiolib_foley_get_state(h, &state), 0);
  EXPECT_EQ(state, 2) << "waiting for its bank";
  EXPECT_FALSE(audiolib_foley_bank_is_loaded(waiting));
  // A waiting instance already counts as a use of the bank, even before the bank has data.
  EXPECT_FALSE(voice_bank_is_idle(loading));
  uint8_t* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(audiolib_bank_read_file("late_sounds", BANK_TYPE_SOUND, nullptr, &data, &size), 0) << thread_scratch_text();
  // The data goes to the id registered earlier, and the waiting instance moves from state 2 to 4
  // without being played again.
  ASSERT_EQ(audiolib_bank_set_data(loading, data, size), 0) << thread_scratch_text();
  run_ms(30);
  ASSERT_EQ(audiolib_foley_get_state(h, &state), 0);
  EXPECT_EQ(state, 4);
  EXPECT_TRUE(audiolib_foley_bank_is_loaded(waiting));
  // Dropping the bank also ends the instances that play from it. That takes some passes, so the
  // bank is asked whether it is idle after the run.
  voice_bank_drop(loading);
  run_ms(200);
  EXPECT_TRUE(voice_bank_is_idle(loading));
  EXPECT_TRUE(voice_bank_is_idle(-1)) << "a bad bank id";
  ASSERT_EQ(audiolib_foley_get_state(h, &state), 0);
  EXPECT_EQ(state, 0);
}

TEST_F(audiolib_test, pause_and_resume_by_the_instances_state) {
  const foley_id tone = add_foley("tone");
  // A play that starts paused waits prepared until it is resumed.
  const foley_instance_handle held = audiolib_foley_play(tone, [] {
    // Static because the pointer is used after the lambda has returned; a plain local would be
    // gone by then.
    static sound_play_params p = audiolib_test_params(SOUND_PLAY_START_PAUSED);
    return &p;
  }());
  run_ms(50);
  int state = 0;
  ASSERT_EQ(audiolib_foley_get_state(held, &state), 0);
  EXPECT_EQ(state, 3);
  ASSERT_EQ(audiolib_foley_pause(held, false), 0);
  run_ms(30);
  ASSERT_EQ(audiolib_foley_get_state(held, &state), 0);
  EXPECT_EQ(state, 4);
  // A pause asked before the cue is prepared holds it prepared as well.
  const foley_instance_handle early = audiolib_foley_play(tone);
  // No pass has run since the play, so the cue can't be ready yet. The instance settles in 3, not
  // 5, because it has never sounded.
  ASSERT_EQ(audiolib_foley_pause(early, true), 0);
  run_ms(50);
  ASSERT_EQ(audiolib_foley_get_state(early, &state), 0);
  EXPECT_EQ(state, 3);
  // Nothing once an instance is marked for stopping.
  ASSERT_EQ(audiolib_foley_stop(held), 0);
  // The pause returns 0 but has no effect: the stop runs on and the instance ends in state 0.
  ASSERT_EQ(audiolib_foley_pause(held, true), 0);
  run_ms(200);
  ASSERT_EQ(audiolib_foley_get_state(held, &state), 0);
  EXPECT_EQ(state, 0);
}
