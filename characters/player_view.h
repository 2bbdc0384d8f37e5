#pragma once
// What the render world asks of the local player's view: a one-frame distortion request and
// whether the player looks through a scope (zoom mode 3).

#include <cstdint>

extern uint8_t distortion_request_once;
// MINIMAL: the player's zoom modes are not built; never through a scope.
bool player_is_zoomed_scope();
