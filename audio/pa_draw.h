#pragma once
// The public-address line groups' draw step, run before the HUD each frame.

// MINIMAL: the audio subsystem: the public-address system; nothing is drawn.
void pa_draw();
// Whether the public-address speaker object exists (an announcement plays): none speaks yet.
bool pa_speaker_active();
