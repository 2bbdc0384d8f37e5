#pragma once
// The demo's sounds, synthesised the same way every time (48 kHz, 16-bit): footstep clicks on two
// surfaces, a gunshot in three variations, a rocket launch, an explosion's noise burst and its
// decay, a looping wind noise, interface beeps, a horn, two engine hums and two short music loops.
// The content build turns them into banks.

#include <string>
#include <utility>
#include <vector>

#include "platform/audio/audio_vorbis.h"

// File name ("NAME.wav") and samples of each sound.
std::vector<std::pair<std::string, audio_pcm>> audio_demo_sounds();
