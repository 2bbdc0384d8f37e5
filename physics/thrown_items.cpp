#include "physics/thrown_items.h"

#include "base/hook_table.h"
#include "base/message.h"
#include "world/object.h"

namespace {
item_record g_items[ITEM_RECORD_CAPACITY];
int g_item_count = 0;
constexpr uint8_t OBJECT_TYPE_ITEM = 1;

// MINIMAL: the weapons are not built; a thrower gives no bonus until they install theirs.
float no_bonus(object*) { return 0.0f; }
void touch_ignored(item_record*, object*) {}

// MINIMAL: the defaults of thrower_bonus (the weapons subsystem) stand in until those install theirs.
constexpr thrown_item_hooks DEFAULTS{.thrower_bonus = no_bonus, .weapon_touched = touch_ignored};
thrown_item_hooks g_hooks = DEFAULTS;
const hook_table_registration<thrown_item_hooks> REGISTERED("thrown_item_hooks", g_hooks, DEFAULTS);
}  // namespace

item_record* item_get(object* obj) {
  if (!obj || obj->type != OBJECT_TYPE_ITEM) return nullptr;
  for (int i = 0; i < g_item_count; ++i) {
    if (g_items[i].owner == obj) return &g_items[i];
  }
  if (g_item_count >= ITEM_RECORD_CAPACITY) {
    msg_set("item records full (%d)", ITEM_RECORD_CAPACITY);
    return nullptr;
  }
  item_record* item = &g_items[g_item_count++];
  *item = item_record{};
  item->owner = obj;
  return item;
}

void item_records_clear() {
  for (int i = 0; i < g_item_count; ++i) g_items[i] = item_record{};
  g_item_count = 0;
}

thrown_item_hooks& thrown_item_hooks_get() { return g_hooks; }
void thrown_item_hooks_reset() { g_hooks = DEFAULTS; }
