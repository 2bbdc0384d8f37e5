/*
 * Adds two console commands that send the local player in and out of vehicles through
 * human_enter_vehicle and human_exit_vehicle, the same entry points other code can call. Each
 * handler checks its arguments first and prints its usage text on a mistake, or when the console
 * is not in run mode. It then looks up what it needs, makes the call and reports the result with
 * msg_set.
 */
#include "vehicles/interaction/boarding_console.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>

#include "base/console.h"
#include "base/message.h"
#include "characters/player.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/leaving.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle.h"

namespace {

bool console_running() { return console_current_mode() == console_mode::run; }

void vehicle_enter_command() {
  const char* usage =
      "Usage: vehicle_enter NAME SEAT [immediate]\nThe local player boards the vehicle (its row name or handle) "
      "into the seat key SEAT (0 the driver), at once without animation with \"immediate\".\n";
  const char* seat_text = console_arg(1);
  char* end = nullptr;
  // A missing SEAT leaves end null. Otherwise end points at the first character strtol did not
  // read, so "2x" stops at 'x' and is refused below.
  const long seat = seat_text ? std::strtol(seat_text, &end, 10) : -1;
  const char* option = console_arg(2);
  const bool immediate = option && strcasecmp(option, "immediate") == 0;
  // The test of end comes before the read of *end, which would otherwise go through a null pointer
  // when SEAT is missing.
  if (!console_running() || console_arg_count() < 2 || !end || *end != '\0' || seat < 0 || seat >= VEHICLE_SEAT_KEYS ||
      (option && !immediate)) {
    msg_set("%s", usage);
    return;
  }
  vehicle* v = vehicle_console_find(console_arg(0));
  player* p = local_player_get();
  if (!v || !p) {
    msg_set("vehicle_enter: no vehicle \"%s\" or no local player\n", console_arg(0));
    return;
  }
  // "immediate" sets two flags: REQUEST_FORCED skips the can-start check and the walk, and
  // REQUEST_IMMEDIATE keeps the entry on the get-in action.
  const vehicle_enter_request request{static_cast<int32_t>(seat), 0, -1,
                                      static_cast<uint8_t>(immediate ? REQUEST_IMMEDIATE | REQUEST_FORCED : 0)};
  const bool ok = human_enter_vehicle(p, v, &request);
  msg_set("vehicle_enter: %s seat %ld%s: %s\n", v->info && v->info->name ? v->info->name : "vehicle", seat,
          immediate ? " at once" : "", ok ? "boarding" : "refused");
}

void vehicle_exit_command() {
  const char* option = console_arg(0);
  const bool immediate = option && strcasecmp(option, "immediate") == 0;
  if (!console_running() || (option && !immediate)) {
    msg_set("%s",
            "Usage: vehicle_exit [immediate]\nThe local player leaves his vehicle, at once with \"immediate\".\n");
    return;
  }
  player* p = local_player_get();
  const uint32_t flags = immediate ? EXIT_IMMEDIATE : 0;
  // A missing player yields -1 and so shares the "not in a vehicle" message.
  const int index = p ? human_exit_vehicle(&flags, p) : -1;
  msg_set("vehicle_exit: %s\n", index >= 0 ? "leaving" : "not in a vehicle");
}

}  // namespace

bool boarding_console_register() {
  // A command that already exists counts as success. If vehicle_enter cannot be created,
  // vehicle_exit is not tried.
  return (console_find("vehicle_enter") ||
          console_command_create("vehicle_enter", "vehicle_enter NAME SEAT [immediate]", 0, vehicle_enter_command)) &&
         (console_find("vehicle_exit") ||
          console_command_create("vehicle_exit", "vehicle_exit [immediate]", 0, vehicle_exit_command));
}
