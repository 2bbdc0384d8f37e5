// What a mission script shows, on screen: the demo run on the GL device of an X server in a small
// window with "-script demo_highlight.txt" (the demo guard beside the player start leaves him
// alone and is put on the bracket list) and a territory script of the test's that, once the level
// runs, gives the house's mission objective and puts a ground marker in front of the house's south
// wall, 76 m ahead of the player at his start. Two seconds later the frame shows the objective's
// text in the upper left where the same frame without the script shows the world, the marker's
// yellow where it stands, projected through the recorded camera, and the brackets' white at the
// projected corners of the guard's box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "effects/object_effect.h"
#include "render/scene/game_camera.h"
#include "script/script_load.h"
#include "tests/game/picture_fork.h"
#include "tests/game/picture_probes.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"
#include "tools/script_writer.h"
#include "ui/highlights.h"
#include "ui/hud_notices.h"
#include "ui/target_markers.h"
#include "world/object.h"
#include "world/object_attach.h"
#include "world/world.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr uint32_t LOAD_FRAMES = 8, PLAY_FRAMES = 70;  // the script's first second, then two more
constexpr object_handle GUARD = 0x88000030;
constexpr object_handle HOUSE = 0x88000010;  // the demo house's mover, at (60, 10, -50)
// The objective line's box in the upper left, and the text the objective puts there.
constexpr int TEXT_X0 = 4, TEXT_Y0 = 4, TEXT_X1 = 200, TEXT_Y1 = 24;
constexpr char OBJECTIVE_TEXT[] = "Clear the house by the road";

struct markers_run {
  int exit_code = -1;
  uint32_t frames = 0;
  game_camera_record camera;
  vector3 guard_low, guard_high;
  int listed = 0;
  char objective[HUD_OBJECTIVE_TEXT_SIZE] = {};
  int markers = 0;
  vector3 marker_at;  // the marker effect's place
};
markers_run g_record;
bool g_script = true;  // the territory script is loaded (set before the fork)

void observe(float) {
  markers_run& r = g_record;
  ++r.frames;
  r.camera = game_camera();
  if (object* guard = object_from_handle(GUARD)) guard->get_world_bbox(&r.guard_low, &r.guard_high);
  highlight_brackets(&r.listed);
  snprintf(r.objective, sizeof r.objective, "%s", hud_objective_text());
  r.markers = target_marker_count(HOUSE);
  object* house = object_from_handle(HOUSE);
  for (object* c = house ? house->first_child : nullptr; c; c = object_next_child(house, c))
    if (const object_effect* e = object_effect_from_object(c)) r.marker_at = e->position;
}

// Once the level runs, the house's objective and a marker of radius 5 at 7.5 m south of its
// middle, in front of its south wall (z -54).
std::string mission_script() {
  script_writer w;
  w.begin_script(script_writer::arg("flag", "true").c_str());
  w.begin_delay(1, 1);
  w.action("add_mission_objective", script_writer::arg("mission_objective", "demo_obj_house"));
  w.action("mission_add_ground_marker_offset",
           script_writer::arg("object", "88000010") + script_writer::arg("number", "5") +
               script_writer::arg("number", "0") + script_writer::arg("number", "-7.5"));
  w.end_delay();
  w.end_script();
  return w.text();
}
std::string g_script_text;
bool load_the_script() {
  if (g_script) script_load_set_extra(g_script_text.c_str(), "markers.scriptx");
  return true;
}

using demo_probes::rgb;

// Pixels of the objective's box that differ from the frame without the script.
int text_pixels(const rgba_image& with, const rgba_image& without) {
  int changed = 0;
  for (int y = TEXT_Y0; y < TEXT_Y1; ++y)
    for (int x = TEXT_X0; x < TEXT_X1; ++x) {
      const rgb a = picture_pixel(with, x, y), b = picture_pixel(without, x, y);
      changed += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 60.0f;
    }
  return changed;
}

// The marker's yellow (0.9, 0.3, 0) through the distance's haze: red above green above blue.
float yellowness(const rgb& c) { return std::min({c.r - c.b - 60.0f, c.r - c.g, c.g - c.b}); }

// The most marker-coloured pixel round the marker's beacon, a metre and two above its centre.
float marker_score(const rgba_image& frame, const game_camera_record& camera, const vector3& at, rgb* best) {
  const demo_probes::recorded_view view(camera, WIDTH, HEIGHT);
  float score = -1000.0f;
  for (float up : {0.5f, 1.5f, 2.5f}) {
    const probe_colour p = picture_probe(frame, view, at + vector3{0.0f, up, 0.0f});
    if (!p.on_screen) continue;
    const rgb c = picture_best_near(frame, p, yellowness);
    if (yellowness(c) > score) score = yellowness(c), *best = c;
  }
  return score;
}

class mission_markers_picture : public picture_test {
 protected:
  bool capture(bool script, markers_run* out, rgba_image* frame) {
    g_script = script;
    g_script_text = mission_script();
    picture_fork_run run = run_named(script ? "mission_markers" : "mission_markers_none", LOAD_FRAMES + PLAY_FRAMES,
                                     "markers observer", observe);
    run.arguments = {"-script", "demo_highlight.txt"};
    run.prepare = load_the_script;
    return picture_fork_capture(run, &g_record, out, frame);
  }
};

TEST_F(mission_markers_picture, the_objective_the_ground_marker_and_the_brackets_show_as_a_player_sees_them) {
  markers_run with, without;
  rgba_image shown, plain;
  ASSERT_TRUE(capture(true, &with, &shown)) << "the run with the script or its capture";
  ASSERT_TRUE(capture(false, &without, &plain)) << "the run without it or its capture";
  EXPECT_STREQ(with.objective, OBJECTIVE_TEXT) << "the script gave the house's objective";
  EXPECT_STREQ(without.objective, "");
  ASSERT_EQ(with.markers, 1) << "the script put one marker on the house";
  EXPECT_EQ(without.markers, 0);
  EXPECT_EQ(with.listed, 1) << "the console script put the guard on the bracket list";

  // The objective's text, where the frame without it shows the sky and the hills.
  const int text = text_pixels(shown, plain);
  std::printf("objective \"%s\": %d pixels of its box changed\n", OBJECTIVE_TEXT, text);
  EXPECT_GT(text, 150) << "the objective's text in the upper left";

  // The marker in front of the south wall, 76 m ahead.
  EXPECT_NEAR(with.marker_at.x, 60.0f, 0.1f);
  EXPECT_NEAR(with.marker_at.z, -57.5f, 0.1f);
  rgb marked, bare;
  const float on = marker_score(shown, with.camera, with.marker_at, &marked);
  const float off = marker_score(plain, without.camera, with.marker_at, &bare);
  std::printf("marker: best %.0f %.0f %.0f (%.0f) with the script, %.0f %.0f %.0f (%.0f) without\n", marked.r, marked.g,
              marked.b, on, bare.r, bare.g, bare.b, off);
  EXPECT_GT(on, 0.0f) << "the marker's yellow where it stands";
  EXPECT_LT(off, 0.0f) << "no such colour there without it";

  // The brackets at the projected corners of the guard's box (along the screen diagonals by the
  // box's mean half-extent, as the drawing places them).
  const demo_probes::recorded_view view(with.camera, WIDTH, HEIGHT);
  const matrix33& axes = with.camera.orientation;
  const vector3 a = axes.up - axes.right, b = axes.right + axes.up;
  const vector3 centre = (with.guard_low + with.guard_high) * 0.5f;
  const vector3 extent = with.guard_high - with.guard_low;
  const float size = (extent.x + extent.y + extent.z) / 6.0f;
  for (const vector3& along : {a, a * -1.0f, b * -1.0f, b}) {
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(view.project(centre + along * size, &x, &y)) << "a corner of the guard's box is off the screen";
    bool seen = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) seen |= picture_shows_white(picture_pixel(shown, int(x) + dx, int(y) + dy));
    EXPECT_TRUE(seen) << "no bracket at the corner projected at " << x << ", " << y;
  }
}

}  // namespace
