// The animation controller in the running demo game: the start-up builds the controllers' ring,
// and the demo humanoid's controller, driven through "stand", "walk", "run" and back with the demo
// set, hands its player the recorded entries and weights frame by frame.
#include <gtest/gtest.h>

#include <cmath>

#include "base/frame_timer.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_instance.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim_rig_registry.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_instance.h"
#include "tests/game/demo_game.h"
#include "vehicles/vehicle_classes.h"

namespace {

constexpr int DRIVE_NOTE_SEEN = 0, DRIVE_NOTE_RING = 1, DRIVE_NOTE_FRAME_US = 2, DRIVE_NOTE_TABLE = 3;
constexpr int DRIVE_SAMPLE_EVERY = 4;
constexpr int DRIVE_SAMPLES = 9;
constexpr int DRIVE_CLIPS = 3;  // idle, walk, run
constexpr int DRIVE_NOTE_INSTANCES = DRIVE_NOTE_TABLE + DRIVE_SAMPLES * DRIVE_CLIPS;
const char* const DRIVE_CLIP_NAMES[DRIVE_CLIPS] = {"idle.anim", "walk.anim", "run.anim"};

struct drive_step {
  int frame;
  const char* state;
  float blend;
};
const drive_step DRIVE[] = {{0, "stand", 0.0f}, {4, "walk", 0.02f}, {14, "run", 0.02f}, {24, "stand", 0.04f}};

// The player's weights x 1000 of idle, walk and run at frames 3, 7, ... 35 (-1: no entry): each
// cross-fade eases its linear weights (1/3 and 2/3 hand on 0.222 and 0.778); an old base leaves
// the player once its weight reached 0.
const int32_t RECORDED[DRIVE_SAMPLES][DRIVE_CLIPS] = {
    {1000, -1, -1}, {222, 778, -1}, {-1, 1000, -1}, {-1, 778, 222}, {-1, -1, 1000},
    {-1, -1, 1000}, {222, -1, 778}, {778, -1, 222}, {1000, -1, -1},
};

anim_controller* g_controller = nullptr;
int g_player = -1;
int g_frame = 0;

// The player's weight of a clip x 1000, rounded; -1 without an entry.
int32_t weight_note(const char* clip) {
  const anim_player_record* r = anim_player_resolve(g_player);
  int index = anim_find(clip);
  for (int i = 0; r && i < r->play_count; ++i)
    if (r->plays[i].anim == index) return static_cast<int32_t>(std::lround(r->plays[i].target_weight * 1000.0f));
  return -1;
}

void drive_humanoid(float) {
  if (!g_demo.notes[DRIVE_NOTE_SEEN]) {
    g_demo.notes[DRIVE_NOTE_SEEN] = 1;
    // The characters in play (the demo zone's guard) hold one controller and instance each; the
    // demo walker holds a controller for its rig.
    g_demo.notes[DRIVE_NOTE_RING] =
        anim_controllers_free_count() + human_instances_used() + vehicle_class_objects_used("walker");
    g_demo.notes[DRIVE_NOTE_INSTANCES] = anim_instances_free_count() + human_instances_used();
    g_demo.notes[DRIVE_NOTE_FRAME_US] = static_cast<int32_t>(std::lround(frame_time_step() * 1e6f));
    g_controller = anim_controller_alloc("demo_human");
    g_player = anim_player_alloc(anim_rig_get("demo_human.rig"), 0);
    if (!g_controller || g_player < 0) return;
    g_controller->player = g_player;
  }
  if (!g_controller || g_player < 0) return;
  for (const drive_step& step : DRIVE)
    if (step.frame == g_frame)
      anim_controller_set_base_state(g_controller, step.blend, anim_state_from_name(step.state), -1, -1, -1);
  anim_controller_update(g_controller);
  anim_player_update(g_player, frame_time_step());
  anim_controller_remove_finished(g_controller);
  if (g_frame % DRIVE_SAMPLE_EVERY == DRIVE_SAMPLE_EVERY - 1 && g_frame / DRIVE_SAMPLE_EVERY < DRIVE_SAMPLES)
    for (int k = 0; k < DRIVE_CLIPS; ++k)
      g_demo.notes[DRIVE_NOTE_TABLE + (g_frame / DRIVE_SAMPLE_EVERY) * DRIVE_CLIPS + k] =
          weight_note(DRIVE_CLIP_NAMES[k]);
  ++g_frame;
}

using anim_controller_wiring_test = demo_game;

TEST_F(anim_controller_wiring_test, the_demo_humanoid_hands_its_player_the_recorded_weights) {
  const demo_result r = run(nullptr, DRIVE_SAMPLES * DRIVE_SAMPLE_EVERY + 8, drive_humanoid);
  ASSERT_EQ(r.notes[DRIVE_NOTE_SEEN], 1);
  EXPECT_EQ(r.notes[DRIVE_NOTE_RING], ANIM_CONTROLLERS_MAX);
  EXPECT_EQ(r.notes[DRIVE_NOTE_INSTANCES], ANIM_INSTANCES_MAX) << "the instance pool is built at start-up";
  EXPECT_EQ(r.notes[DRIVE_NOTE_FRAME_US], 3333);
  for (int sample = 0; sample < DRIVE_SAMPLES; ++sample)
    for (int k = 0; k < DRIVE_CLIPS; ++k)
      EXPECT_EQ(r.notes[DRIVE_NOTE_TABLE + sample * DRIVE_CLIPS + k], RECORDED[sample][k])
          << "frame " << sample * DRIVE_SAMPLE_EVERY + DRIVE_SAMPLE_EVERY - 1 << ", " << DRIVE_CLIP_NAMES[k];
}

}  // namespace
