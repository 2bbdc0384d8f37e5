#include "game/audio_services_wiring.h"

#include <cstring>

#include "activities/audio_services.h"
#include "app/entry.h"
#include "app/game_state.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "audio/audio_exit_line.h"
#include "audio/audiolib.h"
#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_banks.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/voice_layer.h"
#include "audio/foley_loops.h"
#include "audio/game_audio.h"
#include "audio/game_audio_stream.h"
#include "audio/pa_draw.h"
#include "audio/voice_lines.h"
#include "base/message.h"
#include "camera/camera_controller.h"
#include "characters/human.h"
#include "platform/audio/audio_engine.h"
#include "script/audio_services.h"
#include "services/audio_services.h"
#include "vehicles/vehicle_audio_hooks.h"

namespace {

void foley_at_object(int foley_id, object_handle owner) { game_audio_play_at_object(foley_id, owner); }
void step_sound(int foley, const human* h) { audio_standin_foley_play_3d(foley, h->position); }
int foley_play(int id, const vector3& position) { return audio_sound_play(id, position, 1.0f); }
void foley_stop(int sound) { audio_sound_stop(sound, 0); }

// The vehicles play their foley sounds and the horn through audio_sound_play and audio_alr_play,
// which take interned ids, so their tables resolve names the same way.
int vehicle_foley_id(const char* name, int* id) {
  const int sound = audio_foley_id(name);
  if (id) *id = sound;
  return sound >= 0 ? 0 : -1;
}

float audible_distance(int sound) {
  float distance = 0.0f;
  return audio_standin_foley_get_distances(sound, &distance) == 0 ? distance : 0.0f;
}

int line_count(bool package) { return package ? 0 : voice_line_count(); }
int persona_kind(const human* speaker) { return speaker ? voice_persona_kind(speaker->voice.persona) : -1; }
bool line_is_radio_for(int line, int) { return voice_line_is_radio(line); }
void radio_line(int line, human* speaker, int priority) {
  radio_line_request_from_character(line, speaker ? speaker->handle : OBJECT_HANDLE_NONE, priority);
}

// A radio line named by the behaviours, spoken by the character.
void radio_line_by_name(const char* line, object_handle speaker, int priority) {
  const int id = voice_line_find(line);
  if (id >= 0) radio_line_request_from_character(id, speaker, priority);
}

// ---- the vehicles' foley sounds over the audio's stand-ins ----
constexpr float VEHICLE_FOLEY_VOLUME = 1.0f;
int vehicle_foley_play(int foley, const vector3* position) {
  return foley < 0 ? -1
                   : audio_sound_play(foley, position ? *position : audio_listener_position(), VEHICLE_FOLEY_VOLUME);
}

// ---- the horn ----
constexpr float HORN_VOLUME = 1.0f;
int horn_play(int sound, const vector3& position, const vector3&) {
  return sound < 0 ? -1 : audio_alr_play(sound, position, HORN_VOLUME);
}

void horn_set_position(int handle, const vector3& position) { audio_sound_set_position(handle, position); }

void horn_release(int handle, int32_t ms) { audio_sound_stop(handle, ms); }

int loop_play(int sound, const vector3& position) { return audio_alr_play(sound, position, 1.0f); }

void loop_release(int instance) { audio_sound_stop(instance, 100); }

// MINIMAL: the audio subsystem: the door cues' start delays; the audio library plays a cue at once.
int sound_play(int sound, const vector3& position, int32_t) { return audio_sound_play(sound, position, 1.0f); }

int32_t sound_length(int sound) {
  int32_t length = 0;
  return audio_standin_sound_length(sound, &length) == 0 ? length : 0;
}

void foley_release(int instance, const vector3& position) {
  audio_sound_set_position(instance, position);
  audio_sound_stop(instance, 0);
}

bool listener_position(vector3* out) {
  *out = audio_listener_position();
  return true;
}

void flyby_sound(const vector3& point) {
  static const int sound = audio_standin_foley_find("WEP_ROUND_FLYBY");
  if (sound >= 0) audio_standin_foley_play_3d(sound, point);
}

// The vehicles' wave banks by name: the library's in-memory wave bank of that name, else its
// streaming one; -1 for a name the bank tables do not hold.
int wavebank_by_name(const char* name) { return audiolib_wavebank_find(name, BANK_TYPE_WAVE_MEMORY); }

// A sound of the game audio table, played as the interface plays its sounds (no position).
void play_game_sound(int kind) {
  if (kind < 0 || kind >= GAME_AUDIO_SOUND_KINDS) return;
  const foley_id id = game_audio_sounds()[kind];
  if (id != 0 && id != -1) audiolib_foley_play(id);
}

// The activities' sounds by the name of their kind ("Activity_complete", "Activity_failed").
void game_sound_by_name(const char* name) {
  for (int kind = 0; name && kind < GAME_AUDIO_SOUND_KINDS; ++kind) {
    const char* kind_name = game_audio_kind_name(kind);
    if (kind_name && strcmp(kind_name, name) == 0) return play_game_sound(kind);
  }
}

// MINIMAL: the user-interface subsystem: the interface sound table: entries 8 to 11 (the script
// timers' sounds) play the game sounds 47 to 50 ("Clock_appears" to "Final_seconds_remain"), a guess
// at what the table holds there; the other entries play nothing.
void interface_sound(int id) {
  if (id >= 8 && id <= 11) play_game_sound(47 + id - 8);
}

// The scripts' foley ids: the library's id of the name, or its error code.
int script_foley_id(const char* name) {
  foley_id id = -1;
  const int code = audiolib_foley_get_id(name, &id);
  return code == 0 ? id : code;
}

// The first start-up step "audio": the platform's output. A machine without one runs silent (the
// library's start then says why, once).
bool audio_platform_step() {
  audiolib_platform_init();
  return true;
}

// The second start-up step "audio tables": the game audio layer starts the library (before the
// tables that name foleys are read) and its streaming types. A headless run, or one with a fixed
// frame time, steps the audio thread with the game's frames, so that its mix follows the game's
// clock and repeats; a windowed run's thread runs on its own.
bool audio_tables_step() {
  audiolib_thread_set_stepped(app_is_headless() || app_run_options().frame_time_us > 0);
  if (!game_audio_stream_types_register()) debug_printf("zvk: audio: %s\n", thread_scratch_text());
  if (game_audio_init()) audiolib_set_mix_tap(audio_exit_mix_tap, nullptr);
  return true;
}

// The audio thread's passes for the frame's time (stepped runs); the remainder waits for the next.
int64_t g_audio_step_us = 0;

void audio_thread_step_frame(float frame_time) {
  if (!audiolib_thread_stepped() || !game_audio_initialised()) return;
  g_audio_step_us += static_cast<int64_t>(frame_time * 1.0e6f + 0.5f);
  const int64_t ms = g_audio_step_us / 1000;
  g_audio_step_us -= ms * 1000;
  audiolib_thread_step(ms);
}

}  // namespace

bool audio_startup_install() {
  return startup_hook_replace(STARTUP_FIRST_INIT, "audio", audio_platform_step) &&
         startup_hook_replace(STARTUP_SECOND_INIT, "audio tables", audio_tables_step) &&
         shutdown_hook_add("game audio", game_audio_shutdown);
}

// The listener is the camera the last frame published, its velocity from the move since.
void game_audio_pass(float frame_time) {
  if (!game_audio_initialised()) return;
  static vector3 last_position;
  static bool have_last = false;
  const camera_controller& camera = camera_record();
  const vector3 position = camera.published_position;
  vector3 velocity;
  if (have_last && frame_time > 0.0f) velocity = (position - last_position) * (1.0f / frame_time);
  last_position = position;
  have_last = true;
  const matrix33& m = camera.published_orientation;
  const vector3 axes[3] = {m.forward, m.up, m.right};
  game_audio_update(velocity, position, axes);
  audio_thread_step_frame(frame_time);
}

// Once a frame at the render hand-off: the library's mode from the game state on top, and the
// recovery after a lost output device.
void audio_device_pass(float) {
  if (game_audio_initialised()) game_audio_set_state(game_state_top());
  audiolib_engine_update();
}

// MINIMAL: the audio subsystem: the other slots of audio_services keep their defaults (each named
// in its header) until it lands and installs its own here.
bool audio_services_wiring_install() {
  audio_services_get().foley_find = audio_standin_foley_find;
  audio_services_get().foley_get_id = audio_standin_foley_get_id;
  audio_services_get().sound_id_find = audio_foley_id;
  audio_services_get().foley_play_at_object = foley_at_object;
  audio_services_get().foley_play_at = step_sound;
  audio_services_get().foley_play_3d = foley_play;
  audio_services_get().foley_get_state = audio_standin_foley_get_state;
  audio_services_get().foley_stop = foley_stop;
  audio_services_get().foley_resume = audio_standin_foley_resume;
  audio_services_get().sound_set_position = audio_sound_set_position;
  audio_services_get().foley_set_volume = audio_standin_foley_set_volume;
  audio_services_get().sound_stop = audio_standin_sound_stop;
  audio_services_get().sound_audible_distance = audible_distance;
  audio_services_get().voice_line_find = voice_line_find;
  audio_services_get().voice_line_count = line_count;
  audio_services_get().line_entry = voice_line_entry_of;
  audio_services_get().persona_has_line = voice_persona_find_line;
  audio_services_get().persona_status = voice_persona_status;
  audio_services_get().line_reset_repeat = voice_line_reset_repeat;
  audio_services_get().line_can_play = voice_line_can_play;
  audio_services_get().line_is_radio = voice_line_is_radio;
  audio_services_get().voice_line_is_radio_for = line_is_radio_for;
  audio_services_get().line_play = voice_line_play;
  audio_services_get().radio_line_request = radio_line;
  audio_services_get().voice_persona_kind = persona_kind;
  // The vehicle tables' sound names, as the foley sounds that play them know them (interned ids);
  // their engine sounds and wave banks wait for the audio.
  audio_services_get().vehicle_foley_get_id = vehicle_foley_id;
  audio_services_get().wavebank_find = wavebank_by_name;
  script_audio_services_get().interface_sound_play = interface_sound;
  script_audio_services_get().foley_id = script_foley_id;
  activities_audio_services_get().sound_play = game_sound_by_name;
  // MINIMAL: the audio subsystem: the answers to the camera's questions (the shake foley, the
  // satellite view's sounds); their slots of audio_services keep their silent defaults.
  audio_services_get().horn_play = horn_play;
  audio_services_get().horn_set_position = horn_set_position;
  audio_services_get().horn_release = horn_release;
  audio_services_get().radio_line_from_character = radio_line_by_name;
  audio_services_get().voice_line_group_choose = voice_line_group_choose;
  audio_services_get().public_address_speaking = pa_speaker_active;
  audio_services_get().cloth_listener_position = audio_listener_position;
  audio_services_get().cloth_foley_play_3d = audio_standin_foley_play_3d;
  audio_services_get().loop_play = loop_play;
  audio_services_get().loop_release = loop_release;
  audio_services_get().turret_sound_play = sound_play;
  audio_services_get().turret_sound_length_ms = sound_length;
  audio_services_get().turret_foley_play = foley_play;
  audio_services_get().vehicle_foley_play = vehicle_foley_play;
  audio_services_get().foley_release = foley_release;
  audio_services_get().vehicle_foley_stop = audio_sound_stop;
  audio_services_get().vehicle_foley_playing = audio_sound_is_playing;
  audio_services_get().alr_release = audio_sound_stop;
  audio_services_get().vehicle_listener_position = listener_position;
  audio_services_get().sound_prepare = audio_sound_play_once;
  audio_services_get().weapon_sound_play = audio_sound_play;
  audio_services_get().alr_play = audio_alr_play;
  audio_services_get().weapon_sound_stop = audio_sound_stop;
  audio_services_get().flyby_sound = flyby_sound;
  return true;
}
