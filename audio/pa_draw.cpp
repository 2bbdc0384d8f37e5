#include "audio/pa_draw.h"

void pa_draw() {}  // MINIMAL: no public-address lines yet
bool pa_speaker_active() { return false; }
