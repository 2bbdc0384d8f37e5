#pragma once
// What the mission scripts ask of the audio: the names behind the voice, foley, public-address and
// music argument types, the interface sounds, and the music at a mission's restart and completion. The game installs
// the audio's answers in one place; until then every name is unknown and the interface sounds are only recorded.

#include <cstdint>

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
  // Plays entry `id` of the game's interface sound table.
  void (*interface_sound_play)(int id);
  // The mission layer's music: a mission restarts (the progression plays afresh after a short
  // hold), and a mission is completed (the story's progression may move on).
  void (*music_progression_restart)();
  void (*music_mission_complete)(const char* mission);
  // Whether the dialogue system holds a line for the human (queued or being said).
  bool (*dialogue_holds_line)(uint32_t human);
};
script_audio_services& script_audio_services_get();
void script_audio_services_reset();

// What the default interface_sound_play recorded: how many sounds were asked for since the last
// clear, and the id asked for `back` calls ago (0 the last; -1 beyond the last 16 or the count).
int script_interface_sounds_played();
int script_interface_sound_last(int back);
void script_interface_sounds_clear();
