#include "ai/behaviour_rows.h"

#include <cstring>
#include <optional>

#include "ai/combat/attack_action.h"
#include "ai/combat/cover_actions.h"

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
    {"go_to_cover_action", [] { return cover_action_make(0); }},
    {"leave_cover_action", [] { return cover_action_make(1); }},
    {"attack_cover_action", [] { return cover_action_make(2); }},
    {"reload_cover_action", [] { return cover_action_make(3); }},
    {"cover_step_in_action", [] { return cover_action_make(4); }},
    {"cover_step_out_action", [] { return cover_action_make(5); }},
    {"attack_defensive_cover_action", [] { return cover_action_make(6); }},
    {"reload_defensive_cover_action", [] { return cover_action_make(7); }},
    {"transition_to_cover_action", [] { return cover_action_make(8); }},
    {"cover_switch_stance_action", [] { return cover_action_make(9); }},
    {"dodge_cover_action", [] { return cover_action_make(10); }},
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
  const behaviour_row* row = g_enabled ? find(class_name) : nullptr;
  return row ? row->make() : nullptr;
}

bool ai_behaviour_row_owned(const char* class_name) { return find(class_name) != nullptr; }

void ai_behaviour_rows_release() {
  built().attack.reset();
  cover_actions_release();
}
