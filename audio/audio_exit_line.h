#pragma once
// The audio's exit line, "zvk: audio: ...": whether the library ran and its speaker layout, the
// plays by result, the peaks of the instance and attack-loop-release pools, the banks ready, the
// mode changes, the wind's last intensity, the mix's peak and RMS over the run, and the music's
// state and progression at exit with the highest state it reached and its number of changes.

#include <cstddef>

// The mix's figures gather every block the loopback renders (the engine's mix tap).
void audio_exit_mix_tap(const float* samples, int frames, int channels, void* context);
// As the level goes: what the line reads of the running library is taken.
void audio_exit_take();
void audio_exit_line_text(char* out, size_t size);
void audio_exit_line();
