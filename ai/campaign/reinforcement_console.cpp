/*
 * Ties three console commands to the switches of the VIZ waves and of the allied fighters, each
 * command writing its switch at once.
 */
#include "ai/campaign/reinforcement_console.h"

#include "ai/campaign/allied_reinforcements.h"
#include "ai/campaign/viz_reinforcements.h"
#include "base/console.h"
#include "base/message.h"

namespace {

void disable_command() {
  reinforcements_set_disabled(true);
  msg_set("%s", "reinforcements disabled\n");
}
void enable_command() {
  reinforcements_set_disabled(false);
  msg_set("%s", "reinforcements enabled\n");
}

// "disable_korrid_reinforcement BOOL": true keeps the allied fighters away.
void korrid_command() {
  // The current setting is passed in and the answer is stored back as the new one.
  korrid_reinforcements_set_disabled(console_bool_variable(
      korrid_reinforcements_disabled(), "disable_korrid_reinforcement", "whether the allied fighters stay away"));
}

}  // namespace

bool reinforcement_console_register() {
  // Looking each name up first lets a repeated call succeed without creating it twice. A failed
  // creation ends the chain, and a later call tries again from there.
  return (console_find("disable_reinforcements") ||
          console_command_create("disable_reinforcements", "disable_reinforcements", 0, disable_command)) &&
         (console_find("enable_reinforcements") ||
          console_command_create("enable_reinforcements", "enable_reinforcements", 0, enable_command)) &&
         (console_find("disable_korrid_reinforcement") ||
          console_command_create("disable_korrid_reinforcement", "disable_korrid_reinforcement [bool]", 0,
                                 korrid_command));
}
