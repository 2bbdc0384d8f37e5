// The jetpack's flame on screen: the demo's player buys the jetpack, jumps, jumps again in the air
// and holds the key; a few frames into the thrust, seen from the camera behind him, the pixels
// round the flame at the pack's rack tag are brighter and more orange than the same frame of a run
// with the cheat's jetpack, which lifts him the same way with no pack on his back and no flame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "app/gameflow.h"
#include "app/upgrades.h"
#include "base/keyboard.h"
#include "characters/player.h"
#include "characters/player_life.h"
#include "characters/player_progress.h"
#include "effects/object_effect.h"
#include "render/scene/game_camera.h"
#include "tests/game/picture_fork.h"
#include "tools/png_image.h"

namespace {

constexpr int KEY_SPACE = 0x39;
constexpr uint32_t SETUP_FRAME = 60, JUMP_FRAME = 70, JUMP_UP_FRAME = 72, AGAIN_FRAME = 76;
constexpr uint32_t FRAMES = 92;  // some 15 frames into the thrust

struct flame_run {
  int exit_code = -1;
  int thrusting = 0;
  int flame = 0;  // a flame was on the pack at the captured frame
  vector3 flame_at;
  game_camera_record camera;
};
flame_run g_record;
bool g_bought = false;  // the run buys the jetpack (else the cheat lifts him), set before the fork
uint32_t g_frame = 0;

void observe(float) {
  ++g_frame;
  player* p = local_player_get();
  if (!p) return;
  if (g_frame == SETUP_FRAME) {
    if (g_bought) {
      p->meta.upgrades[UPGRADE_JETPACK].available = 0xffff;
      upgrade_purchase(&p->meta, UPGRADE_JETPACK, false, true);
    } else {
      cheat_set(CHEAT_SUPER_JETPACK, true);
    }
  }
  if (g_frame == JUMP_FRAME || g_frame == AGAIN_FRAME) keyboard_post(KEY_SPACE, true, 0);
  if (g_frame == JUMP_UP_FRAME) keyboard_post(KEY_SPACE, false, 0);
  g_record.thrusting = (p->jetpack_flags & JETPACK_THRUSTING) != 0;
  const object_effect* e = object_effect_from_handle(p->jetpack_effect);
  g_record.flame = e != nullptr;
  if (e) g_record.flame_at = e->position;
  g_record.camera = game_camera();
}

class jetpack_picture : public picture_test {
 protected:
  bool capture(bool bought, flame_run* out, rgba_image* frame) {
    g_bought = bought;
    picture_fork_run run = run_named(bought ? "jetpack_bought" : "jetpack_cheat", FRAMES, "jetpack", observe);
    return picture_fork_capture(run, &g_record, out, frame);
  }
};

// The mean of the square round the flame's place: its luminance and how much red tops blue.
struct square_mean {
  float luminance = 0.0f, orange = 0.0f;
  int pixels = 0;
};
square_mean mean_round(const rgba_image& image, const game_camera_record& camera, const vector3& at) {
  square_mean m;
  m.pixels = picture_square_visit(image, camera, at, 3, [&](const uint8_t* px) {
    m.luminance += 0.299f * px[0] + 0.587f * px[1] + 0.114f * px[2];
    m.orange += float(px[0]) - float(px[2]);
  });
  if (m.pixels > 0) m.luminance /= float(m.pixels), m.orange /= float(m.pixels);
  return m;
}

TEST_F(jetpack_picture, the_flame_under_a_thrusting_jetpack_shows_behind_him) {
  flame_run bought, cheat;
  rgba_image with, without;
  ASSERT_TRUE(capture(true, &bought, &with)) << "the run with the bought jetpack or its capture";
  ASSERT_TRUE(capture(false, &cheat, &without)) << "the run with the cheat or its capture";
  ASSERT_EQ(bought.thrusting, 1);
  ASSERT_EQ(cheat.thrusting, 1);
  ASSERT_EQ(bought.flame, 1) << "the bought pack's flame burns";
  EXPECT_EQ(cheat.flame, 0) << "no pack, no flame";
  const square_mean lit = mean_round(with, bought.camera, bought.flame_at);
  const square_mean plain = mean_round(without, cheat.camera, bought.flame_at);
  std::printf("flame square: luminance %.1f, red over blue %.1f; without: %.1f, %.1f\n", lit.luminance, lit.orange,
              plain.luminance, plain.orange);
  ASSERT_GT(lit.pixels, 0) << "the flame is in the picture";
  EXPECT_GT(lit.luminance, plain.luminance + 15.0f) << "the flame brightens its place";
  EXPECT_GT(lit.orange, plain.orange + 20.0f) << "in the fire's orange";
}

}  // namespace
