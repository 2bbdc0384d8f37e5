#include "camera/player_dispatch_hooks.h"

#include "base/hook_table.h"

namespace {

int normal_play() { return 0; }
void no_overlay(int) {}
bool no_box(const char*, const char*, const char*, const char*, void (*)(int)) { return false; }
int match_runs() { return 2; }
bool no(const player*) { return false; }
bool nothing() { return false; }
void no_activation(player*) {}
uint32_t no_projectile_flags(object*) { return 0; }
bool may_place(const player*) { return true; }
bool none_detonated(player*) { return false; }
bool none_detonated_mid_air(player*, object*) { return false; }
void no_sound(object*) {}
void no_turret_input(object*, float, float) {}
bool no_turret_rule(object*) { return false; }
bool no_seat(const player*, dispatch_vehicle_view* out) {
  *out = dispatch_vehicle_view{};
  return false;
}
void no_steer(object*, float, float) {}
void no_value(object*, float) {}
void no_handbrake(object*, bool) {}
void no_release(object*) {}
void no_move(object*, int) {}
void no_player_op(player*) {}

player_dispatch_hooks defaults() {
  player_dispatch_hooks h{};
  h.ui_control_mode = normal_play;
  h.inventory_open = no_overlay;
  h.confirm_box = no_box;
  h.match_state = match_runs;
  h.hud_modal_active = nothing;
  h.backpack_locks_controls = no;
  h.backpack_locks_look = no;
  h.backpack_forces_run = no;
  h.backpack_allows_thrust = no;
  h.backpack_activate = no_activation;
  h.projectile_flags = no_projectile_flags;
  h.may_place_charge = may_place;
  h.detonate_remote_charges = none_detonated;
  h.detonate_mid_air = none_detonated_mid_air;
  h.refusal_sound = no_sound;
  h.use_equipped_item = none_detonated;
  h.turret_apply_player_input = no_turret_input;
  h.turret_forces_fine_aim = no_turret_rule;
  h.turret_has_secondary = no_turret_rule;
  h.vehicle_view = no_seat;
  h.vehicle = {no_steer, no_steer, no_value, no_value, no_handbrake, no_release, no_move, no_player_op, no_player_op};
  return h;
}

const player_dispatch_hooks DEFAULT_HOOKS = defaults();
player_dispatch_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(player_dispatch_hooks, g_hooks, DEFAULT_HOOKS);

player_dispatch_hooks& player_dispatch_hooks_get() { return g_hooks; }
void player_dispatch_hooks_reset() { g_hooks = DEFAULT_HOOKS; }
