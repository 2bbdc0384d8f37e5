#pragma once

// Fills every services table the folders below declare for the audio: one installer for
// all their questions, so that when the audio land this is the one place that changes.
//
// Installs what the characters and the camera ask of the audio (audio_services): what exists of it today, the foley
// library, the game audio table's sounds, the voice lines and personas.

bool audio_services_wiring_install();

// Puts the audio's start-up steps in place of their named hooks.
bool audio_startup_install();

// The gameplay frame's audio passes: the game audio layer's update from the camera's published
// record, then the music control's (and, in stepped runs, the audio thread's passes for the
// frame), and the device recovery.
void game_audio_pass(float frame_time);
void audio_device_pass(float frame_time);
