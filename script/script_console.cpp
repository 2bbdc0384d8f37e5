/*
 * Lets the console raise the scripts' user event by hand: the command checks the mode and the
 * name, then passes the name by pointer in a record.
 */
#include "script/script_console.h"

#include <cstdio>

#include "base/console.h"
#include "base/message.h"
#include "script/script_events.h"
#include "world/script_event_ids.h"

namespace {

void user_event_command() {
  const char* name = console_arg(0);
  if (console_current_mode() != console_mode::run || !name) {
    msg_set("%s", "Usage: script_user_event NAME\nRaises the scripts' user event with the name.\n");
    return;
  }
  // The name lives in the console's arguments until the raise returns.
  script_event_record record = script_event_of(SCRIPT_EVENT_USER);
  record.pointer = name;
  script_raise_event(record);
  msg_set("script_user_event: %s\n", name);
}

}  // namespace

bool script_console_register() {
  // A command already found under this name counts as success, so calling again does not create it
  // twice.
  return console_find("script_user_event") ||
         console_command_create("script_user_event", "script_user_event NAME", 0, user_event_command);
}
