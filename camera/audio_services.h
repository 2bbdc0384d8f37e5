#pragma once
// Every question the camera asks of the audio: the foley of a camera shake and the satellite
// view's named sounds. The game installs the audio subsystem's answers in one place; the defaults
// count what would have played (declared at the end, kept with the code that reads the counts).

#include <cstdint>

struct camera_audio_services {
  // The shake's foley: a play (the instance, -1 none) and whether an instance still plays (no).
  int (*shake_foley_play)(const char* foley, float intensity);
  bool (*foley_playing)(int instance);
  // Sounds by name: a one-shot, and a looping instance (-1 none) released with a fade.
  void (*sound_play)(const char* name);
  int32_t (*sound_loop_start)(const char* name);
  void (*sound_release)(int32_t instance, int32_t fade_ms);
};
camera_audio_services& camera_audio_services_get();
void camera_audio_services_reset();

// The camera's own stand-ins: a shake's foley is counted (camera_foley_plays) and a one-shot of the
// satellite view too (satellite_sounds_played, satellite_last_sound).
int camera_audio_stand_in_shake_foley(const char* foley, float intensity);
void camera_audio_stand_in_sound_play(const char* name);
