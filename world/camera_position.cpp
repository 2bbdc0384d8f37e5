/*
 * Stores one shared camera position, which both a set and a publish overwrite.
 */
#include "world/camera_position.h"

#include "world/camera_hooks.h"

namespace {

vector3 g_camera_position{};

}  // namespace

const vector3& camera_world_position() { return g_camera_position; }

void camera_set_world_position(const vector3& position) {
  // Stored before the hook runs, so a hook that reads the position already gets the new one.
  g_camera_position = position;
  camera_hooks_get().set_position(position);
}

void camera_world_position_publish(const vector3& position) { g_camera_position = position; }
