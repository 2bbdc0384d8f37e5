#pragma once
// Installs the audio look-ups of the animation tables and their start-up step.

bool anim_wiring_install();
