#include "camera/audio_services.h"

#include "base/hook_table.h"

namespace {

bool foley_not_playing(int) { return false; }
// Returns the no-instance value, since no loop was started.
int32_t no_loop(const char*) { return -1; }
void no_release(int32_t, int32_t) {}

constexpr camera_audio_services DEFAULTS{.shake_foley_play = camera_audio_stand_in_shake_foley,
                                         .foley_playing = foley_not_playing,
                                         .sound_play = camera_audio_stand_in_sound_play,
                                         .sound_loop_start = no_loop,
                                         .sound_release = no_release};
camera_audio_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(camera_audio_services, g_services, DEFAULTS);

camera_audio_services& camera_audio_services_get() { return g_services; }
void camera_audio_services_reset() { g_services = DEFAULTS; }
