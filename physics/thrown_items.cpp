#include "physics/thrown_items.h"

#include "base/hook_table.h"
#include "world/object.h"

namespace {
constexpr uint8_t OBJECT_TYPE_ITEM = 1;

item_record* no_record(object*) { return nullptr; }
// No item or thrower carries a bonus to a thrown item's impact: a thrower gives none.
float no_bonus(object*) { return 0.0f; }
void touch_ignored(item_record*, object*) {}

// The game installs the weapons' touch and records over these defaults.
constexpr thrown_item_hooks DEFAULTS{
    .thrower_bonus = no_bonus, .weapon_touched = touch_ignored, .record_of = no_record};
thrown_item_hooks g_hooks = DEFAULTS;
}  // namespace

HOOK_TABLE_DEFINE(thrown_item_hooks, g_hooks, DEFAULTS);

item_record* item_get(object* obj) {
  if (!obj || obj->type != OBJECT_TYPE_ITEM) return nullptr;
  return g_hooks.record_of(obj);
}

thrown_item_hooks& thrown_item_hooks_get() { return g_hooks; }
void thrown_item_hooks_reset() { g_hooks = DEFAULTS; }
