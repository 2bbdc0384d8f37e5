/*
 * Hands out one record per qualifying object from a fixed array, found by a linear scan on the
 * owner pointer; a full table yields null, and only the clear empties it.
 */
#include "world/mover_rules.h"

#include "world/object.h"

namespace {
constexpr int MOVER_RULES_CAPACITY = 64;
mover_rules g_rules[MOVER_RULES_CAPACITY];
int g_rule_count = 0;
}  // namespace

mover_rules* mover_rules_get(object* obj) {
  if (!obj || (obj->type != OBJECT_TYPE_MOVER && obj->type != 5)) return nullptr;
  for (int i = 0; i < g_rule_count; ++i) {
    if (g_rules[i].owner == obj) return &g_rules[i];
  }
  if (g_rule_count >= MOVER_RULES_CAPACITY) return nullptr;
  mover_rules* r = &g_rules[g_rule_count++];
  *r = mover_rules{};
  r->owner = obj;
  return r;
}

void mover_rules_clear() {
  for (int i = 0; i < g_rule_count; ++i) g_rules[i] = mover_rules{};
  g_rule_count = 0;
}
