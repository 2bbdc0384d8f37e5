#include "world/camera_position.h"

namespace {

vector3 g_camera_position{};

}  // namespace

const vector3& camera_world_position() { return g_camera_position; }

void camera_set_world_position(const vector3& position) { g_camera_position = position; }
