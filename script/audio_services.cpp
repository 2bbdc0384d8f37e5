#include "script/audio_services.h"

#include "base/hook_table.h"

namespace {

// MINIMAL: the audio subsystem: the voice, foley and public-address tables; no name is known.
int no_row(const char*) { return -1; }
// MINIMAL: the audio subsystem: the music control; every threshold name reads as silence (0).
int no_threshold(const char*) { return 0; }

constexpr script_audio_services DEFAULTS{
    .voice_line_find = no_row,
    .voice_persona_index = no_row,
    .unlocking_group_index = no_row,
    .foley_id = no_row,
    .pa_group_index = no_row,
    .music_threshold_index = no_threshold,
};
script_audio_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(script_audio_services, g_services, DEFAULTS);

script_audio_services& script_audio_services_get() { return g_services; }
void script_audio_services_reset() { g_services = DEFAULTS; }
