#pragma once
// What the activities ask of the audio: the activity music, the result sounds, the voice persona a
// node's activity binds, the kiosk lines an activity unlocks and the player's voice lines. The game
// installs the audio's answers in one place; until then nothing plays and every persona is done at
// once.

#include <cstdint>

#include "base/object_handle.h"

struct activity_record;

struct activities_audio_services {
  // Starts the music at an intensity; stops the activity music (the special score's progression
  // reset with `reset_progression`).
  void (*music_start)(int intensity);
  void (*music_stop)(bool reset_progression);
  // Plays a sound of the game audio table by name ("Activity_complete", "Activity_failed").
  void (*sound_play)(const char* name);
  // Binds the record's voice persona to the node (false when it cannot), unbinds it, and whether
  // the bound persona has finished its lines.
  bool (*persona_bind)(const activity_record* record, object_handle node);
  void (*persona_unbind)(object_handle node);
  bool (*persona_done)(object_handle node);
  // Unlocks the propaganda kiosk lines tied to the record.
  void (*kiosk_lines_unlock)(const activity_record* record);
  // A radio line waits to be played.
  bool (*radio_line_pending)();
  // Plays the voice line of that name on the player through his voice persona: false when he has
  // none, or when his persona has no such line (which leaves the persona in request state 2).
  bool (*player_voice_line)(object_handle player, const char* line);
  // Whether a voice persona of that name exists, and the id of a voice line by name (-1 none): the
  // activity records name them.
  bool (*voice_persona_known)(const char* name);
  int32_t (*voice_line_find)(const char* name);
};
activities_audio_services& activities_audio_services_get();
void activities_audio_services_reset();
