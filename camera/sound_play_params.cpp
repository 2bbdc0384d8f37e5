/*
 * Rebuilds a caller's block from its member initialisers, carrying one word across.
 */
#include "camera/sound_play_params.h"

void sound_play_params_init(sound_play_params* params) {
  if (!params) return;
  // Saved first because the whole-struct assignment would zero it.
  const uint32_t reserved = params->reserved;
  *params = sound_play_params();
  params->reserved = reserved;
}
