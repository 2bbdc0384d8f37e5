#pragma once

// Fills every services table the folders below declare for the mission scripts: one installer for
// all their questions. Every raise slot hands its record to the scripts' one raise, and the
// listener slots reach the one listener pool.
bool script_services_wiring_install();

// The runtime's start-up step (the script system's init) and its level-end reset.
bool script_runtime_wiring_install();

// What the mission scripts ask of the activities: the mission's critical area (enable, the scripts'
// clear, the countdown's removal at the mission's end) and a mission's completion.
bool script_activity_services_wiring_install();

// A general mover's script points take a hit by destruction's own rule for a mover's script points.
bool script_point_damage_wiring_install();
