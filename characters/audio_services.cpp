#include "characters/audio_services.h"

#include "base/hook_table.h"

namespace {

// Also serves as the default for sound ids and voice lines, so -1 has to mean "not found" for all
// three lookups.
int no_foley(const char*) { return -1; }
// The int behind the pointer is not written; a caller must go by the -1 and not read it.
int no_foley_id(const char*, int*) { return -1; }
void no_foley_at_object(int, object_handle) {}
void no_foley_at(int, const human*) {}
int no_foley_play(int, const vector3&) { return -1; }
// Any handle reads as invalid, so a caller polling a sound sees no playing one.
int invalid_state(int) { return AUDIO_STATE_INVALID; }
void no_sound(int) {}
void no_move(int, const vector3&) {}
void no_volume(int, float, int32_t) {}
void no_sound_stop(int32_t) {}
bool no_ladder_foley(int32_t) { return false; }
// An unknown length is -1, not 0, and must not be used as a duration unchecked.
int32_t no_length(int) { return -1; }
float no_distance(int) { return 0.0f; }
int32_t no_game_sound(const char*, const player*, bool) { return -1; }
void no_game_sound_stop(int32_t, int32_t) {}
void no_landing_sound(human*) {}
void no_music(int, int) {}
// With a count of zero, a loop over the voice lines runs no turn and asks for no entry.
int no_lines(bool) { return 0; }
// Returns false with the entry unwritten, so its contents count only after a true result.
bool no_entry(int, const voice_persona*, voice_line_entry*) { return false; }
bool lacks_line(const voice_persona*, int) { return false; }
// Gives the same status for every persona, null included, in line with lacks_line above.
int status_refused(const voice_persona*) { return VOICE_NO_SUCH_LINE; }
void no_reset(int) {}
int can_play(int, const voice_persona*, int32_t) { return 0; }
bool not_radio(int) { return false; }
bool not_radio_for(int, int) { return false; }
// None of the output pointers is written on this refusal; callers that read them after a false
// result see their own earlier values.
bool no_play(int, voice_persona*, const vector3*, int, int*, bool, bool, bool, object*, uint16_t*, int*) {
  return false;
}
void no_radio(int, human*, int) {}
void no_line(int) {}
// The record stays as the caller left it.
bool no_lip_sync(const voice_persona*, int32_t, lip_sync_record*) { return false; }
int no_persona_kind(const human*) { return -1; }
voice_persona* no_persona(const char*) { return nullptr; }
uint32_t no_persona_flags(const voice_persona*) { return 0; }
bool no_persona_data(const voice_persona*) { return false; }
int no_personas_loaded() { return 0; }
// The request is dropped, and no_persona_data keeps answering false. Code that requests a persona
// must not block until its data is ready while these defaults are in place.
void no_persona_request(voice_persona*) {}

constexpr character_audio_services DEFAULTS{.foley_find = no_foley,
                                            .foley_get_id = no_foley_id,
                                            .sound_id_find = no_foley,
                                            .foley_play_at_object = no_foley_at_object,
                                            .foley_play_at = no_foley_at,
                                            .foley_play_3d = no_foley_play,
                                            .foley_get_state = invalid_state,
                                            .foley_stop = no_sound,
                                            .foley_resume = no_sound,
                                            .foley_set_position = no_move,
                                            .foley_set_volume = no_volume,
                                            .sound_stop = no_sound_stop,
                                            .ladder_foley_stop = no_ladder_foley,
                                            .sound_length_ms = no_length,
                                            .sound_audible_distance = no_distance,
                                            .game_sound_play = no_game_sound,
                                            .game_sound_stop = no_game_sound_stop,
                                            .vehicle_hit_sound = human_audio_stand_in_vehicle_hit_sound,
                                            .play_landing_sound = no_landing_sound,
                                            .music_stop_for_death = no_music,
                                            .voice_line_find = no_foley,
                                            .voice_line_count = no_lines,
                                            .line_entry = no_entry,
                                            .persona_has_line = lacks_line,
                                            .persona_status = status_refused,
                                            .line_reset_repeat = no_reset,
                                            .line_can_play = can_play,
                                            .line_is_radio = not_radio,
                                            .voice_line_is_radio_for = not_radio_for,
                                            .line_play = no_play,
                                            .radio_line_request = no_radio,
                                            .ally_voice_line = no_line,
                                            .lip_sync_data = no_lip_sync,
                                            .voice_persona_kind = no_persona_kind,
                                            .voice_persona_find = no_persona,
                                            .voice_persona_flags = no_persona_flags,
                                            .voice_persona_data_ready = no_persona_data,
                                            .voice_persona_loaded_count = no_personas_loaded,
                                            .voice_persona_request = no_persona_request};
// A separate, writable copy: replacing an entry here leaves DEFAULTS intact for the reset.
character_audio_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(character_audio_services, g_services, DEFAULTS);

// Hands out the live table itself, so an entry assigned through the reference takes effect for
// every later call made through it.
character_audio_services& character_audio_services_get() { return g_services; }
// Overwrites the entries in place. References from the getter stay valid, but every replaced entry
// is lost and has to be set again.
void character_audio_services_reset() { g_services = DEFAULTS; }
