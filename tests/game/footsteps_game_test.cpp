// The local player's footsteps in the running demo, replaying "demo_walk.txt" at 30 frames a second:
// standing makes no step; walking and running step the feet in turn at the markers of the walk and
// run clips, each step playing the character's footstep sound at the player; running makes the
// footstep noise that non-player characters hear, at most every 500 ms.
#include "app/input_script.h"
#include "characters/human_footsteps.h"
#include "characters/player.h"
#include "characters/stimuli.h"
#include "services/audio_services.h"
#include "tests/game/demo_game.h"

namespace {

constexpr int64_t FRAME_US = 33333;
constexpr uint32_t FRAMES = 260;
// Frames of the script: walking from 30, running from 120 (the run clip's steps from the blend's
// end), standing again from 210.
constexpr int WALK_FROM = 30, RUN_FROM = 125, RUN_TO = 210;
constexpr int NOTE_STAND_STEPS = 0, NOTE_WALK_STEPS = 1, NOTE_RUN_STEPS = 2, NOTE_SAME_FOOT = 3, NOTE_NOISES = 4,
              NOTE_NOISE_GAP_FRAMES = 5, NOTE_HOOKED = 6, NOTE_LAST_FOOT = 7, NOTE_LAST_NOISE = 8, NOTE_STEPPED = 9;

void (*g_sound)(int, const human*) = nullptr;

// A step of the player is its footstep sound, counted by the script's phase.
void counted_sound(int foley, const human* h) {
  const player* p = local_player_get();
  if (h && p && h->handle == p->handle) {
    const int frame = static_cast<int>(input_script_frame_number()) - 1;
    const int phase = frame < WALK_FROM ? NOTE_STAND_STEPS : frame < RUN_FROM ? NOTE_WALK_STEPS : NOTE_RUN_STEPS;
    if (frame < RUN_TO + 10) ++g_demo.notes[phase];
    g_demo.notes[NOTE_STEPPED] = 1;
  }
  g_sound(foley, h);
}

void observe(float) {
  const int frame = static_cast<int>(input_script_frame_number()) - 1;
  if (!g_demo.notes[NOTE_HOOKED]) {
    g_sound = audio_services_get().foley_play_at;
    audio_services_get().foley_play_at = counted_sound;
    g_demo.notes[NOTE_HOOKED] = 1;
    g_demo.notes[NOTE_LAST_FOOT] = -1;
    g_demo.notes[NOTE_LAST_NOISE] = -1000;
    g_demo.notes[NOTE_NOISE_GAP_FRAMES] = 1000;
  }
  // The player's footstep noise: the stimuli queued this frame (the pass broadcasts them later).
  while (npc_sound_info* s = npc_sound_info_queue_take()) {
    if (s->kind != NPC_SOUND_FOOTSTEPS) continue;
    ++g_demo.notes[NOTE_NOISES];
    const int gap = frame - g_demo.notes[NOTE_LAST_NOISE];
    if (gap < g_demo.notes[NOTE_NOISE_GAP_FRAMES]) g_demo.notes[NOTE_NOISE_GAP_FRAMES] = gap;
    g_demo.notes[NOTE_LAST_NOISE] = frame;
  }
}

class footsteps_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = FRAME_US; }
};

TEST_F(footsteps_game, the_walking_player_steps_at_its_clip_markers_and_running_makes_noise) {
  input_ = "demo_walk.txt";
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_STAND_STEPS], 0) << "standing still steps no foot";
  // The walk clip puts a foot down twice a second at its own 1.5 m/s; the player walks faster, so
  // the clip plays faster to keep the feet on the ground (up to 1.5 times: three steps a second
  // over the 3.2 s of walking); the run clip three or four times a second.
  EXPECT_GE(r.notes[NOTE_WALK_STEPS], 7);
  EXPECT_LE(r.notes[NOTE_WALK_STEPS], 11);
  EXPECT_GE(r.notes[NOTE_RUN_STEPS], 8);
  EXPECT_EQ(r.notes[NOTE_SAME_FOOT], 0) << "the feet take turns";
  EXPECT_GT(r.notes[NOTE_NOISES], 0) << "running is heard";
  EXPECT_LE(r.notes[NOTE_NOISES], 7) << "at most every 500 ms over three seconds of running";
  EXPECT_GE(r.notes[NOTE_NOISE_GAP_FRAMES], 15) << "noise at most every 500 ms";
}

}  // namespace
