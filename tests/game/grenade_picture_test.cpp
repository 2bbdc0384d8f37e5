// The grenade scene on screen: the game run in this process on the GL device of an X server in a
// small window at 30 frames a second, with the demo camera held west of the soldier looking east
// at it. Under GL the scene's frames differ from run to run, so the observer ends each run itself,
// and the last frame is the picture. The first run ends while the soldier's throw clip plays with
// its right hand up above its torso: the soldier is drawn there mid-throw. The second ends two
// frames after the grenade went off, seen from west of where it came down: the blast's fire shows
// bright at the point where the grenade was last seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/startup.h"
#include "app/system_event.h"
#include "app/tweak.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_pose.h"
#include "characters/human_anim.h"
#include "characters/human_movement.h"
#include "render/scene/game_camera.h"
#include "tests/game/grenade_scene.h"
#include "tests/game/picture_fork.h"
#include "tests/game/picture_probes.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"

namespace grenade_picture {
namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr uint32_t LOAD_FRAMES = 8;
constexpr int64_t FRAME_US = 33333;
// The throwing hand counts as up this far above the torso bone.
constexpr float HAND_RAISE = 0.3f;
// The held cameras: west of the soldier looking east at it, and west of where the grenade comes
// down looking east at that.
const demo_probes::camera_pose THROWER_POSE{{37.0f, 11.2f, -91.0f}, 90.0f, 5.0f, 60.0f};
const demo_probes::camera_pose BLAST_POSE{{30.0f, 12.0f, -72.0f}, 90.0f, 6.0f, 60.0f};
demo_probes::camera_pose g_pose = THROWER_POSE;

struct picture_result {
  int exit_code = -1;
  game_camera_record camera;
  uint32_t frame = 0;
  int throwing = 0;  // the throw clip plays on the soldier
  vector3 hand, head, torso;
  int32_t notes[grenade_scene::NOTE_DETONATION_FRAME + 1] = {};
  vector3 grenade_last;
};
picture_result g_result;

enum stop_at { STOP_AT_WIND_UP, STOP_AFTER_BLAST };
stop_at g_stop = STOP_AT_WIND_UP;
uint32_t g_blast_frame = 0;

bool bone_at(const npc* n, const char* name, vector3* out) {
  const anim_controller* c = human_anim_controller(n);
  const int bone = c ? anim_player_find_bone(c->player, name) : -1;
  matrix33 orientation;
  return bone >= 0 && anim_player_get_bone_world_transform(c->player, bone, matrix43{n->orientation, n->position}, {},
                                                           out, &orientation);
}

void observe(float dt) {
  grenade_scene::observe(dt);
  g_result.frame = grenade_scene::g_frame;
  for (int i = 0; i <= grenade_scene::NOTE_DETONATION_FRAME; ++i) g_result.notes[i] = g_demo.notes[i];
  g_result.grenade_last = grenade_scene::g_grenade_last;
  if (const npc* n = npc_from_handle(grenade_scene::g_soldier)) {
    g_result.throwing = human_group_plays(n, 987) ? 1 : 0;
    bone_at(n, "r-hand", &g_result.hand);
    bone_at(n, "head", &g_result.head);
    bone_at(n, "spine1", &g_result.torso);
  }
  g_result.camera = game_camera();
  if (g_stop == STOP_AT_WIND_UP && g_result.throwing && g_result.hand.y > g_result.torso.y + HAND_RAISE)
    quit_requested_flag = true;
  if (g_stop == STOP_AFTER_BLAST && g_demo.notes[grenade_scene::NOTE_DETONATED] && !g_blast_frame)
    g_blast_frame = g_result.frame;
  if (g_blast_frame && g_result.frame >= g_blast_frame + 2) quit_requested_flag = true;
}

bool camera_rows_step() { return picture_camera_rows_set(g_pose); }

input_script g_input;

bool prepare_run() {
  if (!grenade_scene::arm_running(&g_input)) return false;
  input_script_arm(g_input);
  return startup_hook_add(STARTUP_SECOND_INIT, "test camera rows", camera_rows_step);
}

class grenade_picture : public picture_test {
 protected:
  bool capture(const char* name, picture_result* result, rgba_image* frame) {
    picture_fork_run run = run_named(name, LOAD_FRAMES + grenade_scene::FRAMES, "picture observer", observe);
    run.slot = WORLD_PASS_DESTRUCTION_AFTER_STEP;
    run.environment = {{"ZVK_DEMO_CAMERA", "1"}};
    run.frame_us = FRAME_US;
    run.prepare = prepare_run;
    run.observer_ends = true;
    const bool captured = picture_fork_capture(run, &g_result, result, frame);
    std::printf("capture %s: frame %u\n", run.capture.c_str(), result->frame);
    EXPECT_EQ(result->exit_code, 0);
    return captured;
  }
};

demo_probes::rgb sample_at(const rgba_image& image, const demo_probes::recorded_view& view, const vector3& point,
                           bool* on_screen) {
  float x = 0.0f, y = 0.0f;
  *on_screen = view.project(point, &x, &y);
  return *on_screen ? demo_probes::sample(image, x, y) : demo_probes::rgb{};
}

TEST_F(grenade_picture, the_soldier_throws_with_its_hand_up_and_the_grenade_goes_off_where_it_came_down) {
  picture_result wind_up;
  rgba_image first;
  g_stop = STOP_AT_WIND_UP;
  g_pose = THROWER_POSE;
  ASSERT_TRUE(capture("grenade_wind_up", &wind_up, &first));
  ASSERT_EQ(wind_up.throwing, 1) << "the run ends while the throw clip plays";
  EXPECT_GT(wind_up.hand.y, wind_up.torso.y + HAND_RAISE) << "the throwing hand is up above the torso";
  {
    const demo_probes::recorded_view view(wind_up.camera, WIDTH, HEIGHT);
    ASSERT_NE(view.camera, nullptr);
    bool seen = false;
    const demo_probes::rgb torso = sample_at(first, view, wind_up.torso, &seen);
    std::printf("torso %.0f %.0f %.0f\n", torso.r, torso.g, torso.b);
    ASSERT_TRUE(seen);
    EXPECT_GT(torso.r, std::max(torso.g, torso.b) + 30.0f) << "the soldier is drawn mid-throw";
  }

  picture_result blast;
  rgba_image last;
  g_stop = STOP_AFTER_BLAST;
  g_pose = BLAST_POSE;
  ASSERT_TRUE(capture("grenade_blast", &blast, &last));
  ASSERT_EQ(blast.notes[grenade_scene::NOTE_DETONATED], 1) << "the grenade went off before the picture";
  const demo_probes::recorded_view view(blast.camera, WIDTH, HEIGHT);
  ASSERT_NE(view.camera, nullptr);
  bool seen = false;
  const demo_probes::rgb fire = sample_at(last, view, blast.grenade_last + vector3{0.0f, 0.5f, 0.0f}, &seen);
  std::printf("fire %.0f %.0f %.0f\n", fire.r, fire.g, fire.b);
  ASSERT_TRUE(seen);
  EXPECT_GT(fire.r, 180.0f) << "the blast's fire shows where the grenade came down";
}

}  // namespace
}  // namespace grenade_picture
