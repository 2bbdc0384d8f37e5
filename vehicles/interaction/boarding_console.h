#pragma once
// The local player's boarding by console: "vehicle_enter NAME SEAT [immediate]" boards the vehicle
// (its row name or handle) into the seat key SEAT (0 the driver), at once without animation with
// "immediate"; "vehicle_exit [immediate]" leaves the vehicle he is in.

// Registers the commands (a second call does nothing).
bool boarding_console_register();
