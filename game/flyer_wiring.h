#pragma once
// Installs the flyer's console commands ("flyer_goto", "flyer_move", "flyer_face", "flyer_stop"),
// through which the console and the demo scripts command flyers until the AI's vehicle behaviours
// do. The flyer's class steps, flight model and wreck are its own (vehicles/flyer/).

bool flyer_wiring_install();

// The exit line "zvk: flyer:": where the first flyer of the level went (printed only when the
// console commanded it).
void flyer_exit_line();
