#pragma once
// The main camera's world position of the frame, published by the camera every frame. It lives
// with the world model: streaming, the level start and destruction read it.

#include "base/vector.h"

// The origin until the camera first publishes.
const vector3& camera_world_position();
// Moves the camera there (through the camera hooks) and takes the position at once: the level
// start, tools and tests place the camera this way.
void camera_set_world_position(const vector3& position);
// The camera's publish: takes the position without moving the camera.
void camera_world_position_publish(const vector3& position);
