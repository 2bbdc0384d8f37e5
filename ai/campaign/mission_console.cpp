#include "ai/campaign/mission_console.h"

#include "ai/campaign/civilians_join.h"
#include "base/console.h"

namespace {

void draft_mode_command() { korrid_draft_mode_start(); }

}  // namespace

bool mission_console_register() {
  return (console_find("mission_draft_mode") ||
          console_command_create("mission_draft_mode", "mission_draft_mode", 0, draft_mode_command));
}
