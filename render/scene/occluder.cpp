/*
 * Keeps occluders in their scene's array and answers hiding questions by reducing the other object
 * to an axis-aligned box for hides_box. Each occluder remembers its own slot, which lets the
 * destructor take it out without a search. World boxes are brought up to date on demand whenever
 * one is asked for.
 */
#include "render/scene/occluder.h"

#include "base/message.h"
#include "render/core/draw.h"
#include "render/core/rl_draw_state.h"
#include "render/scene/scene.h"
#include "render/scene/scene_membership.h"

namespace {

bbox world_box(rl_scene_entity* entity) {
  // Moving an entity may only mark its bounds dirty, so they are refreshed here before use; this
  // is why the parameter is not const.
  if ((entity->flags & RL_ENTITY_BOUNDS_DIRTY) != 0) rl_scene_entity_refresh_world_bounds(entity);
  bbox box;
  bounding_volume_to_bbox(entity->world_bounds, box.min, box.max);
  return box;
}

// Rounds to the nearest of 256 levels and expects 0 to 1: 0.2 becomes 51.5, truncated to 51, and
// 51 / 255 is 0.2 again.
float quantised(float c) { return float(uint8_t(c * 255.0f + 0.5f)) * (1.0f / 255.0f); }

}  // namespace

rl_occluder::rl_occluder() {
  kind = RL_KIND_OCCLUDER;
  rl_scene_add_entity(scene, this);
}

void rl_occluder::list_in(rl_scene* into) {
  // A list_index of 0 or more means already listed, so a second call changes nothing.
  if (into == nullptr || into->occluders == nullptr || list_index >= 0) return;
  scene = into;
  if (into->occluder_count >= into->occluder_capacity) {
    msg_set("The scene's occluder list is full; the occluder stays unlisted.");
    return;
  }
  list_index = into->occluder_count++;
  into->occluders[list_index] = this;
}

rl_occluder::~rl_occluder() {
  // Confirms that the slot really holds this occluder before the array is changed.
  if (list_index >= 0 && scene != nullptr && scene->occluders != nullptr && list_index < scene->occluder_count &&
      scene->occluders[list_index] == this) {
    rl_occluder* last = scene->occluders[--scene->occluder_count];
    // The last entry fills the gap, so the order is not kept: removing A from A, B, C leaves C, B.
    // If this is the last entry it is written back onto itself and then cleared below.
    scene->occluders[list_index] = last;
    last->list_index = list_index;
    scene->occluders[scene->occluder_count] = nullptr;
  }
  scene = nullptr;
  list_index = -1;
}

void rl_occluder::update(const vector3& viewpoint) {
  const bbox box = world_box(this);
  // Holds the squared distance, so compare it only with other squared distances.
  distance = bbox_distance_squared(box.min, box.max, viewpoint);
}

bool rl_occluder::hides_other_occluder(const rl_occluder& other) const {
  // The cast is needed because fetching the box may refresh the other occluder's stored bounds.
  return hides_box(world_box(const_cast<rl_occluder*>(&other)));
}

bool rl_occluder::hides_sector(const bounding_volume& sector_bounds) const {
  bbox box;
  bounding_volume_to_bbox(sector_bounds, box.min, box.max);
  return hides_box(box);
}

void rl_occluder::refine_against(const rl_occluder&) {}

rl_occluder* rl_occluder::clone(const rl_occluder*) { return nullptr; }

// Rules no sector out; hides_sector is the test that looks at the bounds.
bool rl_occluder::may_hide_sector(const bounding_volume&) const { return true; }

bool rl_occluder::partly_hides_other_occluder(const rl_occluder&) const { return false; }

vector4 rl_entity_kind_debug_colour(uint8_t kind) {
  static constexpr float COLOURS[4][3] = {
      {1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.2f}, {1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  // Kinds from 4 up share the white of kind 0, which keeps the index inside the table.
  const float* c = kind < 4 ? COLOURS[kind] : COLOURS[0];
  return {quantised(c[0]), quantised(c[1]), quantised(c[2]), 1.0f};
}

void rl_occluder::debug_draw() {
  const vector4 colour = rl_entity_kind_debug_colour(kind);
  rl_draw_set_color_float(colour.x, colour.y, colour.z, colour.w);
  const bbox box = world_box(this);
  rl_draw_bbox_3d(box.min, box.max);
}
