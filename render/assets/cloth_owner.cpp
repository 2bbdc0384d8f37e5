#include "render/assets/cloth_owner.h"

#include "base/hook_table.h"

namespace {

// Without the characters' answers no owner is the player, so every state answer is false.
bool not_player(const object*) { return false; }
bool no_state() { return false; }
// Items without an installed table have no flap sound.
int no_sound(const object*, vector3*) { return -1; }

// The game installs the characters' is_player, player_in_vehicle_seat and player_on_own_turret.
// The player has no character mode of 1, so player_character_mode_is_one keeps its default.
constexpr cloth_owner_hooks DEFAULTS{.is_player = not_player,
                                     .player_in_vehicle_seat = no_state,
                                     .player_on_own_turret = no_state,
                                     .player_character_mode_is_one = no_state,
                                     .flap_sound = no_sound};
cloth_owner_hooks g_hooks = DEFAULTS;

template <typename T>
T or_default(T given, T fallback) {
  return given ? given : fallback;
}

}  // namespace

HOOK_TABLE_DEFINE(cloth_owner_hooks, g_hooks, DEFAULTS);

void cloth_owner_install(const cloth_owner_hooks& hooks) {
  g_hooks.is_player = or_default(hooks.is_player, DEFAULTS.is_player);
  g_hooks.player_in_vehicle_seat = or_default(hooks.player_in_vehicle_seat, DEFAULTS.player_in_vehicle_seat);
  g_hooks.player_on_own_turret = or_default(hooks.player_on_own_turret, DEFAULTS.player_on_own_turret);
  g_hooks.player_character_mode_is_one =
      or_default(hooks.player_character_mode_is_one, DEFAULTS.player_character_mode_is_one);
  g_hooks.flap_sound = or_default(hooks.flap_sound, DEFAULTS.flap_sound);
}

bool cloth_owner_is_player(const object* owner) { return g_hooks.is_player(owner); }
bool player_in_vehicle_seat() { return g_hooks.player_in_vehicle_seat(); }
bool player_on_own_turret() { return g_hooks.player_on_own_turret(); }
bool player_character_mode_is_one() { return g_hooks.player_character_mode_is_one(); }
int cloth_owner_flap_sound(const object* owner, vector3* position) { return g_hooks.flap_sound(owner, position); }
