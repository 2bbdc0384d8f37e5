#include "ui/front_end_start.h"

#include "app/entry.h"
#include "app/game_state.h"
#include "app/startup.h"
#include "base/message.h"

namespace {

bool (*g_start_level)() = nullptr;

void front_end_enter(int) {
  if (!g_start_level || g_start_level()) return;
  // MINIMAL: the front end and menus subsystem: the main menu, which takes over when nothing can
  // start; the reason is shown and the run ends with a failure.
  app_message_box("Error", thread_scratch_text());
  app_exit_request(APP_FATAL_EXIT_CODE);
}

}  // namespace

bool front_end_start_register(bool (*start_level)()) {
  g_start_level = start_level;
  game_state_desc desc;
  desc.enter = front_end_enter;
  return game_state_register(GAME_STATE_FRONT_END, desc);
}
