/*
 * Keeps the live table of activity hooks that destruction code calls, with defaults that do
 * nothing or answer false. Installed hooks replace fields of that table, and a reset discards
 * them.
 */
#include "destruction/activity_services.h"

#include "base/hook_table.h"

namespace {

bool no() { return false; }
void no_activity(zvk_mover*, float, float) {}
void notify_default(zvk_mover*) {}
void relevant_default(object_handle, object_handle) {}
void damager_default(zvk_mover*, object_handle, bool) {}
void destroyed_none(general_mover*, object_handle) {}
void activity_nothing(object_mover*, object_handle, int) {}
bool never_liberated(uint32_t) { return false; }
void control_nothing(uint32_t, float, bool) {}

// Filled by position, so the entries must match the field order in the struct. The compiler
// catches a swap between different signatures, but the three uses of the same function at places
// one, two and eight look alike to it.
constexpr destruction_activity_services DEFAULTS{no,
                                                 no,
                                                 no_activity,
                                                 notify_default,
                                                 relevant_default,
                                                 damager_default,
                                                 destroyed_none,
                                                 no,
                                                 activity_nothing,
                                                 never_liberated,
                                                 control_nothing};
destruction_activity_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(destruction_activity_services, g_services, DEFAULTS);

destruction_activity_services& destruction_activity_services_get() { return g_services; }
// Assigns into the existing object, so references already handed out see the defaults at once.
void destruction_activity_services_reset() { g_services = DEFAULTS; }
