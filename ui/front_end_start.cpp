#include "ui/front_end_start.h"

#include "app/game_state.h"

namespace {

bool (*g_start_level)() = nullptr;

void front_end_enter(int) {
  if (g_start_level) g_start_level();
}

}  // namespace

bool front_end_start_register(bool (*start_level)()) {
  g_start_level = start_level;
  game_state_desc desc;
  desc.enter = front_end_enter;
  return game_state_register(GAME_STATE_FRONT_END, desc);
}
