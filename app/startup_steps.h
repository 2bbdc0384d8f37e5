#pragma once
// The named start-up steps of the game, in order.

// Adds the steps of both start-up lists and the shut-down hooks; those of subsystems not built yet
// do nothing.
bool startup_steps_register();
