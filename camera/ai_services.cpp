/*
 * Keeps the camera's switch to the AI in a writable table; until replaced, and after a reset, it
 * discards its argument.
 */
#include "camera/ai_services.h"

#include "base/hook_table.h"

namespace {

void no_switch(bool) {}

constexpr camera_ai_services DEFAULTS{.ai_ignore_player_set = no_switch};
camera_ai_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(camera_ai_services, g_services, DEFAULTS);

camera_ai_services& camera_ai_services_get() { return g_services; }
void camera_ai_services_reset() { g_services = DEFAULTS; }
