/*
 * Keeps the single table of audio callbacks; until it is filled, speaker events go nowhere and
 * each speaker offered is refused, and a reset returns to that.
 */
#include "destruction/audio_services.h"

#include "base/hook_table.h"

namespace {

void no_speaker(object_mover*, int, float) {}
bool speaker_refused(object_handle) { return false; }

constexpr destruction_audio_services DEFAULTS{no_speaker, speaker_refused};
destruction_audio_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(destruction_audio_services, g_services, DEFAULTS);

destruction_audio_services& destruction_audio_services_get() { return g_services; }
void destruction_audio_services_reset() { g_services = DEFAULTS; }
