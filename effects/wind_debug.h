#pragma once
// The wind's debug overlay: a line of text with the wind's direction and speed and their targets,
// and an arrow in the world above the player along the wind. Level start registers it once with
// the overlays drawn after the scene; it stays off until the console's "Wind_debug" turns it on.

#include <cstddef>

#include "base/vector.h"

constexpr float WIND_DEBUG_TEXT_X = 100.0f, WIND_DEBUG_TEXT_Y = 100.0f;
// The arrow starts this far ahead of the player along the wind, and as far up.
constexpr float WIND_DEBUG_AHEAD = 5.0f;

// "dir %f -> %f, mph %f -> %f, mps %f": direction, target direction, speed, target speed and the
// speed in metres per second. Answers the length written (snprintf's).
int wind_debug_text(char* out, size_t size);
// The arrow from 5 ahead of the player along the wind and 5 up, as long as the wind's speed in
// metres per second; false without a player.
bool wind_debug_arrow(vector3* from, vector3* to);
// Links the overlay into the overlays after the scene once (false when the list refuses it).
bool wind_debug_register();
bool& wind_debug_enabled();
// The overlay's drawing: the text and the arrow (the render thread, after the scene).
void wind_debug_draw();
