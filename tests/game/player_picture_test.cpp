// The local player on screen: the game run in this process on the GL device of an X server in a
// small window, at 30 frames a second, replaying "demo_walk.txt". At the captured frame an observer
// records the game camera and the world places of the player's torso and thigh bones; the probes
// are projected through that camera. The torso and thigh show the demo mesh's red and purple, the
// ground beside the player shows ground, and a walking frame shows the player's torso elsewhere. A
// the demo zone's guard ahead and to the left of the start shows the same colours where its own bones
// are in the standing frame. The recorded hands of both hang below their shoulders, and once the
// guard holds its rifle the rifle is drawn where it is held, in a colour of its own.
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_pose.h"
#include "characters/human_anim.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "render/scene/game_camera.h"
#include "tests/game/demo_guard.h"
#include "tests/game/picture_fork.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"
#include "world/object_attach.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr uint32_t LOAD_FRAMES = 8;
constexpr uint32_t STANDING_FRAME = 25, WALKING_FRAME = 60;  // frames of "demo_walk.txt"
// A frame soon after the walk starts: the guard, still on the screen, holds its rifle by then.
constexpr uint32_t ARMED_FRAME = 45;
constexpr int64_t FRAME_US = 33333;

enum bone_probe : int {
  PROBE_TORSO,
  PROBE_THIGH,
  PROBE_LEFT_HAND,
  PROBE_RIGHT_HAND,
  PROBE_LEFT_SHOULDER,
  PROBE_RIGHT_SHOULDER,
  PROBE_COUNT
};
constexpr const char* PROBE_BONES[PROBE_COUNT] = {"spine1", "l-thigh", "l-hand", "r-hand", "l-upperarm", "r-upperarm"};
// The offsets in each bone's frame: the thigh probe lies half way down the thigh, where its box is
// widest; a hand probe in the middle of the hand's box.
const vector3 PROBE_OFFSETS[PROBE_COUNT] = {{}, {0.0f, -0.22f, 0.0f}, {-0.08f, 0.0f, 0.0f}, {0.08f, 0.0f, 0.0f}, {},
                                            {}};

// What the run recorded at its last frame (plain data: it crosses the pipe from the forked run).
struct picture_result {
  int exit_code = -1;
  bool seen = false;
  game_camera_record camera;
  vector3 player;
  vector3 bones[PROBE_COUNT];
  bool guard_seen = false;
  vector3 guard;
  vector3 guard_bones[PROBE_COUNT];
  bool guard_armed = false;
  vector3 guard_weapon;  // the middle of its held weapon's box
};
picture_result g_result;

// The bone probes of a human in the world; false when it has no posed rig.
bool bone_probes(const human* h, vector3* out) {
  const anim_controller* c = h ? human_anim_controller(h) : nullptr;
  if (!c) return false;
  const matrix43 object{h->orientation, h->position};
  for (int i = 0; i < PROBE_COUNT; ++i) {
    const int bone = anim_player_find_bone(c->player, PROBE_BONES[i]);
    matrix33 orientation;
    if (bone < 0 ||
        !anim_player_get_bone_world_transform(c->player, bone, object, PROBE_OFFSETS[i], &out[i], &orientation))
      return false;
  }
  return true;
}

void observe_guard() {
  npc* guard = demo_guard();
  g_result.guard_seen = guard && bone_probes(guard, g_result.guard_bones);
  if (guard) g_result.guard = guard->position;
  // What the guard holds: the first object hung from its main-hand tag.
  object* weapon = nullptr;
  for (object* c = guard ? guard->first_child : nullptr; c && !weapon; c = object_next_child(guard, c))
    if (c->attach && c->attach->parent_tag == guard->main_hand_tag) weapon = c;
  if (weapon) {
    vector3 low, high;
    weapon->get_world_bbox(&low, &high);
    g_result.guard_weapon = (low + high) * 0.5f;
    g_result.guard_armed = true;
  }
}

// Each recorded hand hangs below its shoulder.
void expect_hands_low(const vector3* bones, const char* who) {
  EXPECT_LT(bones[PROBE_LEFT_HAND].y, bones[PROBE_LEFT_SHOULDER].y) << who << ": the left hand is raised";
  EXPECT_LT(bones[PROBE_RIGHT_HAND].y, bones[PROBE_RIGHT_SHOULDER].y) << who << ": the right hand is raised";
}

void observe(float) {
  observe_guard();
  const player* p = local_player_get();
  if (!p || !bone_probes(p, g_result.bones)) return;
  g_result.camera = game_camera();
  g_result.player = p->position;
  g_result.seen = true;
}

// The recorded game camera made current at the capture's size.
struct recorded_view : demo_probes::recorded_view {
  explicit recorded_view(const game_camera_record& record) : demo_probes::recorded_view(record, WIDTH, HEIGHT) {}
};

struct probe_colour {
  bool on_screen = false;
  float x = 0.0f, y = 0.0f;
  demo_probes::rgb colour;
};

probe_colour probe(const rgba_image& frame, const recorded_view& view, const vector3& point) {
  probe_colour out;
  out.on_screen = view.project(point, &out.x, &out.y);
  if (out.on_screen) out.colour = demo_probes::sample(frame, out.x, out.y);
  return out;
}

// The standing frame's probes: torso, thigh and the ground beside the player. The follow camera
// looks level from behind the player's head, so its feet and the ground right under it lie below
// the picture's lower edge.
void check_standing(const rgba_image& still, const recorded_view& view, const picture_result& standing) {
  const probe_colour torso = probe(still, view, standing.bones[PROBE_TORSO]);
  const probe_colour thigh = probe(still, view, standing.bones[PROBE_THIGH]);
  // Beside the player: two metres to its right and three further on, on the ground.
  const matrix33& o = standing.camera.orientation;
  const vector3 beside =
      standing.player + vector3{o.right.x, 0.0f, o.right.z} * 2.0f + vector3{o.forward.x, 0.0f, o.forward.z} * 3.0f;
  const probe_colour ground = probe(still, view, beside);
  for (const probe_colour* p : {&torso, &thigh, &ground}) ASSERT_TRUE(p->on_screen);
  std::printf("probe torso %.0f %.0f %.0f, thigh %.0f %.0f %.0f, ground %.0f %.0f %.0f\n", torso.colour.r,
              torso.colour.g, torso.colour.b, thigh.colour.r, thigh.colour.g, thigh.colour.b, ground.colour.r,
              ground.colour.g, ground.colour.b);
  // The torso's red and the thighs' purple (tints 0.8 0.12 0.1 and 0.35 0.15 0.6), lit or shaded.
  EXPECT_GT(torso.colour.r, torso.colour.g + 30.0f) << "the torso probe shows no red torso";
  EXPECT_GT(torso.colour.r, torso.colour.b + 30.0f) << "the torso probe shows no red torso";
  EXPECT_GT(thigh.colour.b, thigh.colour.g + 15.0f) << "the thigh probe shows no purple thigh";
  EXPECT_GT(thigh.colour.r, thigh.colour.g) << "the thigh probe shows no purple thigh";
  EXPECT_GE(ground.colour.g, ground.colour.b) << "the ground beside the player is green-brown";
  EXPECT_GT(ground.colour.distance(torso.colour), 60.0f) << "the ground beside the player is not the player";
}

// The zone's guard in the standing frame: its torso and thigh where its bones are, and the ground a
// metre and a half to its other side.
void check_guard(const rgba_image& still, const recorded_view& view, const picture_result& standing) {
  ASSERT_TRUE(standing.guard_seen) << "the zone's guard has a posed rig";
  // The guard holds its rifle across its middle, in front of the torso bone: the probe reads the
  // chest a quarter metre above it.
  const probe_colour torso = probe(still, view, standing.guard_bones[PROBE_TORSO] + vector3{0.0f, 0.25f, 0.0f});
  const probe_colour thigh = probe(still, view, standing.guard_bones[PROBE_THIGH]);
  const probe_colour ground = probe(still, view, standing.guard + vector3{-1.5f, 0.0f, 0.0f});
  for (const probe_colour* p : {&torso, &thigh, &ground}) ASSERT_TRUE(p->on_screen);
  std::printf("guard torso %.0f %.0f %.0f at %.0f %.0f, thigh %.0f %.0f %.0f, ground %.0f %.0f %.0f\n", torso.colour.r,
              torso.colour.g, torso.colour.b, torso.x, torso.y, thigh.colour.r, thigh.colour.g, thigh.colour.b,
              ground.colour.r, ground.colour.g, ground.colour.b);
  EXPECT_GT(torso.colour.r, torso.colour.g + 30.0f) << "the guard's torso probe shows no red torso";
  EXPECT_GT(torso.colour.r, torso.colour.b + 30.0f) << "the guard's torso probe shows no red torso";
  EXPECT_GT(thigh.colour.b, thigh.colour.g + 15.0f) << "the guard's thigh probe shows no purple thigh";
  EXPECT_GT(ground.colour.distance(torso.colour), 60.0f) << "the ground beside the guard is not the guard";
  expect_hands_low(standing.guard_bones, "the guard");
}

// The guard's rifle, once it holds one, is drawn where it is held: neither the ground beside the
// guard, nor black (texture coordinates read as the wrong kind of number sample NaN), nor the
// missing texture's magenta. (The middle of the rifle's box lies in its body.)
void check_guard_weapon(const rgba_image& frame, const recorded_view& view, const picture_result& run) {
  ASSERT_TRUE(run.guard_armed) << "the guard holds a weapon";
  const probe_colour weapon = probe(frame, view, run.guard_weapon);
  // The ground a metre and a half to the guard's right on the screen.
  const vector3& right = run.camera.orientation.right;
  const probe_colour ground = probe(frame, view, run.guard + vector3{right.x, 0.0f, right.z} * 1.5f);
  ASSERT_TRUE(weapon.on_screen && ground.on_screen);
  std::printf("guard weapon %.0f %.0f %.0f at %.0f %.0f\n", weapon.colour.r, weapon.colour.g, weapon.colour.b, weapon.x,
              weapon.y);
  EXPECT_GT(weapon.colour.distance(ground.colour), 60.0f) << "the weapon probe shows the ground: no weapon drawn";
  const bool magenta = weapon.colour.r > weapon.colour.g + 60.0f && weapon.colour.b > weapon.colour.g + 60.0f;
  EXPECT_FALSE(magenta) << "the weapon shows the missing texture's colour";
  const float brightest = std::max({weapon.colour.r, weapon.colour.g, weapon.colour.b});
  EXPECT_GT(brightest, 40.0f) << "the weapon is drawn black";
}

class player_picture : public picture_test {
 protected:
  // A run of `frames` frames of "demo_walk.txt" after loading: its record and its capture.
  bool capture(uint32_t frames, picture_result* result, rgba_image* frame) {
    picture_fork_run run =
        run_named("player_" + std::to_string(frames), LOAD_FRAMES + frames, "picture observer", observe);
    run.arguments = {"-input", "demo_walk.txt"};
    run.frame_us = FRAME_US;
    return picture_fork_capture(run, &g_result, result, frame) && result->seen;
  }
};

TEST_F(player_picture, the_player_is_drawn_where_its_bones_are_and_walks_elsewhere) {
  picture_result standing, walking;
  rgba_image still, moving;
  ASSERT_TRUE(capture(STANDING_FRAME, &standing, &still)) << "the standing run or its capture";
  ASSERT_TRUE(capture(WALKING_FRAME, &walking, &moving)) << "the walking run or its capture";
  {
    const recorded_view view(standing.camera);
    ASSERT_NE(view.camera, nullptr);
    check_standing(still, view, standing);
    check_guard(still, view, standing);
  }
  expect_hands_low(standing.bones, "the standing player");
  expect_hands_low(walking.bones, "the walking player");
  expect_hands_low(walking.guard_bones, "the guard while the player walks");
  // Walking: elsewhere, its torso drawn where its bone is under the walking frame's own camera.
  EXPECT_GT(vector3_length(walking.player - standing.player), 1.0f);
  const recorded_view walking_view(walking.camera);
  ASSERT_NE(walking_view.camera, nullptr);
  const probe_colour walking_torso = probe(moving, walking_view, walking.bones[PROBE_TORSO]);
  ASSERT_TRUE(walking_torso.on_screen);
  EXPECT_GT(walking_torso.colour.r, walking_torso.colour.g + 30.0f) << "the walking torso probe shows no red torso";
}

TEST_F(player_picture, the_guards_rifle_is_drawn_in_its_hands) {
  picture_result armed;
  rgba_image frame;
  ASSERT_TRUE(capture(ARMED_FRAME, &armed, &frame)) << "the run or its capture";
  const recorded_view view(armed.camera);
  ASSERT_NE(view.camera, nullptr);
  expect_hands_low(armed.guard_bones, "the armed guard");
  check_guard_weapon(frame, view, armed);
}

}  // namespace
