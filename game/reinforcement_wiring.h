#pragma once
// The VIZ reinforcements: their tables at start-up and for a content package, their reset step of
// the world state (their update steps are rows of game/frame_passes.cpp) and their part of the exit
// line (the script switches are console commands of ai/campaign/reinforcement_console.h).

#include <cstddef>

bool reinforcement_wiring_install();

// The world state's exit line part: waves sent and squads spawned and released by each manager,
// and the player's reinforcement point at exit.
void reinforcement_exit_text(char* out, size_t size);
