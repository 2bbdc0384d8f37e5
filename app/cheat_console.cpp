/*
 * Parses the "cheat" command and passes it to the cheat functions by index. A request goes through
 * three checks, each with its own message: the form of the line, the name, and whether the cheat
 * can be switched at this moment.
 */
#include "app/cheat_console.h"

#include <cstring>

#include "app/gameflow.h"
#include "base/console.h"
#include "base/message.h"

namespace {

// cheat NAME [0|1]: the cheat of that menu name on (no second word, or 1) or off (0).
void cheat_command() {
  const int n = console_arg_count();
  const char* value = console_arg(1);
  const int index = n >= 1 ? cheat_index_from_name(console_arg(0)) : -1;
  // Any mode but run also gets the usage text, so asking for help never switches a cheat.
  if (console_current_mode() != console_mode::run || n < 1 || n > 2 ||
      (value && std::strcmp(value, "0") != 0 && std::strcmp(value, "1") != 0)) {
    msg_set("Usage: cheat NAME [0|1]\nSwitches the cheat of that menu name (MENU_SUPER_TOUGHNESS, ...).\n");
    return;
  }
  if (index < 0) {
    msg_set("No cheat is named \"%s\"\n", console_arg(0));
    return;
  }
  const bool on = !value || std::strcmp(value, "1") == 0;
  if (!cheat_set(index, on)) {
    msg_set("The cheat %s cannot be switched now\n", cheat_name(index));
    return;
  }
  msg_set("%s: %d\n", cheat_name(index), on ? 1 : 0);
}

}  // namespace

bool cheat_console_register() {
  // Looking the command up first makes a repeated registration harmless.
  return console_find("cheat") ||
         console_command_create("cheat", "cheat NAME [0|1]: switches a cheat by its menu name", 0, cheat_command);
}
