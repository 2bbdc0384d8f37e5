#include "multi/match_draw.h"

match_draw_state_record& match_draw_state() {
  static match_draw_state_record state;  // MINIMAL: no match flow yet
  return state;
}

game_mode_draw_fn& game_mode_draw_callback() {
  static game_mode_draw_fn callback = nullptr;  // MINIMAL: no game modes yet
  return callback;
}
