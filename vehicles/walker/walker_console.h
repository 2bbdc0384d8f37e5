#pragma once
// Driving a walker from the console ("walker_walk", "walker_strike"): scripted sticks and commands
// for the demo scripts and the headless runs.

#include <cstdint>

class walker;

// Holds the walker's stick for `ms_long` from `delay_ms` on; false when every record waits.
bool walker_walk_for(walker* w, float forward, float side, int32_t ms_long, int32_t delay_ms);
// Gives the walker the command (0-3 melee, 4 charge) once `delay_ms` has passed.
bool walker_strike_at(walker* w, int move, int32_t delay_ms);
// The scripted stick now held for the walker, if any.
bool walker_scripted_stick(const walker* w, float* forward, float* side);
// Runs the walker's commands whose time has come.
void walker_scripted_strikes(walker* w);
void walker_console_reset();
bool walker_console_register();
