#include "multi/match_draw.h"

match_draw_state_record& match_draw_state() {
  static match_draw_state_record state;  // MINIMAL: the multiplayer lobby subsystem: the match flow
  return state;
}

game_mode_draw_fn& game_mode_draw_callback() {
  static game_mode_draw_fn callback = nullptr;  // MINIMAL: the multiplayer modes subsystem: the game modes
  return callback;
}

void match_overlays_draw() {
  const match_draw_state_record& match = match_draw_state();
  if (match.session_state != 2 || (match.flags[0] && match.flags[1])) return;
  if (match.draw_step != nullptr) match.draw_step();
  if (game_mode_draw_callback() != nullptr) game_mode_draw_callback()();
}
