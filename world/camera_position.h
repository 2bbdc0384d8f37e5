#pragma once
// The main camera's world position, written by the camera controller every frame. It lives with
// the world model: streaming, the level start and destruction read it.

#include "base/vector.h"

// MINIMAL: the camera controller is not built; the position is what was last set (tests and
// tools set it), the origin at start.
const vector3& camera_world_position();
void camera_set_world_position(const vector3& position);
