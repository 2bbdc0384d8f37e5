#pragma once
// Every question the rest of the game asks of the audio library and the game audio: one table, filled by that
// subsystem and installed by the game in one place. Each slot has a default that stands in until
// the subsystem lands. The parameters are base types, handles and records declared here only, so
// any folder above the base library may include this header.

#include <cstdint>

#include "base/object_handle.h"
#include "base/vector.h"

class human;
struct lip_sync_record;
class object;
class object_mover;
class player;
class vehicle;
struct voice_line_entry;
struct voice_persona;

// Result codes of the voice play operations (the audio system's own refusal codes pass through).
enum voice_result : int {
  VOICE_STARTED = 0,
  VOICE_SKIPPED_BY_CHANCE = 1,
  VOICE_NO_SUCH_LINE = 2,
  VOICE_HIGHER_PRIORITY_SPEAKING = 10,
  VOICE_REFUSED = 13,
};

// Foley states as the audio system reports them.
enum audio_sound_state : int {
  AUDIO_STATE_INVALID = -104,
  AUDIO_STATE_NOT_STARTED = -1,
  AUDIO_STATE_IDLE = 0,  // stopped or finished
  AUDIO_STATE_PREPARING = 1,
  AUDIO_STATE_PREPARED = 2,
  AUDIO_STATE_PAUSED = 3,
  AUDIO_STATE_PLAYING = 4,
  AUDIO_STATE_STOPPING = 5,
};

struct audio_services {
  // ---- asked by the AI ----
  // MINIMAL: the audio subsystem: the public address's lines; no loudspeaker plays one.
  object* (*pa_loudspeaker)();
  // A game sound or foley by name, heard everywhere.
  void (*foley_play)(const char* name);
  // ---- asked by the application shell ----
  void (*sounds_pause)(bool music);
  void (*sounds_resume)(bool music);
  // The game state on top changed (a push, pop or switch): the audio's mode follows it.
  void (*game_state_changed)(int top_state);
  // ---- asked by the camera and controls ----
  // The shake's foley: a play (the instance, -1 none) and whether an instance still plays (no).
  int (*shake_foley_play)(const char* foley, float intensity);
  bool (*foley_playing)(int instance);
  // Sounds by name: a one-shot, and a looping instance (-1 none) released with a fade.
  void (*sound_play)(const char* name);
  int32_t (*sound_loop_start)(const char* name);
  void (*sound_release)(int32_t instance, int32_t fade_ms);
  // ---- asked by the characters ----
  // The foley library's id of a name (any case), -1 for an empty or unknown name.
  int (*foley_find)(const char* name);
  // 0 and the id; or an error code: -1 not running (id unwritten), -100 null name, -109 unknown.
  int (*foley_get_id)(const char* name, int* id);
  // The game audio table's sound id of a name, -1 for none.
  int (*sound_id_find)(const char* name);
  // Plays a foley sound at the owner (OBJECT_HANDLE_NONE: no owner), and at a human.
  void (*foley_play_at_object)(int foley_id, object_handle owner);
  void (*foley_play_at)(int foley, const human* h);
  // Plays a sound at a position; the instance, -1 for none.
  int (*foley_play_3d)(int id, const vector3& position);
  // Sound instances: the state, a stop, a resume, a move and a volume ramp.
  int (*foley_get_state)(int sound);
  void (*foley_stop)(int sound);
  void (*foley_resume)(int sound);
  void (*foley_set_volume)(int sound, float volume, int32_t ramp_ms);
  // Stops a playing sound by its handle.
  void (*sound_stop)(int32_t sound);
  // The stop of the ladder's foley at a death; true when the library still knew the instance.
  bool (*ladder_foley_stop)(int32_t foley);
  // The length of a playing sound in ms, -1 when the library cannot tell.
  int32_t (*sound_length_ms)(int sound);
  // The audible distance of a playing sound instance, 0 for none.
  float (*sound_audible_distance)(int sound);
  // A sound of the game audio table by name (local: the player's own, else at its position); the
  // sound's handle, -1 none. Its stop with a fade.
  int32_t (*game_sound_play)(const char* name, const player* p, bool local);
  void (*game_sound_stop)(int32_t sound, int32_t fade_ms);
  // The vehicle-hit sound (intensity 0.33..1); none by default.
  void (*vehicle_hit_sound)(human* h, const vector3& position, float intensity, bool run_over);
  // A human's landing sound (none by default).
  void (*play_landing_sound)(human* h);
  // The music's stop with its fade and hold-off at the local player's death.
  void (*music_stop_for_death)(int fade_ms, int hold_off_ms);
  // The voice line id of a name (bit 0x8000 for a package's line), -1 for none.
  int (*voice_line_find)(const char* name);
  // The number of lines of the base (package false) or the package line table.
  int (*voice_line_count)(bool package);
  bool (*line_entry)(int line, const voice_persona* persona, voice_line_entry* out);
  bool (*persona_has_line)(const voice_persona* persona, int line);
  int (*persona_status)(const voice_persona* persona);
  void (*line_reset_repeat)(int line);
  // 0 when the repeat rules let the line play after the delay, else their reason code.
  int (*line_can_play)(int line, const voice_persona* persona, int32_t delay_ms);
  bool (*line_is_radio)(int line);
  // Whether the line is a radio line for the persona kind.
  bool (*voice_line_is_radio_for)(int line, int kind);
  // Starts the line (null position: non-positional); false when it did not start.
  bool (*line_play)(int line, voice_persona* persona, const vector3* position, int kind, int* out_sound, bool delayed,
                    bool flag_a, bool flag_b, object* emitter, uint16_t* out_radio_message, int* out_mouth);
  // Queues a radio line spoken by the human with the priority.
  void (*radio_line_request)(int line, human* speaker, int priority);
  // MINIMAL: the audio subsystem: a voice line spoken by the first ally with a story-character flag
  // (unless one is playing); nobody speaks.
  void (*ally_voice_line)(int line);
  // The lip-sync record of the line id in the persona's line data; false for none.
  bool (*lip_sync_data)(const voice_persona* persona, int32_t id, lip_sync_record* out);
  // The speaker's persona kind (0-2), -1 without a persona.
  int (*voice_persona_kind)(const human* speaker);
  // MINIMAL: the audio subsystem: the voice personas; none is found, none has flags or data, none
  // is loaded, a request goes nowhere.
  voice_persona* (*voice_persona_find)(const char* name);
  uint32_t (*voice_persona_flags)(const voice_persona* persona);
  bool (*voice_persona_data_ready)(const voice_persona* persona);
  int (*voice_persona_loaded_count)();
  void (*voice_persona_request)(voice_persona* persona);
  // ---- asked by destruction ----
  // The public-address speakers' handler of events 30 and 0.
  void (*speaker_event)(object_mover* mover, int event, float value);
  // The public-address speaker list (false when full).
  bool (*speaker_add)(object_handle mover);
  // ---- asked by the vehicles ----
  // Queues a voice line on the radio voice-line queue.
  void (*voice_line)(object* vehicle, int line);
  // The engine sound of a name, -1 when unknown.
  int (*engine_sound_find)(const char* name);
  // The wave bank an engine sound plays from, -1 for none.
  int (*engine_sound_wavebank)(int engine_sound);
  // The wave bank of a name, -1 when unknown.
  int (*wavebank_find)(const char* name);
  int (*engine_start)(int sound, const vector3* position);
  void (*engine_set_params)(int handle, float speed, float rpm, float load, float damage);
  void (*engine_set_position)(int handle, const vector3& position);
  bool (*engine_playing)(int handle);
  void (*engine_restart)(int handle);
  void (*engine_fade_out)(int handle);
  void (*engine_stop)(int handle);
  void (*voice_lines_cancel)(vehicle* v);
  // ---- asked by the world and its level objects ----
  void (*foley)(const char* name);
  void (*impact_foley)(int32_t foley, const vector3& point, float volume);
  // Plays the speaker's voice line of `kind` at the point; false when it does not start.
  bool (*voice_line_play)(object_handle speaker, int kind, const vector3& at);
  // ---- asked by the AI, answered today by a stand-in ----
  // Queues a radio line by name spoken by the character (default: nothing is heard).
  void (*radio_line_from_character)(const char* line, object_handle speaker, int priority);
  // A voice line drawn from those registered in the group, -1 none (default: none).
  int (*voice_line_group_choose)(int group);
  // Whether the public-address speaker talks (default: no).
  bool (*public_address_speaking)();
  // ---- asked by the renderer, answered today by a stand-in ----
  // The audio's listener and foley player.
  vector3 (*cloth_listener_position)();
  void (*cloth_foley_play_3d)(int sound_id, const vector3& position);
  // ---- asked by the vehicles, answered today by a stand-in ----
  // The foley id of a name: 0 and the id, else non-zero with -1 (unknown, empty or null name).
  int (*vehicle_foley_get_id)(const char* name, int* id);
  // Plays the foley at the position, or heard everywhere when the position is null.
  int (*vehicle_foley_play)(int foley, const vector3* position);
  // Lets a playing sound end by itself (its tail plays at the position).
  void (*foley_release)(int instance, const vector3& position);
  void (*vehicle_foley_stop)(int instance, int32_t fade_ms);
  bool (*vehicle_foley_playing)(int instance);
  // Releases an attack-loop-release sound over the time.
  void (*alr_release)(int instance, int32_t ms);
  // The listener's position while the audio library runs; false otherwise.
  bool (*vehicle_listener_position)(vector3* out);
  // The horn's attack-loop-release sound: play (a handle or -1), move, release over ms.
  int (*horn_play)(int sound, const vector3& position, const vector3& direction);
  void (*horn_set_position)(int handle, const vector3& position);
  void (*horn_release)(int handle, int32_t ms);
  // ---- asked by the weapons, answered today by a stand-in ----
  // The audio library's loops and cues: the defaults play nothing (-1).
  int (*loop_play)(int sound, const vector3& position);
  void (*loop_release)(int instance);
  int (*turret_sound_play)(int sound, const vector3& position, int32_t delay_ms);
  int32_t (*turret_sound_length_ms)(int sound);
  void (*turret_foley_play)(const char* name, const vector3& position);
  // Sounds (none by default): one-shots, attack-loop-release loops, position and release.
  int (*weapon_sound_play)(int sound, const vector3& position, float volume);
  int (*alr_play)(int sound, const vector3& position, float volume);
  // Whether a sound instance still plays (paused counts); -1 and ended ones do not.
  bool (*weapon_sound_playing)(int instance);
  // Moves a playing sound instance (the weapons', the vehicles' foley and the turrets' sounds).
  void (*sound_set_position)(int instance, const vector3& position);
  void (*weapon_sound_stop)(int instance, int fade_ms);
  // A sound played once with flags (256 prepares it); nothing by default.
  void (*sound_prepare)(int sound, uint32_t flags);
  // The local player's fly-by sound at a point (nothing by default).
  void (*flyby_sound)(const vector3& point);
};
audio_services& audio_services_get();
// The defaults the live table returns to: the waiting answers, and the stand-ins the lower folders
// keep for some of them (HOOK_STAND_IN, base/hook_table.h).
audio_services& audio_services_defaults();
void audio_services_reset();
