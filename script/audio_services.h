#pragma once
// What the mission scripts ask of the audio: the names behind the voice, foley, public-address and
// music argument types. The game installs the audio's answers in one place; until then every name
// is unknown.

struct script_audio_services {
  // The voice line id of that name, -1 when none.
  int (*voice_line_find)(const char* name);
  // The voice persona index of that name, -1 when none.
  int (*voice_persona_index)(const char* name);
  // The unlocking voice-line group index of that name, -1 when none.
  int (*unlocking_group_index)(const char* name);
  // The foley id of that name, or the audio library's error code.
  int (*foley_id)(const char* name);
  // The public-address group of that name (found by its checksum), -1 when none.
  int (*pa_group_index)(const char* name);
  // "_SILENCE" to "_COMBAT_HEAVY" give 0 to 5; 0 for any other name.
  int (*music_threshold_index)(const char* name);
};
script_audio_services& script_audio_services_get();
void script_audio_services_reset();
