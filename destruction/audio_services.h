#pragma once
// Every question destruction/ asks of the audio: the public-address speakers among the movers. The
// audio's installer in game/ fills the table; until it is built there are no speakers.

#include "world/object_handle.h"

class object_mover;

struct destruction_audio_services {
  // The public-address speakers' handler of events 30 and 0.
  void (*speaker_event)(object_mover* mover, int event, float value);
  // The public-address speaker list (false when full).
  bool (*speaker_add)(object_handle mover);
};
destruction_audio_services& destruction_audio_services_get();
void destruction_audio_services_reset();
