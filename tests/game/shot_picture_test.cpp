// The scripted shot on screen: the game run in this process on the GL device of an X server in a
// small window at 30 frames a second, replaying "demo_shot.txt" with "demo_shot_input.txt". A run
// to a settled frame after the first blast records, through an observer, the game camera, the
// muzzle at the first round, where the explosions were queued and the tower's box before the
// shot and, from the tower's census, the top of what still stands; shorter runs capture the frame
// before the shot, the frame after it and a frame just after the blast. The probes are projected
// through each run's recorded camera: the muzzle flash brightens the muzzle, the blast's fire
// brightens where it went off, and the tower above what still stands has changed once the blast's
// particles are gone. The observer also follows the top the blast cuts off through its body: 3 s
// after, the place where that top stood (its pieces' box when it broke off) no longer shows it,
// compared point by point with the frame before the shot. A longer run past the
// second rocket, which meets the open ground, and one just before that rocket leaves show the
// ground at the second blast darker under its scorch mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "characters/human_equipment.h"
#include "characters/player.h"
#include "destruction/destruction_census.h"
#include "destruction/destruction_console.h"
#include "destruction/explosion_requests.h"
#include "destruction/zvk_mover.h"
#include "render/scene/game_camera.h"
#include "tests/game/picture_fork.h"
#include "tests/game/tower_part.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"
#include "weapons/weapon.h"
#include "weapons/weapon_counts.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"
#include "world/world.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
// App frames to the settled frame: the first blast's particles are gone, the view not yet turned.
constexpr uint32_t SETTLED_FRAMES = 150;
constexpr int64_t FRAME_US = 33333;
constexpr int SHOTS = 2;
constexpr uint32_t BEFORE = 3, AFTER_SHOT = 1;  // frames from the first round
constexpr uint32_t AFTER_BLAST = 2;             // frames from the first detonation
constexpr uint32_t AFTER_CUT = 90;              // frames from the top breaking off: 3 s
// App frames to a settled frame after the second blast, and the frames from the second round to the
// frame before it.
constexpr uint32_t SECOND_SETTLED_FRAMES = 320;
constexpr uint32_t BEFORE_SECOND = 2;

// What a run recorded (plain data: it crosses the pipe from the forked run).
struct picture_run {
  int exit_code = -1;
  uint32_t frames = 0;  // observer passes run
  game_camera_record camera;
  uint32_t fire_frame = 0;         // the first round's
  uint32_t second_fire_frame = 0;  // the second round's
  vector3 muzzle;
  int detonations = 0;
  uint32_t detonation_frame[SHOTS] = {};
  vector3 detonation[SHOTS];
  float decal_radius = 0.0f;  // the launcher's blast decal's
  bool tower_seen = false;
  vector3 tower_min, tower_max;
  // The tower's census at the end of the run: the top of the pieces the placed tower still holds.
  bool standing_seen = false;
  float standing_top = 0.0f;
  // The top the blast cut off: the frame it broke off and its pieces' box, placed by its body, then.
  uint32_t part_frame = 0;
  vector3 part_min, part_max;
};
picture_run g_record;
int g_fired = 0;

void observe(float) {
  picture_run& r = g_record;
  ++r.frames;
  r.camera = game_camera();
  if (!r.tower_seen)
    if (zvk_mover* t = destruction_building_named("demo_tower")) {
      t->get_world_bbox(&r.tower_min, &r.tower_max);
      r.tower_seen = true;
    }
  building_census census[CENSUS_CAPACITY];
  const int broken = destruction_census_take(&world_main(), census, CENSUS_CAPACITY);
  for (int i = 0; i < broken; ++i)
    if (std::strcmp(census[i].name, "tower") == 0 && census[i].building_alive) {
      r.standing_seen = true;
      r.standing_top = census[i].standing_top;
    }
  if (r.part_frame == 0)
    if (zvk_mover* part = tower_part_largest(); part && body_pieces_box(part, &r.part_min, &r.part_max))
      r.part_frame = r.frames;
  player* p = local_player_get();
  if (p && weapon_counts_get().rounds_fired > g_fired) {
    g_fired = weapon_counts_get().rounds_fired;
    matrix33 frame;
    weapon* w = weapon_from_object(human_get_weapon(p));
    if (g_fired == 1 && w && weapon_get_muzzle_transform(w, &r.muzzle, &frame)) r.fire_frame = r.frames;
    if (g_fired == 2) r.second_fire_frame = r.frames;
  }
  const weapon_info* launcher = weapon_info_find("rocket_launcher");
  if (launcher && launcher->explosion) r.decal_radius = launcher->explosion->blast_decal_radius;
  for (int i = 0; i < explosion_requests_waiting() && r.detonations < SHOTS; ++i) {
    const explosion_request* q = explosion_request_at(i);
    if (!q || !launcher || q->info != launcher->explosion) continue;
    r.detonation_frame[r.detonations] = r.frames;
    r.detonation[r.detonations++] = q->position;
  }
}

// The recorded game camera made current at the capture's size.
struct recorded_view : demo_probes::recorded_view {
  explicit recorded_view(const game_camera_record& record) : demo_probes::recorded_view(record, WIDTH, HEIGHT) {}
};

// A screen rectangle, clamped to the picture.
struct screen_box {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool empty() const { return x1 < x0 || y1 < y0; }
};

// The screen box of the projected corners of a world box; empty when a corner is off the screen.
screen_box project_box(const recorded_view& view, const vector3& min, const vector3& max) {
  float lx = 1e9f, ly = 1e9f, hx = -1e9f, hy = -1e9f;
  for (int i = 0; i < 8; ++i) {
    const vector3 corner{(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
    float x = 0.0f, y = 0.0f;
    if (!view.project(corner, &x, &y)) return {};
    lx = std::min(lx, x), ly = std::min(ly, y), hx = std::max(hx, x), hy = std::max(hy, y);
  }
  screen_box b;
  b.x0 = std::max(0, int(lx)), b.y0 = std::max(0, int(ly));
  b.x1 = std::min(int(WIDTH) - 1, int(hx)), b.y1 = std::min(int(HEIGHT) - 1, int(hy));
  return b;
}

const uint8_t* pixel(const rgba_image& image, int x, int y) { return &image.pixels[(size_t(y) * image.width + x) * 4]; }

float mean_luminance(const rgba_image& image, const screen_box& b) {
  float sum = 0.0f;
  int n = 0;
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x, ++n) {
      const uint8_t* p = pixel(image, x, y);
      sum += 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
  return n > 0 ? sum / float(n) : 0.0f;
}

// The brightest pixel of the box.
float max_luminance(const rgba_image& image, const screen_box& b) {
  float best = 0.0f;
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x) {
      const uint8_t* p = pixel(image, x, y);
      best = std::max(best, 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]);
    }
  return best;
}

// The share of the box's pixels whose colours differ by more than a little.
float changed_share(const rgba_image& a, const rgba_image& b, const screen_box& box) {
  int changed = 0, n = 0;
  for (int y = box.y0; y <= box.y1; ++y)
    for (int x = box.x0; x <= box.x1; ++x, ++n) {
      const uint8_t *p = pixel(a, x, y), *q = pixel(b, x, y);
      changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30;
    }
  return n > 0 ? float(changed) / float(n) : 0.0f;
}

// A small square screen box around a point.
screen_box around(const recorded_view& view, const vector3& point, int half) {
  float x = 0.0f, y = 0.0f;
  if (!view.project(point, &x, &y)) return {};
  return {std::max(0, int(x) - half), std::max(0, int(y) - half), std::min(int(WIDTH) - 1, int(x) + half),
          std::min(int(HEIGHT) - 1, int(y) + half)};
}

// The same through a run's recorded camera, the projection renderer released again.
screen_box projected_around(const game_camera_record& camera, const vector3& point, int half) {
  const recorded_view view(camera);
  return around(view, point, half);
}

// A grid of world points over the middle of a box, across its width and height.
constexpr int GRID = 6;
void box_grid(const vector3& min, const vector3& max, vector3* out) {
  for (int i = 0; i < GRID; ++i)
    for (int j = 0; j < GRID; ++j) {
      const float u = (i + 0.5f) / GRID, v = (j + 0.5f) / GRID;
      out[i * GRID + j] = {min.x + (max.x - min.x) * u, min.y + (max.y - min.y) * v, (min.z + max.z) * 0.5f};
    }
}

// The pixels of the points through a run's camera; false when one is off the screen.
bool project_points(const game_camera_record& camera, const vector3* points, int count, int* x, int* y) {
  const recorded_view view(camera);
  for (int i = 0; i < count; ++i) {
    float px = 0.0f, py = 0.0f;
    if (!view.project(points[i], &px, &py) || px < 0.0f || py < 0.0f || px >= WIDTH || py >= HEIGHT) return false;
    x[i] = int(px), y[i] = int(py);
  }
  return true;
}

class shot_picture : public picture_test {
 protected:
  bool capture(uint32_t frames, picture_run* record, rgba_image* frame) {
    picture_fork_run run = run_named("shot_" + std::to_string(frames), frames, "shot picture observer", observe);
    run.width = WIDTH;
    run.height = HEIGHT;
    run.frame_us = FRAME_US;
    run.arguments = {"-script", "demo_shot.txt", "-input", "demo_shot_input.txt"};
    return picture_fork_capture(run, &g_record, record, frame);
  }
};

TEST_F(shot_picture, the_muzzle_flashes_the_blast_lights_up_and_the_towers_upper_levels_change) {
  picture_run settled, before, shot;
  rgba_image broken, still, flash;
  ASSERT_TRUE(capture(SETTLED_FRAMES, &settled, &broken)) << "the run to the settled frame or its capture";
  ASSERT_GT(settled.fire_frame, BEFORE) << "the first round was fired";
  ASSERT_GE(settled.detonations, 1) << "the first rocket detonated";
  ASSERT_TRUE(settled.tower_seen);
  // The app counts its loading frames too: the observer's frames sit this many behind.
  const uint32_t offset = SETTLED_FRAMES - settled.frames;
  ASSERT_TRUE(capture(offset + settled.fire_frame - BEFORE, &before, &still));
  ASSERT_TRUE(capture(offset + settled.fire_frame + AFTER_SHOT, &shot, &flash));
  picture_run blast;
  rgba_image fire;
  ASSERT_TRUE(capture(offset + settled.detonation_frame[0] + AFTER_BLAST, &blast, &fire));
  EXPECT_EQ(before.fire_frame, 0u) << "the frame before the shot";
  EXPECT_EQ(shot.fire_frame, settled.fire_frame) << "the runs agree";
  {
    // Right after the shot the muzzle flash glows around the muzzle. Seen from behind the player
    // the launcher's own tube covers the muzzle point, so the test looks for the flash's bright
    // core around it rather than at the point.
    const recorded_view view(shot.camera);
    ASSERT_NE(view.camera, nullptr);
    const screen_box muzzle = around(view, settled.muzzle, 10);
    ASSERT_FALSE(muzzle.empty()) << "the muzzle is off the screen";
    const float dark = max_luminance(still, muzzle), lit = max_luminance(flash, muzzle);
    std::printf("muzzle: brightest luminance %.1f before, %.1f after the shot\n", dark, lit);
    EXPECT_GT(lit, dark + 15.0f) << "the muzzle flash glows around the muzzle";
  }
  {
    // Just after the first blast its fire brightens where it went off (one projection renderer
    // at a time: each run's camera in turn).
    const screen_box was = projected_around(before.camera, settled.detonation[0], 6);
    const screen_box is = projected_around(blast.camera, settled.detonation[0], 6);
    ASSERT_FALSE(was.empty() || is.empty()) << "the first blast is off the screen";
    const float dark = mean_luminance(still, was), lit = mean_luminance(fire, is);
    std::printf("first blast: luminance %.1f before, %.1f after it\n", dark, lit);
    EXPECT_GT(lit, dark + 10.0f) << "the blast's fire brightens where it went off";
  }
  {
    // Once the blast's particles are gone, the tower above what still stands (its height from the
    // run's census) has changed: the levels that broke off are missing.
    const recorded_view view(settled.camera);
    ASSERT_NE(view.camera, nullptr);
    ASSERT_TRUE(settled.standing_seen) << "the tower's census";
    ASSERT_LT(settled.standing_top, settled.tower_max.y - 1.0f) << "the tower's upper levels broke off";
    vector3 upper_min = settled.tower_min;
    upper_min.y = std::max(settled.tower_min.y, settled.standing_top);
    const screen_box upper = project_box(view, upper_min, settled.tower_max);
    ASSERT_FALSE(upper.empty()) << "the tower's upper part is off the screen";
    const float share = changed_share(still, broken, upper);
    std::printf("tower's upper part: %.0f%% of its pixels changed\n", share * 100.0f);
    EXPECT_GT(share, 0.05f) << "the tower's upper levels broke";
  }
  // 3 s after the top broke off, the place where it stood (its pieces' box placed by its body then)
  // no longer shows it: the same world points, projected through each run's camera, have changed
  // colour against the frame before the shot.
  ASSERT_GT(settled.part_frame, 0u) << "the blast cut the top off";
  picture_run later;
  rgba_image open;
  ASSERT_TRUE(capture(offset + settled.part_frame + AFTER_CUT, &later, &open));
  vector3 points[GRID * GRID];
  box_grid(settled.part_min, settled.part_max, points);
  int bx[GRID * GRID], by[GRID * GRID], ax[GRID * GRID], ay[GRID * GRID];
  ASSERT_TRUE(project_points(before.camera, points, GRID * GRID, bx, by)) << "where the top stood is off the screen";
  ASSERT_TRUE(project_points(later.camera, points, GRID * GRID, ax, ay)) << "where the top stood is off the screen";
  int changed = 0;
  for (int i = 0; i < GRID * GRID; ++i) {
    const uint8_t *p = pixel(still, bx[i], by[i]), *q = pixel(open, ax[i], ay[i]);
    changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30;
  }
  std::printf("where the top stood, 3 s after it broke off: %d of %d points changed\n", changed, GRID * GRID);
  EXPECT_GT(changed, GRID * GRID * 3 / 4) << "the top that broke off no longer stands where it stood";
}

// Past the second rocket, which meets the open ground, the ground under its scorch mark is darker
// than in the frame before that round, and the ground beyond the mark's box is not.
TEST_F(shot_picture, the_second_blast_leaves_a_darker_scorch_mark_on_the_ground) {
  picture_run settled, before;
  rgba_image marked, bare;
  ASSERT_TRUE(capture(SECOND_SETTLED_FRAMES, &settled, &marked)) << "the run past the second blast or its capture";
  ASSERT_EQ(settled.detonations, SHOTS) << "both rockets detonated";
  ASSERT_GT(settled.second_fire_frame, BEFORE_SECOND);
  const uint32_t offset = SECOND_SETTLED_FRAMES - settled.frames;
  ASSERT_TRUE(capture(offset + settled.second_fire_frame - BEFORE_SECOND, &before, &bare));
  EXPECT_EQ(before.second_fire_frame, 0u) << "the frame before the second round";
  // The blast's particles are gone by the settled frame (as long after it as the first run's).
  EXPECT_GE(settled.frames, settled.detonation_frame[1] + (SETTLED_FRAMES - offset - settled.detonation_frame[0]) / 2);
  // The probe sits a quarter of the decal radius beyond the centre, away from the camera: higher on
  // the screen than the centre, which the raised launcher hides.
  ASSERT_GT(settled.decal_radius, 0.0f);
  vector3 ahead = settled.camera.orientation.forward, side = settled.camera.orientation.right;
  ahead.y = side.y = 0.0f;
  ASSERT_GT(vector3_normalize_safe_length(ahead), 0.0f);
  ASSERT_GT(vector3_normalize_safe_length(side), 0.0f);
  const vector3 inside = settled.detonation[1] + ahead * (0.25f * settled.decal_radius);
  const screen_box was = projected_around(before.camera, inside, 3);
  const screen_box is = projected_around(settled.camera, inside, 3);
  ASSERT_FALSE(was.empty() || is.empty()) << "the second blast is off the screen";
  const float light = mean_luminance(bare, was), dark = mean_luminance(marked, is);
  std::printf("ground at the second blast: luminance %.1f before, %.1f after it\n", light, dark);
  EXPECT_LT(dark, light - 20.0f) << "the scorch mark darkens the ground";
  // The mark stays inside its box (a square of the decal radius either side, turned about its
  // normal): the ground farther than the box's corners reach, ahead and to the side, keeps its
  // brightness.
  const vector3 beyond = settled.detonation[1] + (ahead * 1.25f + side * 0.9f) * settled.decal_radius;
  const screen_box open_was = projected_around(before.camera, beyond, 3);
  const screen_box open_is = projected_around(settled.camera, beyond, 3);
  ASSERT_FALSE(open_was.empty() || open_is.empty()) << "the ground beyond the mark is off the screen";
  const float open_light = mean_luminance(bare, open_was), open_now = mean_luminance(marked, open_is);
  std::printf("ground beyond the mark: luminance %.1f before, %.1f after\n", open_light, open_now);
  EXPECT_GT(open_now, open_light - 10.0f) << "the ground beyond the mark keeps its brightness";
}

}  // namespace
