#pragma once
// "drive_to VEHICLE X Y Z [ROADS]": the vehicle's seated non-player driver drives it to the point
// by a drive order, along the roads when ROADS is 1.

// Registers the command (a second call does nothing).
bool driving_console_register();
