#include "activities/audio_services.h"

#include "base/hook_table.h"

namespace {

// Until the game installs the music control the activity music neither starts nor stops.
void no_music(int) {}
void no_music_stop(bool) {}
// Silent until the game installs its game sounds.
void no_sound(const char*) {}
// MINIMAL: the audio subsystem: the voice persona residency; every binding is made and done at
// once.
bool bound(const activity_record*, object_handle) { return true; }
void no_unbind(object_handle) {}
bool persona_done(object_handle) { return true; }
// MINIMAL: the audio subsystem: the propaganda kiosks; no line is unlocked.
void no_kiosk(const activity_record*) {}
// MINIMAL: the audio subsystem: the radio; no line waits.
bool no_radio() { return false; }
// MINIMAL: the audio subsystem: the voice lines by name; the player's persona has no such line.
bool no_voice_line(object_handle, const char*) { return false; }
// Until the game installs the voice tables every persona a record names is taken and no line is
// known.
bool any_persona(const char*) { return true; }
int32_t no_line_id(const char*) { return -1; }

constexpr activities_audio_services DEFAULTS{
    .music_start = no_music,
    .music_stop = no_music_stop,
    .sound_play = no_sound,
    .persona_bind = bound,
    .persona_unbind = no_unbind,
    .persona_done = persona_done,
    .kiosk_lines_unlock = no_kiosk,
    .radio_line_pending = no_radio,
    .player_voice_line = no_voice_line,
    .voice_persona_known = any_persona,
    .voice_line_find = no_line_id,
};
activities_audio_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(activities_audio_services, g_services, DEFAULTS);

activities_audio_services& activities_audio_services_get() { return g_services; }
void activities_audio_services_reset() { g_services = DEFAULTS; }
