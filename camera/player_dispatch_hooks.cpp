/*
 * Keeps one live table of weapon and turret callbacks that the control dispatch can call through
 * without testing for null. The table starts as a copy of defaults that do nothing, and whatever
 * is written through the returned reference stays until a reset copies the defaults back.
 */
#include "camera/player_dispatch_hooks.h"

#include "base/hook_table.h"

namespace {

uint32_t no_projectile_flags(object*) { return 0; }
bool may_place(const player*) { return true; }
bool none_detonated(player*) { return false; }
bool none_detonated_mid_air(player*, object*) { return false; }
void no_sound(object*) {}
void no_turret_input(object*, float, float) {}
bool no_turret_rule(object*) { return false; }

player_dispatch_hooks defaults() {
  // Value initialization leaves a hook that is not assigned below as a null pointer, so a new hook
  // needs its default here.
  player_dispatch_hooks h{};
  h.projectile_flags = no_projectile_flags;
  h.may_place_charge = may_place;
  h.detonate_remote_charges = none_detonated;
  h.detonate_mid_air = none_detonated_mid_air;
  h.refusal_sound = no_sound;
  h.use_equipped_item = none_detonated;
  h.turret_apply_player_input = no_turret_input;
  h.turret_forces_fine_aim = no_turret_rule;
  h.turret_has_secondary = no_turret_rule;
  return h;
}

// Must stay above g_hooks, which copies it: objects in one source file are initialized in order of
// definition.
const player_dispatch_hooks DEFAULT_HOOKS = defaults();
player_dispatch_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(player_dispatch_hooks, g_hooks, DEFAULT_HOOKS);

player_dispatch_hooks& player_dispatch_hooks_get() { return g_hooks; }
void player_dispatch_hooks_reset() { g_hooks = DEFAULT_HOOKS; }
