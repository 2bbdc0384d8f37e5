#include "script/audio_services.h"

#include "base/hook_table.h"

namespace {

// MINIMAL: the audio subsystem: the voice and public-address tables; no name is known (the
// foley ids are the library's once the game installs them).
int no_row(const char*) { return -1; }
// Until the game installs the music control, every threshold name reads as silence (0) and the
// mission layer's music calls do nothing.
int no_threshold(const char*) { return 0; }
void no_restart() {}
void no_completion(const char*) {}
// MINIMAL: the audio subsystem: the dialogue system; it holds no line.
bool no_dialogue_line(uint32_t) { return false; }

constexpr int SOUNDS_KEPT = 16;
int g_sounds_played = 0;
int g_sounds[SOUNDS_KEPT] = {};

// The interface sounds asked for, recorded until the game installs its player (tests read them).
void record_interface_sound(int id) { g_sounds[g_sounds_played++ % SOUNDS_KEPT] = id; }

constexpr script_audio_services DEFAULTS{
    .voice_line_find = no_row,
    .voice_persona_index = no_row,
    .unlocking_group_index = no_row,
    .foley_id = no_row,
    .pa_group_index = no_row,
    .music_threshold_index = no_threshold,
    .interface_sound_play = record_interface_sound,
    .music_progression_restart = no_restart,
    .music_mission_complete = no_completion,
    .dialogue_holds_line = no_dialogue_line,
};
script_audio_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(script_audio_services, g_services, DEFAULTS);

script_audio_services& script_audio_services_get() { return g_services; }
void script_audio_services_reset() { g_services = DEFAULTS; }

int script_interface_sounds_played() { return g_sounds_played; }
int script_interface_sound_last(int back) {
  if (back < 0 || back >= SOUNDS_KEPT || back >= g_sounds_played) return -1;
  return g_sounds[(g_sounds_played - 1 - back) % SOUNDS_KEPT];
}
void script_interface_sounds_clear() { g_sounds_played = 0; }
