// Voice lines: priorities, stopping, chance, line ids, the per-frame follow and car-hit sounds.
#include "characters/human_voice.h"

#include <gtest/gtest.h>

#include <cstring>

#include "services/audio_services.h"
#include "tests/characters/damage_fixture.h"

namespace {

using damage_testing::advance_ms;
using damage_testing::damage_world_test;

// Lines by index: their entries (enabled, with the test's priority and chance), sounds that play
// until stopped.
voice_line_entry g_entries[VOICE_LINE_ID_COUNT];
// Numbers the sounds handed out. The line fake takes it modulo 64, so a sound is always a valid
// index into g_playing, and numbers come round again after 64 lines.
int g_next_sound = 0;
bool g_playing[64];
int g_hit_sounds = 0;
int g_crunches = 0;

// Serves as the audio service's lookup from name to line id. It searches the names in order and
// gives -1 for a name that is not there.
int line_of(const char* name) {
  for (int id = 0; id < VOICE_LINE_ID_COUNT; ++id)
    if (strcmp(voice_line_name(id), name) == 0) return id;
  return -1;
}

// Replaces the audio service with one that plays nothing: a line gets a number and counts as
// playing until foley_stop or the test itself clears its flag.
class voice_lines : public damage_world_test {
 protected:
  void SetUp() override {
    damage_world_test::SetUp();
    // Every line starts out the same, and a test changes only the fields it is about. These values
    // must let a line start at once, because the priority test sets nothing but the priority.
    for (voice_line_entry& e : g_entries) e = voice_line_entry{0, 0, 100, 5, true};
    g_next_sound = g_hit_sounds = g_crunches = 0;
    for (bool& b : g_playing) b = false;
    audio_services_get().voice_line_find = line_of;
    audio_services_get().line_entry = [](int line, const voice_persona*, voice_line_entry* out) {
      *out = g_entries[line];
      return true;
    };
    audio_services_get().persona_has_line = [](const voice_persona*, int) { return true; };
    audio_services_get().line_play = [](int, voice_persona*, const vector3*, int, int* sound, bool, bool, bool, object*,
                                        uint16_t*, int*) {
      *sound = g_next_sound % 64;
      g_playing[*sound] = true;
      ++g_next_sound;
      return true;
    };
    // This is how the voice code learns that a sound has ended, so clearing a flag in g_playing is
    // enough to end a line.
    audio_services_get().foley_get_state = [](int sound) -> int {
      return g_playing[sound] ? AUDIO_STATE_PLAYING : AUDIO_STATE_IDLE;
    };
    audio_services_get().foley_stop = [](int sound) { g_playing[sound] = false; };
    // The crunch gets id 2 and any other name id 1, which lets foley_play_3d count the two kinds
    // apart.
    audio_services_get().sound_id_find = [](const char* name) {
      return strcmp(name, "MOV_BODY_CAR_CRUNCH") == 0 ? 2 : 1;
    };
    audio_services_get().foley_play_3d = [](int id, const vector3&) {
      (id == 2 ? g_crunches : g_hit_sounds)++;
      return 0;
    };
  }
  human* speaker(vector3 offset = {}) {
    npc* n = make_npc(offset);
    // A voice line needs a persona that is not null. The address of an int is enough, as the fakes
    // never read through it.
    if (n) n->voice.persona = reinterpret_cast<voice_persona*>(&persona_);
    return n;
  }
  int persona_ = 0;
};

// A new line must have a higher priority than the one being said, so 5 after 4 starts while 4
// after 5 and 8 after 8 do not. Only 9 also interrupts its equal.
TEST_F(voice_lines, priority_9_interrupts_9_and_8_does_not_interrupt_8) {
  struct priority_case {
    int first, second, result;
  };
  const priority_case cases[] = {{8, 8, VOICE_HIGHER_PRIORITY_SPEAKING},
                                 {9, 9, VOICE_STARTED},
                                 {5, 4, VOICE_HIGHER_PRIORITY_SPEAKING},
                                 {4, 5, VOICE_STARTED}};
  float x = 0.0f;
  for (const priority_case& c : cases) {
    // Each case gets a new human, one unit further along x, so no line from the case before is
    // still being said.
    human* h = speaker({x += 1.0f, 0.0f, 0.0f});
    ASSERT_NE(h, nullptr);
    g_entries[10].priority = static_cast<uint8_t>(c.first);
    g_entries[11].priority = static_cast<uint8_t>(c.second);
    ASSERT_EQ(human_play_voice_line(10, h, nullptr, nullptr, -1, false, true), VOICE_STARTED);
    EXPECT_EQ(human_play_voice_line(11, h, nullptr, nullptr, -1, false, true), c.result) << c.first << c.second;
    // Forced lines interrupt whatever is said.
    EXPECT_EQ(human_play_voice_line(11, h, nullptr, nullptr, -1, true, true), VOICE_STARTED);
  }
}

// A line is stopped by a priority that outranks its own: 5 fails against 9 and 10 succeeds. The
// flag for talking until death overrides even 10 for as long as the human lives.
TEST_F(voice_lines, stop_with_priority_10_stops_every_line_but_a_living_talker_until_death) {
  human* h = speaker();
  ASSERT_NE(h, nullptr);
  g_entries[20].priority = 9;
  ASSERT_EQ(human_play_voice_line(20, h, nullptr, nullptr, -1, false, true), VOICE_STARTED);
  EXPECT_FALSE(human_stop_voice_line(5, h)) << "a lower priority";
  EXPECT_TRUE(human_stop_voice_line(10, h));
  EXPECT_EQ(h->voice_sound, -1);
  EXPECT_EQ(h->voice_line_id, -1);
  EXPECT_EQ(human_get_voice_line_progress(h), -1);

  // The flag is set on a copy, so the character's own entry stays as it was.
  character_info talker = *h->info;
  talker.flags3 |= CHARACTER3_TALKS_UNTIL_DEATH;
  h->info = &talker;
  ASSERT_EQ(human_play_voice_line(20, h, nullptr, nullptr, -1, false, true), VOICE_STARTED);
  EXPECT_FALSE(human_stop_voice_line(10, h)) << "alive";
  EXPECT_NE(h->voice_sound, -1);
  h->hit_points = 0.0f;
  EXPECT_TRUE(human_stop_voice_line(10, h)) << "dead";
}

// Counts how often each line is skipped, which is the return value 1. A chance of 50 must give a
// mix, while 250 must behave like 100.
TEST_F(voice_lines, a_chance_of_100_or_more_never_skips) {
  human* h = speaker();
  ASSERT_NE(h, nullptr);
  g_entries[30].chance = 100;
  g_entries[31].chance = 250;
  g_entries[32].chance = 50;
  int skipped[3] = {};
  for (int i = 0; i < 200; ++i) {
    for (int k = 0; k < 3; ++k) skipped[k] += human_play_voice_line(30 + k, h, nullptr, nullptr, -1, false, true) == 1;
  }
  EXPECT_EQ(skipped[0], 0);
  EXPECT_EQ(skipped[1], 0);
  EXPECT_GT(skipped[2], 0);
  EXPECT_LT(skipped[2], 200);
}

TEST_F(voice_lines, refusals_give_their_codes) {
  human* h = speaker();
  ASSERT_NE(h, nullptr);
  // 129 is the first id after the last line, 128, so it checks the edge of the range. The others
  // lie far beyond it and below zero.
  const int ids[] = {129, 1000, -1};
  for (int id : ids) EXPECT_EQ(human_play_voice_line(id, h, nullptr, nullptr, -1, false, true), VOICE_REFUSED) << id;
  g_entries[40].enabled = false;
  EXPECT_EQ(human_play_voice_line(40, h, nullptr, nullptr, -1, false, true), VOICE_REFUSED) << "disabled";
  audio_services_get().persona_has_line = [](const voice_persona*, int) { return false; };
  EXPECT_EQ(human_play_voice_line(41, h, nullptr, nullptr, -1, false, true), VOICE_NO_SUCH_LINE);
  // persona_has_line still answers no here, yet the code is VOICE_REFUSED and not
  // VOICE_NO_SUCH_LINE. The missing persona must therefore be noticed first.
  h->voice.persona = nullptr;
  EXPECT_EQ(human_play_voice_line(41, h, nullptr, nullptr, -1, false, true), VOICE_REFUSED) << "no persona";
  EXPECT_STREQ(voice_line_name(120), "voc_death");
  EXPECT_STREQ(voice_line_name(128), "voc_ambush");
  EXPECT_STREQ(voice_line_name(52), "amb_pat_civ_req_move_res_civ_def");
}

// A delayed line is accepted at once but only begins in a later human_update_voice, so the human
// has to be updated every frame. The same update notices when the sound has ended.
TEST_F(voice_lines, a_delayed_line_starts_after_its_delay_and_ends_with_its_sound) {
  human* h = speaker();
  ASSERT_NE(h, nullptr);
  g_entries[50].min_delay_ms = 300;
  g_entries[50].delay_range_ms = 300;
  ASSERT_EQ(human_play_voice_line(50, h, nullptr, nullptr, -1, false, false), VOICE_STARTED);
  EXPECT_EQ(human_get_voice_line_progress(h), -1);
  // No time has passed since the line was accepted, so this update must leave it waiting. The one
  // after 300 ms starts it.
  human_update_voice(h);
  EXPECT_FALSE(h->voice.speaking) << "still waiting";
  advance_ms(300);
  human_update_voice(h);
  EXPECT_TRUE(h->voice.speaking);
  // Ends the sound from outside, as when a recording runs out. The next update must then clear
  // voice_sound and note the time from which the human is idle.
  g_playing[h->voice_sound] = false;
  human_update_voice(h);
  EXPECT_EQ(h->voice_sound, -1);
  EXPECT_TRUE(timestamp_valid(h->voice.idle_time));
  // A callback that says no cancels the line when the delay ends.
  ASSERT_EQ(human_play_voice_line(
                50, h, [](human*, void*) { return false; }, nullptr, -1, false, false),
            0);
  advance_ms(300);
  // The callback is asked only now and not when the line was accepted. Its refusal leaves no sound
  // behind.
  human_update_voice(h);
  EXPECT_FALSE(h->voice.speaking);
  EXPECT_EQ(h->voice_sound, -1);
}

// Ordinary hits are held back by a timer on the human. A crunch ignores that timer but sets it
// again, to a shorter wait.
TEST_F(voice_lines, car_hit_sounds_are_400_ms_apart_and_a_crunch_always_plays) {
  human* h = speaker();
  ASSERT_NE(h, nullptr);
  human_play_vehicle_hit_sound({}, h, 0.5f, false);
  // 399 ms after the first hit is still too early, and one more millisecond makes the 400 that are
  // needed.
  advance_ms(399);
  human_play_vehicle_hit_sound({}, h, 0.5f, false);
  EXPECT_EQ(g_hit_sounds, 1);
  advance_ms(1);
  human_play_vehicle_hit_sound({}, h, 0.5f, false);
  EXPECT_EQ(g_hit_sounds, 2);
  human_play_vehicle_hit_sound({}, h, 1.0f, true);
  human_play_vehicle_hit_sound({}, h, 1.0f, true);
  EXPECT_EQ(g_crunches, 2);
  // The hit at 400 ms would have held the next one back until 800. The crunch at the same moment
  // is counted as if it came at 200, so the next hit is allowed at 600, after the 200 ms below.
  human_play_vehicle_hit_sound({}, h, 0.5f, false);
  EXPECT_EQ(g_hit_sounds, 2) << "a crunch counts 200 ms back";
  advance_ms(200);
  human_play_vehicle_hit_sound({}, h, 0.5f, false);
  EXPECT_EQ(g_hit_sounds, 3);
  // This flag silences the crunch as well, although the timer never does, so the count stays at 2.
  h->human_flags[3] |= HUMAN_F3_NO_VEHICLE_HIT_SOUNDS;
  human_play_vehicle_hit_sound({}, h, 1.0f, true);
  EXPECT_EQ(g_crunches, 2);
}

}  // namespace
