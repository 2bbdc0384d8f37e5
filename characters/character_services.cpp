/*
 * Keeps the one set of function pointers through which the character code asks about items,
 * effects and spawn types. It starts as a copy of DEFAULTS, so each call has a target before the
 * game installs its own functions, and a reset copies the defaults back.
 */
#include "characters/character_services.h"

#include "base/hook_table.h"

namespace {

int no_effect(const char*) { return -1; }
const item_info* no_item(const char*) { return nullptr; }
bool cannot_scope(const inventory_item_info*) { return false; }
bool no_item_view(const item_info*, character_item_view*) { return false; }
int no_spawn_type(stream2_container*) { return -1; }
bool keep_nothing(int) { return true; }

constexpr character_services DEFAULTS{.effect_find_index = no_effect,
                                      .item_info_find = no_item,
                                      .inventory_item_can_scope = cannot_scope,
                                      .item_info_view = no_item_view,
                                      .spawn_type_register = no_spawn_type,
                                      .spawn_type_keep = keep_nothing};
character_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(character_services, g_services, DEFAULTS);

// The reference is writable, so an installer sets its functions through it.
character_services& character_services_get() { return g_services; }
void character_services_reset() { g_services = DEFAULTS; }
