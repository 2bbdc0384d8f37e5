#pragma once
// Installs what the characters and the camera ask of the audio (character_audio_services,
// camera_audio_services): what exists of it today, the foley library, the game audio table's
// sounds, the voice lines and personas.

// Always true.
bool audio_services_install();
