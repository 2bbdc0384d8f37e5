#include "audio/audio_registry.h"

bool audio_register() {
  static bool registered = false;
  if (registered) return true;
  registered = true;
  // The audio library keeps no hook tables, tweak variables or table checks yet.
  return true;
}
