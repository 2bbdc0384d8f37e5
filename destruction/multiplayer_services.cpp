/*
 * Keeps one changeable table of function pointers beside a constant set of defaults; the getter
 * returns a reference, so an installer assigns entries in place, and the reset puts all five back
 * together.
 */
#include "destruction/multiplayer_services.h"

#include "base/hook_table.h"

namespace {

void network_removal_default(object*) {}
int received_default(zvk_mover*) { return 0; }
void no_note(const vector3&, float) {}
void mover_nothing(object_mover*) {}

constexpr destruction_multiplayer_services DEFAULTS{network_removal_default, received_default, no_note, mover_nothing,
                                                    nullptr};
destruction_multiplayer_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(destruction_multiplayer_services, g_services, DEFAULTS);

destruction_multiplayer_services& destruction_multiplayer_services_get() { return g_services; }
void destruction_multiplayer_services_reset() { g_services = DEFAULTS; }
