#include "render/scene/occluder.h"

#include "base/message.h"
#include "render/scene/scene.h"

rl_occluder::rl_occluder() {
  kind = RL_KIND_OCCLUDER;
  if (scene == nullptr || scene->occluders == nullptr) return;
  if (scene->occluder_count >= scene->occluder_capacity) {
    msg_set("The scene's occluder list is full; the occluder stays unlisted.");
    return;
  }
  scene->occluders[scene->occluder_count++] = this;
  listed = true;
}

rl_occluder::~rl_occluder() {
  if (!listed || scene == nullptr || scene->occluders == nullptr) return;
  for (int32_t i = 0; i < scene->occluder_count; ++i) {
    if (scene->occluders[i] != this) continue;
    scene->occluders[i] = scene->occluders[--scene->occluder_count];
    break;
  }
}

void rl_occluder::update(const vector3& viewpoint) {
  if ((flags & RL_ENTITY_BOUNDS_DIRTY) != 0) rl_scene_entity_refresh_world_bounds(this);
  vector3 min, max;
  bounding_volume_to_bbox(world_bounds, min, max);
  distance = bbox_distance_squared(min, max, viewpoint);
}
