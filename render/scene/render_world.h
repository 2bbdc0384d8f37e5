#pragma once
// The render world's start-up and shut-down: the renderer's pool capacities and the factory
// start-up, once per process; at the end the render-world objects and the factory shut-down.

#include "render/device/rl_display_settings.h"

// Runs the factory start-up with the settings the first time; later calls do nothing (true).
// False with the fatal text in the message buffer.
bool render_world_init(const rl_display_settings& settings);
// The render world's scene (null before the start-up).
class rl_scene;
rl_scene* render_world_scene();
// Releases the render world and runs the factory shut-down (nothing when it never started).
void render_world_shutdown();
