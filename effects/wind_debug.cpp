/*
 * Shows the live wind state without changing it. The console command flips one flag, and the
 * overlay node holds that flag's address, so toggling takes effect without registering again.
 */
#include "effects/wind_debug.h"

#include <cmath>
#include <cstdio>

#include "base/console.h"
#include "effects/weather.h"
#include "render/core/draw.h"
#include "render/core/text.h"
#include "render/scene/render_callbacks.h"

namespace {

constexpr float MPH_TO_MPS = 0.44704f;
constexpr float DEGREES_TO_RADIANS = 0.017453f;

bool g_enabled = false;

game_render_callback g_node = {.callback = [](void*) { wind_debug_draw(); }, .enabled = &g_enabled};

void wind_debug_command() { g_enabled = console_bool_variable(g_enabled, "Wind_debug", "the wind debug overlay"); }
[[maybe_unused]] const console_command* const WIND_DEBUG_COMMAND =
    console_command_create("Wind_debug", "Toggles the wind debug overlay", 0, wind_debug_command);

}  // namespace

// The output is cut to `size`, while the result is the full length the text needed, so it can
// exceed what was stored.
int wind_debug_text(char* out, size_t size) {
  const wind_state& w = wind_record();
  return std::snprintf(out, size, "dir %f -> %f, mph %f -> %f, mps %f", double(w.wind_direction),
                       double(w.wind_target_direction), double(w.wind_speed), double(w.wind_target_speed),
                       double(w.wind_speed * MPH_TO_MPS));
}

bool wind_debug_arrow(vector3* from, vector3* to) {
  vector3 player;
  if (!wind_player_position(&player)) return false;
  const wind_state& w = wind_record();
  // Direction 0 points along +z and 90 along +x. At 80 mph the arrow is 80 * 0.44704, about 35.8
  // metres long.
  const float a = w.wind_direction * DEGREES_TO_RADIANS;
  const vector3 along{std::sin(a), 0.0f, std::cos(a)};
  *from = player + vector3{0.0f, WIND_DEBUG_AHEAD, 0.0f} + along * WIND_DEBUG_AHEAD;
  *to = *from + along * (w.wind_speed * MPH_TO_MPS);
  return true;
}

// The linked test comes first, so repeated level starts do not add the node twice.
bool wind_debug_register() { return g_node.linked || game_overlay_callback_add(&g_node); }

bool& wind_debug_enabled() { return g_enabled; }

void wind_debug_draw() {
  char text[160];
  wind_debug_text(text, sizeof(text));
  rl_draw_text(int32_t(WIND_DEBUG_TEXT_X), int32_t(WIND_DEBUG_TEXT_Y), text, 0);
  vector3 from, to;
  if (wind_debug_arrow(&from, &to)) rl_draw_arrow_3d_solid(from, to);
}
