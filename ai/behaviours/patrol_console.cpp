/*
 * Adds two console commands that set or clear a patrol's pause flag. Both go through one routine,
 * which resolves the typed word to a patrol and prints a message for every outcome.
 */
#include "ai/behaviours/patrol_console.h"

#include "ai/behaviours/behaviour_console.h"
#include "ai/behaviours/patrols.h"
#include "base/console.h"
#include "base/message.h"
#include "world/level_objects/patrol.h"
#include "world/level_objects/squad.h"

namespace {

void set_paused(const char* name, bool paused) {
  const char* usage = paused ? "patrol_pause SQUAD" : "patrol_unpause SQUAD";
  // The usage line is also the answer in any console mode other than run, so nothing is changed
  // there.
  if (console_current_mode() != console_mode::run || console_arg_count() < 1) {
    msg_set("Usage: %s\n", usage);
    return;
  }
  object_patrol* patrol = patrol_console_patrol(console_arg(0));
  if (!patrol) {
    msg_set("%s: no squad on patrol orders or patrol \"%s\"\n", name, console_arg(0));
    return;
  }
  patrol_set_paused(patrol, paused);
  msg_set("%s: done\n", name);
}

void pause_command() { set_paused("patrol_pause", true); }
void unpause_command() { set_paused("patrol_unpause", false); }

}  // namespace

object_patrol* patrol_console_patrol(const char* word) {
  object* o = behaviour_console_object(word);
  // The word is tried as a patrol first, then as a squad whose patrol is taken.
  if (object_patrol* p = patrol_from_object(o)) return p;
  return patrol_from_object(squad_get_patrol(squad_from_object(o)));
}

bool patrol_console_register() {
  struct command {
    const char* name;
    const char* help;
    console_handler handler;
  };
  static const command commands[] = {
      {"patrol_pause", "patrol_pause SQUAD", pause_command},
      {"patrol_unpause", "patrol_unpause SQUAD", unpause_command},
  };
  // Names already registered are skipped, so after a failure a later call adds just the missing
  // ones.
  for (const command& c : commands)
    if (!console_find(c.name) && !console_command_create(c.name, c.help, 0, c.handler)) return false;
  return true;
}
