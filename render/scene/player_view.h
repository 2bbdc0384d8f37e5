#pragma once
// What the render world asks of the local player's view: a one-frame distortion request and
// whether the player looks through a scope (zoom mode 3), which the characters answer.

#include <cstdint>

extern uint8_t distortion_request_once;
bool player_is_zoomed_scope();

using player_scope_fn = bool (*)();
// Null takes the default back.
void player_view_install(player_scope_fn zoomed_scope);
