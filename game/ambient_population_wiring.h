#pragma once
// Installs the ambient population's tables and hooks: the prop kinds, behaviour lists and spawn
// info records load at start-up (game/world_state_tables_wiring.cpp; the spawn info again with a
// content package), the characters ask the props and behaviours through their world state services, the
// action nodes make their props and the behaviour regions find their lists here; at world load the
// population (its navpoint index, viewer, mission locks and timers) and the shared human kinds are
// reset; at the start of play the population sets up (every frame the prop effects and the
// population run as a row of game/frame_passes.cpp).

bool ambient_population_wiring_install();
// The gameplay frame's step (a row of game/frame_passes.cpp): the prop effects and the population
// run, and the district's targets are kept for the exit line.
void ambient_population_frame();
// The "zvk: population:" exit line: pedestrians and cars spawned, culled and live at exit with the
// district's targets, the most types each spawn type set held at once, the spawn requests by
// answer and the vehicles moved off an occupied place.
void ambient_population_exit_line();
