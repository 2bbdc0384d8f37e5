#include "audio/bracket_highlights.h"

#include <algorithm>
#include <cmath>

#include "app/gameflow.h"
#include "audio/ui_services.h"
#include "base/timestamp.h"
#include "characters/player.h"
#include "destruction/zvk_mover.h"
#include "render/core/camera.h"
#include "render/scene/game_camera.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr float PI = 3.14159265f;

// The four corners in the order they are drawn: along +a, -a, -b and +b, each bracket turned so
// that it closes round the object (the bitmap's own bracket is the upper left one).
struct corner {
  float along_a, along_b, rotation;
};
constexpr corner CORNERS[4] = {
    {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, PI}, {0.0f, -1.0f, 1.5f * PI}, {0.0f, 1.0f, 0.5f * PI}};

// A dead human or vehicle, or a building whose damage reached the share at which it counts as
// destroyed.
bool shows_no_brackets(object* o) {
  if (o->type == OBJECT_TYPE_HUMAN || o->type == OBJECT_TYPE_VEHICLE) return o->is_dead();
  if (o->type != OBJECT_TYPE_MOVER || o->subtype != OBJECT_SUBTYPE_BUILDING_MOVER) return false;
  auto* building = static_cast<zvk_mover*>(o);
  return building->get_damage_percent() >= building->game_destroyed_pct;
}

// How long the local player's aim has been held (negative without a local player or a lock).
int32_t aim_held_ms() {
  const player* p = local_player_get();
  return p && timestamp_valid(p->lock_timer) ? timestamp_time_since(p->lock_timer) : -1;
}

// The aim target's tint (outside a multiplayer match): by the reticle's kind once the aim was held
// for two seconds, yellow until then.
const uint8_t* aim_tint() {
  if (aim_held_ms() <= BRACKETS_AIM_MS) return BRACKETS_YELLOW;
  const int32_t kind = audio_ui_services_get().aim_reticle_kind();
  if (kind == RETICLE_KIND_FRIEND) return BRACKETS_GREEN;
  return kind == RETICLE_KIND_ENEMY ? BRACKETS_RED : BRACKETS_YELLOW;
}

}  // namespace

float highlight_brackets_aim_fade(int32_t ms) { return std::clamp(float(ms) / float(BRACKETS_AIM_MS), 0.0f, 1.0f); }

float highlight_brackets_scale(float distance) {
  return std::clamp((100.0f - distance) / 100.0f, BRACKETS_SCALE_MIN, BRACKETS_SCALE_MAX);
}

void highlight_brackets_draw(object_handle handle, const vector3& a, const vector3& b, float fade) {
  audio_ui_services& ui = audio_ui_services_get();
  object* o = object_from_handle_any(&world_main(), handle);
  if (!o) {
    ui.bracket_list_remove(handle);
    return;
  }
  if (o->has_flag_b(OBJECT_B_NOT_VALID) || shows_no_brackets(o)) return;
  vector3 low, high;
  o->get_world_bbox(&low, &high);
  const vector3 centre = (low + high) * 0.5f;
  const float size = ((high.x - low.x) + (high.y - low.y) + (high.z - low.z)) / 6.0f;
  const float d2 = vector3_distance_squared(centre, game_camera().position);
  if (d2 > BRACKETS_RANGE_SQUARED) return;
  float scale = highlight_brackets_scale(std::sqrt(d2));
  const uint8_t* tint = BRACKETS_WHITE;
  uint8_t alpha = BRACKETS_ALPHA_FULL;
  if (fade >= 0.0f) {
    if (!game_is_multiplayer()) tint = aim_tint();
    alpha = fade == 1.0f ? BRACKETS_ALPHA_FULL : BRACKETS_ALPHA_FADING;
    scale *= fade;
  }
  const uint8_t colour[4] = {tint[0], tint[1], tint[2], alpha};
  const int32_t bitmap = ui.bracket_bitmap();
  for (const corner& c : CORNERS) {
    const vector3 point = centre + a * (size * c.along_a) + b * (size * c.along_b);
    float x = 0.0f, y = 0.0f, depth = 0.0f;
    if (rl_project_to_screen(point, false, &x, &y, &depth))
      ui.ui_quad_draw_bitmap(bitmap, x, y, c.rotation, scale, scale, colour);
  }
}

void highlight_brackets_draw_all() {
  // The diagonals of the camera's screen axes (the published camera the projection was built
  // from): right p and up q give a = q - p (up-left) and b = p + q (up-right).
  const matrix33& axes = game_camera().orientation;
  const vector3 a = axes.up - axes.right, b = axes.right + axes.up;
  // A copy: drawing takes vanished objects off the list.
  int count = 0;
  const object_handle* listed = audio_ui_services_get().bracket_list(&count);
  object_handle handles[AUDIO_BRACKET_LIST_MAX];
  count = std::clamp(count, 0, AUDIO_BRACKET_LIST_MAX);
  for (int i = 0; i < count; ++i) handles[i] = listed[i];
  for (int i = 0; i < count; ++i) highlight_brackets_draw(handles[i], a, b, BRACKETS_LISTED);
  const player* p = local_player_get();
  if (!p) return;
  highlight_brackets_draw(p->lock_target, a, b, highlight_brackets_aim_fade(aim_held_ms()));
}

void highlight_brackets_pass(float) { highlight_brackets_draw_all(); }
