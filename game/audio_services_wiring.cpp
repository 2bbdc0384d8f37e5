#include "game/audio_services_wiring.h"

#include <cstring>

#include "activities/audio_services.h"
#include "app/entry.h"
#include "app/game_state.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "audio/audio_exit_line.h"
#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_banks.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/voice_layer.h"
#include "audio/game_audio.h"
#include "audio/game_audio_stream.h"
#include "audio/game_sounds.h"
#include "audio/music.h"
#include "audio/pa_draw.h"
#include "audio/radio.h"
#include "audio/voice_lines.h"
#include "base/message.h"
#include "camera/camera_controller.h"
#include "characters/character_table.h"
#include "characters/footsteps.h"
#include "characters/human.h"
#include "characters/human_voice.h"
#include "characters/player.h"
#include "platform/audio/audio_engine.h"
#include "script/audio_services.h"
#include "services/audio_services.h"
#include "vehicles/vehicle_audio_hooks.h"
#include "world/level/saved_world.h"

namespace {

void foley_at_object(int foley_id, object_handle owner) { game_audio_play_at_object(owner, foley_id); }
// A human's sounds (its steps, landings, jumps): 2D for the local player, else at the human.
void sound_at_human(int foley, const human* h) {
  if (h) game_sounds_play_at_object(foley, h->handle, h->position);
}
int foley_play(int id, const vector3& position) { return game_sounds_play(id, &position); }
void foley_stop(int sound) { game_sounds_stop(sound, 0); }
void sound_stop(int32_t sound) { game_sounds_stop(sound, 0); }

// The ladder's loop at a death: stopped; true when the library still knew the instance.
bool ladder_foley_stop(int32_t foley) {
  const bool known = game_sounds_state(foley) != AUDIO_STATE_INVALID;
  game_sounds_stop(foley, 0);
  return known;
}

int vehicle_foley_id(const char* name, int* id) {
  const foley_id found = game_sounds_foley_find(name);
  if (id) *id = found;
  return found == -1 ? -1 : 0;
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

// ---- the characters' game sounds ----
// A sound of the game audio table by name: the local player's own heard everywhere, another
// player's at him.
int32_t game_sound_at_player(const char* name, const player* p, bool local) {
  const foley_id id = game_sounds_named_id(name);
  if (id == -1) return -1;
  if (local || !p) return game_sounds_play(game_audio_two_d_of(id), nullptr);
  return game_sounds_play(game_audio_three_d_of(id), &p->position);
}

void vehicle_hit_sound(human* h, const vector3& position, float intensity, bool run_over) {
  human_play_vehicle_hit_sound(position, h, intensity, run_over);
}

// The landing sound of the human's footstep set.
void landing_sound(human* h) {
  if (h && h->info && h->info->footsteps) sound_at_human(h->info->footsteps->land_foley, h);
}

// ---- the interface's sounds by name (the camera's, the campaign's, the activity nodes') ----
void sound_2d(const char* name) { game_sounds_play_2d(name); }
int32_t sound_loop_start(const char* name) { return game_sounds_play_2d(name); }
void sound_release(int32_t instance, int32_t fade_ms) { game_sounds_stop(instance, fade_ms); }
// The camera shake's foley, its intensity in the play's parameters.
int shake_foley(const char* foley, float intensity) { return game_sounds_play_2d(foley, intensity); }
void impact_foley(int32_t foley, const vector3& point, float volume) { game_sounds_play(foley, &point, volume); }

void sounds_pause(bool music) { audiolib_pause(true, music); }
void sounds_resume(bool music) { audiolib_resume(true, music); }
// The library's mode follows the game state on top as the stack changes, so that a pause screen's
// mode holds while the gameplay frame (and its pass at the render hand-off) does not run.
void game_state_changed(int top_state) {
  if (game_audio_initialised()) game_audio_set_state(top_state);
}

// ---- the vehicles' foley sounds and the horn ----
int vehicle_foley_play(int foley, const vector3* position) { return game_sounds_play(foley, position); }
void vehicle_foley_stop(int instance, int32_t fade_ms) { game_sounds_stop(instance, fade_ms); }
bool listener_position(vector3* out) { return game_sounds_listener(out); }
int horn_play(int sound, const vector3& position, const vector3&) { return game_sounds_alr_play(sound, &position); }

// ---- the weapons' and turrets' sounds ----
int loop_play(int sound, const vector3& position) { return game_sounds_alr_play(sound, &position); }
// The turret's turning loop, released over the library's usual 100 ms.
void loop_release(int instance) { game_sounds_stop(instance, GAME_SOUNDS_RELEASE_FADE_MS); }
int turret_sound_play(int sound, const vector3& position, int32_t delay_ms) {
  return game_sounds_play(sound, &position, 1.0f, delay_ms);
}
void turret_foley_play(const char* name, const vector3& position) { game_sounds_play_named(name, &position); }
int weapon_sound_play(int sound, const vector3& position, float volume) {
  return game_sounds_play(sound, &position, volume);
}
int alr_play(int sound, const vector3& position, float volume) {
  return game_sounds_alr_play(sound, &position, volume);
}
void alr_release(int instance, int32_t ms) { game_sounds_stop(instance, ms); }
// A weapon's sounds made ready before its first shot: a play loads no bank (the library loads them
// at start-up) and a sound finds its cue at its first play, so nothing is left to do. Played once
// here, the weapon's sounds (fire, reload, empty) would all sound at once, heard everywhere,
// whenever a character anywhere takes a weapon into use.
void sound_prepare(int, uint32_t) {}

void flyby_sound(const vector3& point) { game_sounds_play_named("WEP_ROUND_FLYBY", &point); }

// ---- the cloth's flaps ----
vector3 cloth_listener() {
  vector3 at;
  return game_sounds_listener(&at) ? at : vector3{};
}
void cloth_foley(int sound, const vector3& position) { game_sounds_play(sound, &position); }

// The vehicles' wave banks by name: the library's in-memory wave bank of that name, else its
// streaming one; -1 for a name the bank tables do not hold.
int wavebank_by_name(const char* name) { return audiolib_wavebank_find(name, BANK_TYPE_WAVE_MEMORY); }

// A sound of the game audio table, played as the interface plays its sounds (no position).
void play_game_sound(int kind) {
  if (kind < 0 || kind >= GAME_AUDIO_SOUND_KINDS) return;
  const foley_id id = game_audio_sounds()[kind];
  if (id != 0 && id != -1) audiolib_foley_play(id);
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

// The listener is the camera the last frame published, its velocity from the move since; the music
// follows the frame's situation before the audio thread plays the frame.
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
  music_update(0);
  audio_thread_step_frame(frame_time);
}

// Once a frame at the render hand-off: the library's mode from the game state on top, and the
// recovery after a lost output device.
void audio_device_pass(float) {
  if (game_audio_initialised()) game_audio_set_state(game_state_top());
  audiolib_engine_update();
}

// The audio's one installer: every slot of the audio services the library and the game audio
// layer answer; the voices', radio's and public address's slots keep what they have.
bool audio_services_wiring_install() {
  audio_services& a = audio_services_get();
  a.foley_play = sound_2d;
  a.sounds_pause = sounds_pause;
  a.sounds_resume = sounds_resume;
  a.game_state_changed = game_state_changed;
  a.shake_foley_play = shake_foley;
  a.foley_playing = game_sounds_playing;
  a.sound_play = sound_2d;
  a.sound_loop_start = sound_loop_start;
  a.sound_release = sound_release;
  a.foley_find = game_sounds_foley_find;
  a.foley_get_id = audiolib_foley_get_id;
  a.sound_id_find = game_sounds_foley_find;
  a.foley_play_at_object = foley_at_object;
  a.foley_play_at = sound_at_human;
  a.foley_play_3d = foley_play;
  a.foley_get_state = game_sounds_state;
  a.foley_stop = foley_stop;
  a.foley_resume = game_sounds_resume;
  a.foley_set_volume = game_sounds_set_volume;
  a.sound_stop = sound_stop;
  a.ladder_foley_stop = ladder_foley_stop;
  a.sound_length_ms = game_sounds_instance_length_ms;
  a.sound_audible_distance = game_sounds_audible_distance;
  a.game_sound_play = game_sound_at_player;
  a.game_sound_stop = game_sounds_stop;
  a.vehicle_hit_sound = vehicle_hit_sound;
  a.play_landing_sound = landing_sound;
  a.voice_line_find = voice_line_find;
  a.voice_line_count = line_count;
  a.line_entry = voice_line_entry_of;
  a.persona_has_line = voice_persona_find_line;
  a.persona_status = voice_persona_status;
  a.line_reset_repeat = voice_line_reset_repeat;
  a.line_can_play = voice_line_can_play;
  a.line_is_radio = voice_line_is_radio;
  a.voice_line_is_radio_for = line_is_radio_for;
  a.line_play = voice_line_play;
  a.radio_line_request = radio_line;
  a.voice_persona_kind = persona_kind;
  a.wavebank_find = wavebank_by_name;
  a.foley = sound_2d;
  a.impact_foley = impact_foley;
  a.radio_line_from_character = radio_line_by_name;
  a.voice_line_group_choose = voice_line_group_choose;
  a.public_address_speaking = pa_speaker_active;
  a.cloth_listener_position = cloth_listener;
  a.cloth_foley_play_3d = cloth_foley;
  a.vehicle_foley_get_id = vehicle_foley_id;
  a.vehicle_foley_play = vehicle_foley_play;
  a.foley_release = game_sounds_release;
  a.vehicle_foley_stop = vehicle_foley_stop;
  a.vehicle_foley_playing = game_sounds_playing;
  a.alr_release = alr_release;
  a.vehicle_listener_position = listener_position;
  a.horn_play = horn_play;
  a.horn_set_position = game_sounds_set_position;
  a.horn_release = alr_release;
  a.loop_play = loop_play;
  a.loop_release = loop_release;
  a.turret_sound_play = turret_sound_play;
  a.turret_sound_length_ms = game_sounds_length_ms;
  a.turret_foley_play = turret_foley_play;
  a.weapon_sound_play = weapon_sound_play;
  a.alr_play = alr_play;
  a.weapon_sound_playing = game_sounds_playing;
  a.sound_set_position = game_sounds_set_position;
  a.weapon_sound_stop = game_sounds_stop;
  a.sound_prepare = sound_prepare;
  a.flyby_sound = flyby_sound;
  a.music_stop_for_death = music_stop_for_death;
  script_audio_services_get().interface_sound_play = interface_sound;
  script_audio_services_get().foley_id = script_foley_id;
  script_audio_services_get().music_threshold_index = music_state_from_suffix;
  script_audio_services_get().music_progression_restart = music_progression_restart;
  script_audio_services_get().music_mission_complete = music_mission_complete;
  activities_audio_services_get().sound_play = sound_2d;
  activities_audio_services_get().music_start = music_activity_start;
  activities_audio_services_get().music_stop = music_activity_stop;
  activities_audio_services_get().voice_persona_known = [](const char* name) {
    return voice_persona_find(name) != nullptr;
  };
  activities_audio_services_get().voice_line_find = [](const char* name) { return int32_t{voice_line_find(name)}; };
  saved_world_music_install({music_progression_reset});
  return true;
}
