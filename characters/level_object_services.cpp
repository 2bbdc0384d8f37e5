/*
 * Holds one shared callback table, which starts as the defaults, is changed through the returned
 * reference and is restored by the reset.
 */
#include "characters/level_object_services.h"

#include "base/hook_table.h"

namespace {

// An empty function instead of null keeps the default entry callable without a test.
void no_cover_note(object*, human*) {}
bool node_use_starts(player*, object*) { return true; }

constexpr character_level_object_services DEFAULTS{.cover_node_note_death = no_cover_note,
                                                   .node_use_can_start = node_use_starts};
character_level_object_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(character_level_object_services, g_services, DEFAULTS);

character_level_object_services& character_level_object_services_get() { return g_services; }
void character_level_object_services_reset() { g_services = DEFAULTS; }
