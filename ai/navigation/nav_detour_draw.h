#pragma once
// A debug view of the detour groups for looking at a scene by hand: every group's outline and
// every cell a group blocks, drawn as 3-D lines with the scene. Off until the console's
// "nav_draw_detours" turns it on.

#include "base/vector.h"

// The lines the view draws: each outline edge at its group's bottom height and each blocked
// cell's three edges; calls `line` for each and answers how many.
using nav_detour_line_fn = void (*)(const vector3& a, const vector3& b);
int nav_detour_draw_lines(nav_detour_line_fn line);
// Links the view into the scene's render callbacks once (false when the list refuses it).
bool nav_detour_draw_register();
bool& nav_detour_draw_enabled();
