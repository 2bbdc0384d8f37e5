#include "ai/behaviour_rows.h"

#include <cstring>
#include <optional>

#include "ai/combat/attack_action.h"
#include "ai/combat/cover_actions.h"
#include "ai/combat/hold_position_actions.h"
#include "ai/combat/lost_target_actions.h"
#include "ai/combat/weapon_actions.h"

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

// A behaviour class kept in a slot of its own: constructed on demand, released with the rest.
template <typename T>
std::optional<T>& held() {
  static std::optional<T> slot;
  return slot;
}
template <typename T>
ai_action* make_held() {
  return construct(held<T>());
}
template <typename T>
void release_held() {
  held<T>().reset();
}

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
    {"draw_firearm_action", make_held<draw_firearm_action>},
    {"draw_melee_action", make_held<draw_melee_action>},
    {"holster_weapon_action", make_held<holster_weapon_action>},
    {"drop_weapon_action", make_held<drop_weapon_action>},
    {"reload_weapon_action", make_held<reload_weapon_action>},
    {"firearm_effective_rule", make_held<firearm_effective_rule>},
    {"melee_effective_rule", make_held<melee_effective_rule>},
    {"go_to_believed_location_action", make_held<go_to_believed_location_action>},
    {"go_to_ally_with_los_action", make_held<go_to_ally_with_los_action>},
    {"cover_last_location_action", make_held<cover_last_location_action>},
    {"guard_last_location_action", make_held<guard_last_location_action>},
    {"guard_last_location_rule", make_held<guard_last_location_rule>},
    {"hold_position_action", make_held<hold_position_action>},
    {"hold_position_cover_action", make_held<hold_position_cover_action>},
    {"sidestep_action", make_held<sidestep_action>},
    {"hold_stairwell_cover_action", make_held<hold_stairwell_cover_action>},
    {"grenade_flushes_out_enemy_rule", make_held<grenade_flushes_out_enemy_rule>},
    {"hold_stairwell_rule", make_held<hold_stairwell_rule>},
    {"stairwell_acquire_rule", make_held<stairwell_acquire_rule>},
};

void (*const RELEASES[])() = {
    release_held<draw_firearm_action>,
    release_held<draw_melee_action>,
    release_held<holster_weapon_action>,
    release_held<drop_weapon_action>,
    release_held<reload_weapon_action>,
    release_held<firearm_effective_rule>,
    release_held<melee_effective_rule>,
    release_held<go_to_believed_location_action>,
    release_held<go_to_ally_with_los_action>,
    release_held<cover_last_location_action>,
    release_held<guard_last_location_action>,
    release_held<guard_last_location_rule>,
    release_held<hold_position_action>,
    release_held<hold_position_cover_action>,
    release_held<sidestep_action>,
    release_held<hold_stairwell_cover_action>,
    release_held<grenade_flushes_out_enemy_rule>,
    release_held<hold_stairwell_rule>,
    release_held<stairwell_acquire_rule>,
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
  for (void (*release)() : RELEASES) release();
}
