#include "audio/pa_draw.h"

void pa_draw() {}  // MINIMAL: the audio subsystem: the public-address lines
bool pa_speaker_active() { return false; }
