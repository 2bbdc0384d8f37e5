/*
 * Supplies the silent answers for the audio table, so that its callers can call a slot before the
 * game installs a real audio library. The small functions ignore their arguments and return a
 * fixed refusal, zero or nothing. WAITING binds them to the slots and is the starting value of two
 * tables: the live one that callers read, and the defaults it returns to. A reset copies the
 * defaults over the live table, so whatever was installed in the live table is lost, while a
 * change made to the defaults survives.
 */
#include "services/audio_services.h"

#include "base/hook_table.h"

namespace {

// The silent defaults of the slots the game fills with the audio library's answers (tests that
// run without it hear nothing).
void no_foley(const char*) {}

object* no_loudspeaker() { return nullptr; }

// Serves both the pause and the resume of sounds, so the two stay balanced however often they are
// called.
void no_op_music(bool) {}

void no_mode(int) {}

// MINIMAL: the audio subsystem: the radio voice-line queue; no line is queued.
void no_voice_line(object*, int) {}

// Shared by every slot that asks a yes-or-no question of a single int: the instance-playing tests
// and also line_is_radio. To change the answer for one of them, give that slot its own function,
// or the others change with it.
bool foley_not_playing(int) { return false; }

int32_t no_loop(const char*) { return -1; }

void no_release(int32_t, int32_t) {}

// Stands for three name lookups: foley, sound id and voice line. The -1 is the "none" value of
// each, so a caller that checks the id skips the play.
int no_foley_character(const char*) { return -1; }

// The -1 is the "not running" code, and the id is left unwritten, so a caller must test the result
// before reading it.
int no_foley_id(const char*, int*) { return -1; }

void no_foley_at_object(int, object_handle) {}

void no_foley_at(int, const human*) {}

int no_foley_play(int, const vector3&) { return -1; }

// Answers -104 for any instance, not AUDIO_STATE_IDLE (0), so a caller can tell an instance that
// was never known from one that stopped or finished.
int invalid_state(int) { return AUDIO_STATE_INVALID; }

// The common no-op for commands that take one int, whether that is an instance, an engine handle
// or a voice line.
void no_sound(int) {}

void no_volume(int, float, int32_t) {}

void no_sound_stop(int32_t) {}

bool no_ladder_foley(int32_t) { return false; }

// Here -1 means the length cannot be told, which differs from a length of 0 ms; the turret slot
// uses its own function, which answers 0.
int32_t no_length(int) { return -1; }

float no_distance(int) { return 0.0f; }

int32_t no_game_sound(const char*, const player*, bool) { return -1; }

void no_landing_sound(human*) {}

void no_music(int, int) {}

int no_lines(bool) { return 0; }

// Returns false with the output entry untouched, so its contents mean nothing unless the call
// succeeds.
bool no_entry(int, const voice_persona*, voice_line_entry*) { return false; }

bool lacks_line(const voice_persona*, int) { return false; }

// Every persona, null included, gets the status 2, since the pointer is never read.
int status_refused(const voice_persona*) { return VOICE_NO_SUCH_LINE; }

// 0 means that the repeat rules allow the line, so this check does not stop a caller; the refusal
// comes later, from no_play returning false.
int can_play(int, const voice_persona*, int32_t) { return 0; }

bool not_radio_for(int, int) { return false; }

// Reports that the line did not start and writes none of the sound, radio message and mouth
// outputs. Callers that read those after a false result see whatever they held before.
bool no_play(int, voice_persona*, const vector3*, int, int*, bool, bool, bool, object*, uint16_t*, int*) {
  return false;
}

void no_radio(int, human*, int) {}

bool no_lip_sync(const voice_persona*, int32_t, lip_sync_record*) { return false; }

int no_persona_kind(const human*) { return -1; }

voice_persona* no_persona(const char*) { return nullptr; }

uint32_t no_persona_flags(const voice_persona*) { return 0; }

bool no_persona_data(const voice_persona*) { return false; }

int no_personas_loaded() { return 0; }

void no_persona_request(voice_persona*) {}

void no_foley_debris(int32_t, const vector3&, float) {}

void no_speaker(object_mover*, int, float) {}

// False is the same answer as a full speaker list, so the caller must take the mover as not added.
bool speaker_refused(object_handle) { return false; }

// Also fills the other slots that take an int and a position: the cloth foley play, the foley
// release, and the horn and weapon sound moves.
void engine_set_position(int, const vector3&) {}

// Until the turrets, occupants, damage, cover, tracks and engine sounds of the vehicles land,
// each of these does nothing (those later pieces install theirs).
void nothing(vehicle*) {}

bool waiting_voice_line_play(object_handle, int, const vector3&) { return false; }
int waiting_engine_sound_find(const char*) { return 0; }
int waiting_engine_sound_wavebank(int) { return 0; }
// Returns handle 0 rather than -1, for engine sounds and for vehicle foley alike. The playing test
// still answers false for it: start gives 0, then engine_playing(0) is false.
int waiting_engine_start(int, const vector3*) { return 0; }
void waiting_engine_set_params(int, float, float, float, float) {}
int no_shake_foley(const char*, float) { return -1; }
void no_vehicle_hit_sound(human*, const vector3&, float, bool) {}
// The default until the game installs the audio library's listener: none.
bool listener_position(vector3*) { return false; }
// The defaults until the game installs the audio library's attack-loop-release sounds: the horn
// plays nothing but keeps its time and flags.
int no_horn_play(int, const vector3&, const vector3&) { return -1; }
// Accepts the -1 that no_horn_play hands out, so a horn can go through its whole play, move and
// release sequence without a sound.
void no_horn_release(int, int32_t) {}
void no_radio_line(const char*, object_handle, int) {}
int no_line_2(int) { return -1; }
bool no_announcement() { return false; }
// Returns a value-initialised vector, because this slot has no way to say that there is no
// listener, unlike listener_position, which returns false.
vector3 no_listener() { return {}; }
int no_sound_2(int, const vector3&, int32_t) { return -1; }
int32_t no_length_2(int) { return 0; }
void no_foley_turret(const char*, const vector3&) {}
void no_prepare(int, uint32_t) {}
int no_sound_weapon(int, const vector3&, float) { return -1; }
void no_flyby_sound(const vector3&) {}
int waiting_vehicle_foley_get_id(const char*, int*) { return 0; }
// Designated initialisers must follow the order in which the struct declares its slots. A slot
// left out here would compile as a null pointer and crash at its first call, so a new slot in the
// header needs an entry at the matching place.
constexpr audio_services WAITING{.pa_loudspeaker = no_loudspeaker,
                                 .foley_play = no_foley,
                                 .sounds_pause = no_op_music,
                                 .sounds_resume = no_op_music,
                                 .game_state_changed = no_mode,
                                 .shake_foley_play = no_shake_foley,
                                 .foley_playing = foley_not_playing,
                                 .sound_play = no_foley,
                                 .sound_loop_start = no_loop,
                                 .sound_release = no_release,
                                 .foley_find = no_foley_character,
                                 .foley_get_id = no_foley_id,
                                 .sound_id_find = no_foley_character,
                                 .foley_play_at_object = no_foley_at_object,
                                 .foley_play_at = no_foley_at,
                                 .foley_play_3d = no_foley_play,
                                 .foley_get_state = invalid_state,
                                 .foley_stop = no_sound,
                                 .foley_resume = no_sound,
                                 .foley_set_volume = no_volume,
                                 .sound_stop = no_sound_stop,
                                 .ladder_foley_stop = no_ladder_foley,
                                 .sound_length_ms = no_length,
                                 .sound_audible_distance = no_distance,
                                 .game_sound_play = no_game_sound,
                                 .game_sound_stop = no_release,
                                 .vehicle_hit_sound = no_vehicle_hit_sound,
                                 .play_landing_sound = no_landing_sound,
                                 .music_stop_for_death = no_music,
                                 .voice_line_find = no_foley_character,
                                 .voice_line_count = no_lines,
                                 .line_entry = no_entry,
                                 .persona_has_line = lacks_line,
                                 .persona_status = status_refused,
                                 .line_reset_repeat = no_sound,
                                 .line_can_play = can_play,
                                 .line_is_radio = foley_not_playing,
                                 .voice_line_is_radio_for = not_radio_for,
                                 .line_play = no_play,
                                 .radio_line_request = no_radio,
                                 .ally_voice_line = no_sound,
                                 .lip_sync_data = no_lip_sync,
                                 .voice_persona_kind = no_persona_kind,
                                 .voice_persona_find = no_persona,
                                 .voice_persona_flags = no_persona_flags,
                                 .voice_persona_data_ready = no_persona_data,
                                 .voice_persona_loaded_count = no_personas_loaded,
                                 .voice_persona_request = no_persona_request,
                                 .speaker_event = no_speaker,
                                 .speaker_add = speaker_refused,
                                 .voice_line = no_voice_line,
                                 .engine_sound_find = waiting_engine_sound_find,
                                 .engine_sound_wavebank = waiting_engine_sound_wavebank,
                                 .wavebank_find = waiting_engine_sound_find,
                                 .engine_start = waiting_engine_start,
                                 .engine_set_params = waiting_engine_set_params,
                                 .engine_set_position = engine_set_position,
                                 .engine_playing = foley_not_playing,
                                 .engine_restart = no_sound,
                                 .engine_fade_out = no_sound,
                                 .engine_stop = no_sound,
                                 .voice_lines_cancel = nothing,
                                 .foley = no_foley,
                                 .impact_foley = no_foley_debris,
                                 .voice_line_play = waiting_voice_line_play,
                                 .radio_line_from_character = no_radio_line,
                                 .voice_line_group_choose = no_line_2,
                                 .public_address_speaking = no_announcement,
                                 .cloth_listener_position = no_listener,
                                 .cloth_foley_play_3d = engine_set_position,
                                 .vehicle_foley_get_id = waiting_vehicle_foley_get_id,
                                 .vehicle_foley_play = waiting_engine_start,
                                 .foley_release = engine_set_position,
                                 .vehicle_foley_stop = no_horn_release,
                                 .vehicle_foley_playing = foley_not_playing,
                                 .alr_release = no_horn_release,
                                 .vehicle_listener_position = listener_position,
                                 .horn_play = no_horn_play,
                                 .horn_set_position = engine_set_position,
                                 .horn_release = no_horn_release,
                                 .loop_play = no_foley_play,
                                 .loop_release = no_sound,
                                 .turret_sound_play = no_sound_2,
                                 .turret_sound_length_ms = no_length_2,
                                 .turret_foley_play = no_foley_turret,
                                 .weapon_sound_play = no_sound_weapon,
                                 .alr_play = no_sound_weapon,
                                 .weapon_sound_playing = foley_not_playing,
                                 .sound_set_position = engine_set_position,
                                 .weapon_sound_stop = no_music,
                                 .sound_prepare = no_prepare,
                                 .flyby_sound = no_flyby_sound};
// Both tables are copied from a constant, so they are filled before any dynamic initialiser runs,
// and static objects in other files can already use them.
audio_services g_defaults = WAITING;
audio_services g_services = WAITING;

}  // namespace

HOOK_TABLE_DEFINE(audio_services, g_services, g_defaults);

// Gives a reference to the live table itself: assigning to a slot through it changes what all
// later callers reach.
audio_services& audio_services_get() { return g_services; }
audio_services& audio_services_defaults() { return g_defaults; }
void audio_services_reset() { g_services = g_defaults; }
