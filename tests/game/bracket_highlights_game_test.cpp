// The corner brackets in the running demo (headless): the demo guard beside the player start is
// highlighted in bracket mode and seen from a camera on the line through the middle of his box,
// looking along +z from a set distance; the brackets queued for him are caught in place of the
// HUD's queue. Far off he gets none and near by the scale follows the distance; dead, or a
// destroyed building, gets none; once he dies his handle leaves the bracket list in that frame's
// update. The player's aim target (the guard, with the aim held for a set time) is drawn growing in
// over two seconds and coloured by a stand-in reticle kind only after them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/bracket_highlights.h"
#include "audio/ui_services.h"
#include "base/timestamp.h"
#include "characters/human_damage.h"
#include "characters/player.h"
#include "destruction/zvk_mover.h"
#include "render/core/camera.h"
#include "render/scene/game_camera.h"
#include "tests/game/demo_game.h"
#include "ui/highlights.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr object_handle GUARD = 0x88000030;
// The observer counts the frames of play; the runs' frame counts take in the loading frames too.
constexpr uint32_t WATCHED_FRAME = 20, LAST_FRAME = 40;
constexpr float PI = 3.14159265f;

// What the observer's stand-in queue caught of one draw.
struct caught_quads {
  int count = 0;
  float x[4] = {}, y[4] = {}, rotation[4] = {}, scale[4] = {};
  uint8_t colour[4] = {};  // of the first quad
};
caught_quads g_caught;
int32_t g_reticle = RETICLE_KIND_NONE;

void catch_quad(int32_t, float x, float y, float rotation, float scale_x, float scale_y, const uint8_t colour[4]) {
  caught_quads& c = g_caught;
  if (c.count == 0) std::memcpy(c.colour, colour, 4);
  if (c.count < 4) {
    c.x[c.count] = x;
    c.y[c.count] = y;
    c.rotation[c.count] = rotation;
    c.scale[c.count] = scale_x == scale_y ? scale_x : -1.0f;
  }
  ++c.count;
}

// The note a draw leaves: quads caught, the first one's scale in thousandths and its colour.
int32_t scale_note(const caught_quads& c) { return c.count > 0 ? int32_t(std::lround(c.scale[0] * 1000.0f)) : -1; }
int32_t colour_note(const caught_quads& c) {
  return int32_t(uint32_t(c.colour[0]) << 24 | uint32_t(c.colour[1]) << 16 | uint32_t(c.colour[2]) << 8 | c.colour[3]);
}

// The view: on the line through `centre`, `distance` before it along -z, looking along +z.
struct held_view {
  rl_camera* camera = nullptr;
  game_camera_record saved = game_camera();
  held_view() {
    camera = rl_camera_new();
    if (camera) camera->far_distance = camera->second_far_distance = 1000.0f;
  }
  bool place(const vector3& centre, float distance) {
    const vector3 eye = centre - vector3{0.0f, 0.0f, distance};
    game_camera().position = eye;
    game_camera().orientation = matrix33{};
    if (!camera) return false;
    camera->set_orientation(matrix33{});
    camera->set_position(eye);
    camera->field_of_view = 60.0f;
    camera->near_distance = 0.1f;
    return rl_camera_set(camera);
  }
  ~held_view() {
    game_camera() = saved;
    rl_camera_make_current(nullptr);
    if (camera) camera->release();
  }
};

vector3 box_centre(object* o) {
  vector3 low, high;
  o->get_world_bbox(&low, &high);
  return (low + high) * 0.5f;
}

const vector3 DIAGONAL_A{-1.0f, 1.0f, 0.0f}, DIAGONAL_B{1.0f, 1.0f, 0.0f};

caught_quads draw_listed(object_handle handle) {
  g_caught = {};
  highlight_brackets_draw(handle, DIAGONAL_A, DIAGONAL_B, BRACKETS_LISTED);
  return g_caught;
}

// ---- the listed guard ----

enum listed_note : int {
  NOTE_SEEN,
  NOTE_VIEW_SET,
  // Per distance: quads and scale.
  NOTE_FAR_QUADS,
  NOTE_NEAR_QUADS,
  NOTE_NEAR_SCALE,
  NOTE_NEAR_COLOUR,
  NOTE_CLOSE_SCALE,
  NOTE_EDGE_SCALE,
  // The near draw's corners: bit i when quad i lies on its corner's side of the middle with its
  // rotation.
  NOTE_CORNER_BITS,
  NOTE_DEAD_QUADS,
  NOTE_BUILDING_QUADS,
  NOTE_BUILDING_LIVE_QUADS,
  // The bracket list and the guard's record: listed before he dies, in the frame he dies, after.
  NOTE_LISTED_BEFORE,
  NOTE_LISTED_DYING,
  NOTE_LISTED_AFTER,
  NOTE_RECORD_AFTER,
};

// The first building of the world within reach of the camera line, or null.
zvk_mover* a_building() {
  world& w = world_main();
  for (int i = 0; i < w.object_count; ++i) {
    object* o = w.objects[i];
    if (o && o->type == OBJECT_TYPE_MOVER && o->subtype == OBJECT_SUBTYPE_BUILDING_MOVER && !o->is_dead())
      return static_cast<zvk_mover*>(o);
  }
  return nullptr;
}

void listed_draws(object* guard) {
  int32_t* notes = g_demo.notes;
  held_view view;
  const vector3 centre = box_centre(guard);
  notes[NOTE_VIEW_SET] = view.place(centre, 260.0f);
  notes[NOTE_FAR_QUADS] = draw_listed(GUARD).count;
  notes[NOTE_VIEW_SET] &= view.place(centre, 50.0f);
  const caught_quads near = draw_listed(GUARD);
  notes[NOTE_NEAR_QUADS] = near.count;
  notes[NOTE_NEAR_SCALE] = scale_note(near);
  notes[NOTE_NEAR_COLOUR] = colour_note(near);
  float x = 0.0f, y = 0.0f, depth = 0.0f;
  if (rl_project_to_screen(centre, false, &x, &y, &depth)) {
    // Upper left, lower right, lower left, upper right (screen y grows downwards).
    const float side_x[4] = {-1, 1, -1, 1}, side_y[4] = {-1, 1, 1, -1}, turn[4] = {0.0f, PI, 1.5f * PI, 0.5f * PI};
    for (int i = 0; i < 4 && i < near.count; ++i)
      if ((near.x[i] - x) * side_x[i] > 0.0f && (near.y[i] - y) * side_y[i] > 0.0f &&
          std::fabs(near.rotation[i] - turn[i]) < 1e-4f)
        notes[NOTE_CORNER_BITS] |= 1 << i;
  }
  notes[NOTE_VIEW_SET] &= view.place(centre, 5.0f);
  notes[NOTE_CLOSE_SCALE] = scale_note(draw_listed(GUARD));
  notes[NOTE_VIEW_SET] &= view.place(centre, 99.5f);
  notes[NOTE_EDGE_SCALE] = scale_note(draw_listed(GUARD));
  // Dead for a moment: no brackets.
  auto* h = static_cast<human*>(guard);
  const float hit_points = h->hit_points;
  h->hit_points = 0.0f;
  notes[NOTE_VIEW_SET] &= view.place(centre, 50.0f);
  notes[NOTE_DEAD_QUADS] = draw_listed(GUARD).count;
  h->hit_points = hit_points;
  // A building at its destroyed share of damage, and below it.
  if (zvk_mover* b = a_building()) {
    notes[NOTE_VIEW_SET] &= view.place(box_centre(b), 50.0f);
    const float damage = b->damage_percent;
    b->damage_percent = b->game_destroyed_pct;
    notes[NOTE_BUILDING_QUADS] = draw_listed(b->handle).count;
    b->damage_percent = 0.0f;
    notes[NOTE_BUILDING_LIVE_QUADS] = draw_listed(b->handle).count;
    b->damage_percent = damage;
  }
}

void observe_listed(float) {
  static uint32_t frame = 0;
  ++frame;
  object* guard = object_from_handle(GUARD);
  if (!guard) return;
  int32_t* notes = g_demo.notes;
  int listed = 0;
  if (frame == WATCHED_FRAME) {
    notes[NOTE_SEEN] = 1;
    audio_ui_services saved = audio_ui_services_get();
    audio_ui_services_get().ui_quad_draw_bitmap = catch_quad;
    listed_draws(guard);
    audio_ui_services_get() = saved;
    highlight_add(GUARD, 1, HIGHLIGHT_KIND_BRACKETS);
    highlight_brackets(&notes[NOTE_LISTED_BEFORE]);
  } else if (frame == WATCHED_FRAME + 1) {
    human_apply_damage(static_cast<human*>(guard), nullptr, -1.0f, 0, nullptr, nullptr, false, true);
    highlight_brackets(&notes[NOTE_LISTED_DYING]);
  } else if (frame == WATCHED_FRAME + 2) {
    highlight_brackets(&listed);
    notes[NOTE_LISTED_AFTER] = listed;
    notes[NOTE_RECORD_AFTER] = objective_highlight_find(GUARD) != HIGHLIGHT_NONE;
  }
}

// ---- the aim target ----

constexpr int AIM_CASES = 8;
const struct {
  int32_t held_ms;  // how long the aim has been held
  int32_t reticle;
  float scale;  // at 50 m: 0.5 times the fade
  uint8_t r, g, b, a;
} AIM[AIM_CASES] = {
    {0, RETICLE_KIND_ENEMY, 0.0f, 235, 205, 0, 100},      {500, RETICLE_KIND_ENEMY, 0.125f, 235, 205, 0, 100},
    {1000, RETICLE_KIND_FRIEND, 0.25f, 235, 205, 0, 100}, {2000, RETICLE_KIND_ENEMY, 0.5f, 235, 205, 0, 255},
    {2500, RETICLE_KIND_FRIEND, 0.5f, 0, 185, 0, 255},    {2500, RETICLE_KIND_ENEMY, 0.5f, 235, 0, 0, 255},
    {2500, RETICLE_KIND_NONE, 0.5f, 235, 205, 0, 255},    {-1, RETICLE_KIND_ENEMY, 0.0f, 235, 205, 0, 100},
};
// Per case: quads, scale, colour.
enum aim_note : int { NOTE_AIM_SEEN, NOTE_AIM_VIEW, NOTE_AIM_FIRST };

void observe_aim(float) {
  static uint32_t frame = 0;
  if (++frame != WATCHED_FRAME) return;
  object* guard = object_from_handle(GUARD);
  player* p = local_player_get();
  if (!guard || !p) return;
  int32_t* notes = g_demo.notes;
  notes[NOTE_AIM_SEEN] = 1;
  audio_ui_services saved = audio_ui_services_get();
  audio_ui_services_get().ui_quad_draw_bitmap = catch_quad;
  audio_ui_services_get().aim_reticle_kind = [] { return g_reticle; };
  highlight_remove_all();
  const object_handle lock = p->lock_target;
  const timestamp lock_timer = p->lock_timer;
  {
    held_view view;
    notes[NOTE_AIM_VIEW] = view.place(box_centre(guard), 50.0f);
    for (int i = 0; i < AIM_CASES; ++i) {
      p->lock_target = GUARD;
      if (AIM[i].held_ms < 0)
        p->lock_timer = timestamp{};
      else
        timestamp_set(p->lock_timer, -AIM[i].held_ms);
      g_reticle = AIM[i].reticle;
      g_caught = {};
      highlight_brackets_draw_all();
      notes[NOTE_AIM_FIRST + 3 * i] = g_caught.count;
      notes[NOTE_AIM_FIRST + 3 * i + 1] = scale_note(g_caught);
      notes[NOTE_AIM_FIRST + 3 * i + 2] = colour_note(g_caught);
    }
  }
  p->lock_target = lock;
  p->lock_timer = lock_timer;
  audio_ui_services_get() = saved;
}

class bracket_highlights_game : public demo_game {};

TEST_F(bracket_highlights_game, the_brackets_follow_distance_and_death_and_the_listed_dead_leave_the_list) {
  const demo_result r = run("demo_highlight.txt", LAST_FRAME, observe_listed);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_SEEN], 1) << "the guard stands beside the start";
  ASSERT_EQ(n[NOTE_VIEW_SET], 1) << "the held view could not be made current";
  EXPECT_EQ(n[NOTE_FAR_QUADS], 0) << "260 m away: no brackets";
  EXPECT_EQ(n[NOTE_NEAR_QUADS], 4) << "50 m away: a bracket at each corner";
  EXPECT_EQ(n[NOTE_NEAR_SCALE], 500) << "50 m away: half size";
  EXPECT_EQ(uint32_t(n[NOTE_NEAR_COLOUR]), 0xFFFFFFFFu) << "a listed object's brackets keep the bitmap's white";
  EXPECT_EQ(n[NOTE_CORNER_BITS], 0xF) << "upper left, lower right, lower left, upper right, each turned to close";
  EXPECT_EQ(n[NOTE_CLOSE_SCALE], 750) << "5 m away: at most three quarters";
  EXPECT_EQ(n[NOTE_EDGE_SCALE], 10) << "99.5 m away: at least a hundredth";
  EXPECT_EQ(n[NOTE_DEAD_QUADS], 0) << "a dead human has no brackets";
  EXPECT_EQ(n[NOTE_BUILDING_QUADS], 0) << "a destroyed building has no brackets";
  EXPECT_EQ(n[NOTE_BUILDING_LIVE_QUADS], 4) << "a standing building has its brackets";
  // The script listed him; the observer's own add keeps that record.
  EXPECT_EQ(n[NOTE_LISTED_BEFORE], 1);
  EXPECT_EQ(n[NOTE_LISTED_DYING], 1) << "killed after this frame's update: still listed";
  EXPECT_EQ(n[NOTE_LISTED_AFTER], 0) << "the next frame's update takes the dead guard off the list";
  EXPECT_EQ(n[NOTE_RECORD_AFTER], 0) << "and removes his highlight";
}

TEST_F(bracket_highlights_game, the_aim_targets_brackets_grow_in_over_two_seconds_and_then_take_the_reticles_colour) {
  const demo_result r = run(nullptr, LAST_FRAME, observe_aim);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_AIM_SEEN], 1) << "the guard and the player are there";
  ASSERT_EQ(n[NOTE_AIM_VIEW], 1) << "the held view could not be made current";
  for (int i = 0; i < AIM_CASES; ++i) {
    const auto& c = AIM[i];
    SCOPED_TRACE(testing::Message() << "aim held " << c.held_ms << " ms, reticle kind " << c.reticle);
    const int32_t* at = &n[NOTE_AIM_FIRST + 3 * i];
    EXPECT_EQ(at[0], 4) << "a bracket at each corner";
    EXPECT_EQ(at[1], int32_t(std::lround(c.scale * 1000.0f))) << "the scale";
    EXPECT_EQ(uint32_t(at[2]), uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a) << "the colour";
  }
}

}  // namespace
