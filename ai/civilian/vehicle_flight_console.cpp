/*
 * Lets the console switch the global driver panic, echoing the value read back after the set.
 */
#include "ai/civilian/vehicle_flight_console.h"

#include <cstring>

#include "ai/civilian/vehicle_flight.h"
#include "base/console.h"
#include "base/message.h"

void driver_panic_command() {
  const char* arg = console_arg_count() == 1 ? console_arg(0) : nullptr;
  // Past this check the argument is exactly "0" or "1", so its first character alone decides
  // below; extra arguments print the usage.
  if (!arg || (std::strcmp(arg, "0") != 0 && std::strcmp(arg, "1") != 0)) {
    msg_set("Usage: set_global_vehicle_driver_panic 0|1\n");
    return;
  }
  vehicle_driver_panic_set(arg[0] == '1');
  msg_set("set_global_vehicle_driver_panic: %s\n", vehicle_driver_panic() ? "on" : "off");
}

bool vehicle_flight_console_register() {
  return console_find("set_global_vehicle_driver_panic") ||
         console_command_create("set_global_vehicle_driver_panic", "set_global_vehicle_driver_panic 0|1", 0,
                                driver_panic_command);
}
