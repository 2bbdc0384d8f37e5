#pragma once
// The frame's local lights: the point and spot lights the visibility pass found in view (the
// scene renderer's second visibility list), nearest the camera first, handed to the material
// shaders in pixel registers 200 to 224. The sun stays the scene's own light (register 5); these
// add to it where they reach.
//
// Register 200: x the count, yzw the camera relative to the render origin. Light i takes three
// registers from 201 + 3i: its position relative to the render origin and 1 / radius; its colour
// and the cosine of the cone's inner angle; the spot axis (zero for a point light) and the cosine
// of the outer angle.

#include <cstdint>

#include "base/geometry.h"

class rl_device;
class rl_scene_entity;

constexpr int32_t RL_LOCAL_LIGHTS_MAX = 8;
constexpr uint32_t RL_LOCAL_LIGHT_FIRST_REGISTER = 200;
constexpr int32_t RL_LOCAL_LIGHT_REGISTERS = 1 + 3 * RL_LOCAL_LIGHTS_MAX;

struct rl_local_light_set {
  int32_t count = 0;
  float registers[RL_LOCAL_LIGHT_REGISTERS][4] = {};
};

// Picks the lights of the list that light locally (point and spot lights with a radius and some
// colour) and fills the set with the nearest RL_LOCAL_LIGHTS_MAX of them.
void rl_local_lights_gather(rl_local_light_set& out, rl_scene_entity* const* lights, int32_t count,
                            const vector3& camera, const vector3& render_origin);
// Writes the set's registers to the device (nothing without one).
void rl_local_lights_apply(const rl_local_light_set& set, rl_device* device);

// The set of the frame being drawn: gathered once after culling, applied at every pass's start.
rl_local_light_set& rl_local_lights_frame();
