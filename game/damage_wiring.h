#pragma once
// What the executable wires into the humans' damage, stimuli, footsteps and voice lines: the AI's
// hearing and damage reactions, the weapons' rows, the audio library's foley sounds and voice
// lines, and the effects of steps.

// The hook tables alone (tests install them as the game does).
void damage_wiring_install_hooks();
// The hook tables; false with a reason.
bool damage_wiring_install();
