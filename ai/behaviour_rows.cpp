#include "ai/behaviour_rows.h"

#include <cstring>
#include <optional>

#include "ai/civilian/civilian_rows.h"
#include "ai/combat/attack_action.h"

namespace {

bool g_enabled = false;

struct built_behaviours {
  std::optional<attack_action> attack;
};

built_behaviours& built() {
  static built_behaviours b;
  return b;
}

template <typename T>
ai_action* construct(std::optional<T>& slot) {
  if (!slot) slot.emplace();
  return &*slot;
}

ai_action* make_attack() { return construct(built().attack); }

struct behaviour_row {
  const char* class_name;
  ai_action* (*make)();
};

const behaviour_row BEHAVIOURS[] = {
    {"attack_action", make_attack},
};

const behaviour_row* find(const char* class_name) {
  if (!class_name) return nullptr;
  for (const behaviour_row& row : BEHAVIOURS)
    if (strcmp(row.class_name, class_name) == 0) return &row;
  return nullptr;
}

}  // namespace

void ai_behaviour_rows_enable(bool on) { g_enabled = on; }

ai_action* ai_behaviour_row_construct(const char* class_name) {
  if (!g_enabled) return nullptr;
  const behaviour_row* row = find(class_name);
  return row ? row->make() : ai_civilian_row_construct(class_name);
}

bool ai_behaviour_row_owned(const char* class_name) {
  return find(class_name) != nullptr || ai_civilian_row_owned(class_name);
}

void ai_behaviour_rows_release() {
  built().attack.reset();
  ai_civilian_rows_release();
}
