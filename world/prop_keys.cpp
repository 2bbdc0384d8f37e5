/*
 * Expands the key list twice, first into the key objects and then into a table of their addresses
 * in the same order.
 */
#include "world/prop_keys.h"

#define WORLD_PROP_KEY_DEFINE(name) const prop_key pk_##name{#name};
// The header's extern declarations must be seen first: a const object at namespace scope is
// otherwise private to its source file, and other modules could not link to it.
WORLD_PROP_KEYS(WORLD_PROP_KEY_DEFINE)
#undef WORLD_PROP_KEY_DEFINE

namespace {

#define WORLD_PROP_KEY_ADDRESS(name) &pk_##name,
const prop_key* const ALL[] = {WORLD_PROP_KEYS(WORLD_PROP_KEY_ADDRESS)};
#undef WORLD_PROP_KEY_ADDRESS

// Fails the build when a name is added to or removed from the list without changing the count,
// which a caller needs because the table is handed out as a bare pointer.
static_assert(sizeof ALL / sizeof ALL[0] == WORLD_PROP_KEY_COUNT, "the key list holds 377 names");

}  // namespace

const prop_key* const* world_prop_keys() { return ALL; }
