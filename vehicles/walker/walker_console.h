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
// The move of the walker's first command whose time has come, which is forgotten; false when
// none is due (the walker's step gives the commands, vehicles/walker/walker_drive.cpp).
bool walker_scripted_strike_due(const walker* w, int* move);
void walker_console_reset();
bool walker_console_register();
