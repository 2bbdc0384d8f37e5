#pragma once
// The multiplayer match's draw state and the game mode's draw callback, drawn before the HUD
// while a match runs (session state 2).

#include <cstdint>

struct match_draw_state_record {
  int32_t session_state = 0;  // 2 while in a match
  bool flags[2] = {false, false};
  void (*draw_step)() = nullptr;
};
// MINIMAL: the multiplayer lobby subsystem: the match flow; never in a match.
match_draw_state_record& match_draw_state();
// MINIMAL: the multiplayer modes subsystem: the game modes; null (no draw callback).
using game_mode_draw_fn = void (*)();
game_mode_draw_fn& game_mode_draw_callback();

// The match's part of the overlays, run before the HUD: during a match (session state 2, unless
// both flags are set) the match's draw step, then the game mode's draw callback.
void match_overlays_draw();
