/*
 * Fills the one table of multiplayer hooks with answers for a game without a match, and hands that
 * table out. The stubs do nothing or return a fixed answer, apart from the network handle, which
 * comes from the object itself, and the weapon test, which looks at the row. DEFAULTS binds them
 * to the fields and g_services starts as a copy, so the hooks can be called before anything is
 * installed. The game replaces fields through the getter's reference, and the reset copies
 * DEFAULTS back over them all.
 */
#include "characters/multi_services.h"

#include "base/hook_table.h"
#include "world/object.h"

namespace {

void no_replication(object*) {}
// The cast leaves the pointer as it is, so the object part has to sit at the very start of a
// player. The pointer is read at once and must not be null.
uint32_t handle_as_network_handle(const player* p) { return reinterpret_cast<const object*>(p)->handle; }
void nobody_sent(const uint8_t*, int) {}
void no_self_damage(human*, float, int) {}
bool not_lagging(const player*) { return false; }
void nobody_mirrored(const human*, int) {}
bool in_play() { return true; }
bool no() { return false; }
// Returns false without writing either output, so a caller may rely on the two values only after a
// true result.
bool no_class_values(const char*, int32_t*, int32_t*) { return false; }
const weapon_info* no_default_weapon(uint32_t) { return nullptr; }
float no_handicap(int, int) { return 1.0f; }
float no_online_limit() { return 0.0f; }
// Overwrites the whole record, so nothing the caller left in it survives: percentage 100, team
// factor 1, no close calls recorded.
void plain_match_options(human_regen_match_options* out) { *out = human_regen_match_options{}; }
float no_team_factor(const player*) { return 1.0f; }
void no_player_event(const player*, int) {}
// Refuses a null row, while use_allowed below accepts one.
bool weapon_allowed(const human*, const weapon_info* weapon, int) { return weapon != nullptr; }
bool use_allowed(const human*, const weapon_info*, int) { return true; }
int no_party_mode() { return -1; }
void no_party_kill(human*, object*) {}
void no_mode_kill(player*, player*) {}
void no_player_backpack(player*) {}
bool no_backpack_ability(const human*) { return false; }
float no_backpack(const human*) { return 1.0f; }
float factor_one(const player*) { return 1.0f; }
bool no_rhino(const player*) { return false; }
void no_human_backpack(human*) {}
void nobody_told(const human*) {}

// Stubs are shared where signatures agree: `no` answers both friendly fire and team mode. A field
// left out here would be a null pointer that callers could not call, so a new hook needs an entry,
// in the order the struct declares its fields.
constexpr character_multi_services DEFAULTS{.multi_object_register = no_replication,
                                            .network_handle = handle_as_network_handle,
                                            .send_to_all = nobody_sent,
                                            .send_self_damage = no_self_damage,
                                            .attacker_lagging = not_lagging,
                                            .multi_inventory_slot_added = nobody_mirrored,
                                            .multi_inventory_slot_ammo_changed = nobody_mirrored,
                                            .multi_inventory_slot_removed = nobody_mirrored,
                                            .multi_weapon_slot_set = nobody_mirrored,
                                            .match_in_play = in_play,
                                            .friendly_fire = no,
                                            .multi_class_values = no_class_values,
                                            .multi_class_default_weapon = no_default_weapon,
                                            .multi_rubberband_factor = no_handicap,
                                            .online_speed_limit = no_online_limit,
                                            .regen_match_options = plain_match_options,
                                            .team_regen_factor = no_team_factor,
                                            .player_event_record = no_player_event,
                                            .multi_mode_is_team_mode = no,
                                            .multi_mode_weapon_allowed = weapon_allowed,
                                            .weapon_use_allowed = use_allowed,
                                            .party_mode_state = no_party_mode,
                                            .party_on_player_killed = no_party_kill,
                                            .multi_mode_on_player_killed = no_mode_kill,
                                            .xp_award_good_timing = no_player_backpack,
                                            .multi_backpack_ability_active = no_backpack_ability,
                                            .backpack_ammo_factor = no_backpack,
                                            .backpack_jump_factor = no_backpack,
                                            .backpack_damage_taken_factor = factor_one,
                                            .backpack_direct_damage_factor = factor_one,
                                            .backpack_has_rhino = no_rhino,
                                            .backpack_on_owner_killed = no_player_backpack,
                                            .backpack_knock_down = no_human_backpack,
                                            .backpack_prevents_knock_down = no_backpack_ability,
                                            .backpack_weapon_changed = nobody_told};
character_multi_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(character_multi_services, g_services, DEFAULTS);

character_multi_services& character_multi_services_get() { return g_services; }
// The table object stays the same, so references from the getter remain valid; function pointers
// copied out earlier do not follow the reset.
void character_multi_services_reset() { g_services = DEFAULTS; }
