#pragma once
// Installs the audio look-ups of the animation tables, their start-up step and their rebuild for
// a content package.

bool anim_tables_wiring_install();
