#pragma once
// The flyer's exit line. The flyer's class steps, flight model, wreck and console commands are its
// own (vehicles/flyer/).

// The exit line "zvk: flyer:": where the first flyer of the level went (printed only when the
// console commanded it).
void flyer_exit_line();
