#pragma once
// What the cloth asks of the audio library for its flap sound: the listener's position (a flap
// plays only within 10 metres of it) and the foley player. The defaults play nothing.

#include "base/vector.h"

struct cloth_sound_hooks {
  // The audio's listener and foley player.
  vector3 (*listener_position)();
  void (*foley_play_3d)(int sound_id, const vector3& position);
};
cloth_sound_hooks& cloth_sound_hooks_get();
void cloth_sound_hooks_reset();
