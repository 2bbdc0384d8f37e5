/*
 * Holds the one table of audio callbacks; it starts with, and resets to, functions that do
 * nothing, so callers need no test for missing audio.
 */
#include "app/audio_services.h"

#include "base/hook_table.h"

namespace {

void no_op_music(bool) {}

constexpr app_audio_services DEFAULTS{no_op_music, no_op_music};
app_audio_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(app_audio_services, g_services, DEFAULTS);

app_audio_services& app_audio_services_get() { return g_services; }
void app_audio_services_reset() { g_services = DEFAULTS; }
