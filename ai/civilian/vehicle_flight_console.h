#pragma once
// The mission scripts' global driver-panic switch as a console command:
// "set_global_vehicle_driver_panic 0|1".

// The command's body: sets the switch from its one argument, "0" or "1".
void driver_panic_command();
// Registers the command (a second call does nothing).
bool vehicle_flight_console_register();
