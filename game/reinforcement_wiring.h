#pragma once
// The VIZ reinforcements: their tables at start-up and for a content package, their reset step of
// the world state (their update steps are rows of game/frame_passes.cpp), the script switches as
// console commands and their part of the exit line.

#include <cstddef>

bool reinforcement_wiring_install();

// The world state's exit line part: waves sent and squads spawned and released by each manager,
// and the player's reinforcement point at exit.
void reinforcement_exit_text(char* out, size_t size);
