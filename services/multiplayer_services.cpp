/*
 * Answers the game's multiplayer questions as single player would, until the networking, lobby and
 * mode layers install their own functions. The small functions in the unnamed namespace are
 * gathered into one constant table, which initialises two mutable ones: the defaults and the live
 * table. Callers take the live table by reference and call through its slots, so replacing a slot
 * changes the next call made through it. A reset copies the defaults over the live table, so
 * whatever was written into the defaults beforehand is what comes back.
 */
#include "services/multiplayer_services.h"

#include "base/hook_table.h"

namespace {

// MINIMAL: the multiplayer networking subsystem: the registration for replication; nothing
// registers.
void no_registration(object*, int) {}

// MINIMAL: the multiplayer networking subsystem: no automobile is stepped for a match, no driver is
// remote and no replicated input is applied.
void no_multi_step(automobile*) {}

// False goes with the empty input slot: no driver is reported as remote, so none has to wait for
// replicated input that is never applied.
bool no_remote_driver(automobile*) { return false; }

// Must agree with in_play, since 2 is the state that slot reports as a yes or no. Changing one
// alone would give callers two different answers about the same match.
int match_runs() { return 2; }

// Shared by the backpack's lock, run, thrust and "rhino" slots, and also by attacker_lagging,
// where false means the attacker's hits are not refused. Give a slot its own function before
// changing its answer, or the others change with it.
bool no_backpack(const player*) { return false; }

void no_activation(player*) {}

// Serves registration, removal notice and the count of rounds fired alike, because all of them
// take one object and return nothing.
void no_replication(object*) {}

void nobody_sent(const uint8_t*, int) {}

void no_self_damage(human*, float, int) {}

void nobody_mirrored(const human*, int) {}

// Also answers whether items may be touched, whether the sender is the host and whether vehicle
// damage is allowed. These are permissions, so true is the answer that holds nothing back.
bool in_play() { return true; }

// Neither output is written. The caller has to keep its own hit points and knock-down count when
// this returns false, and must not read the outputs as if they had been filled.
bool no_class_values(const char*, int32_t*, int32_t*) { return false; }

const weapon_info* no_default_weapon(uint32_t) { return nullptr; }

// 1.0 leaves a multiplied value as it is: a statistic of 80 stays 80. Returning 0 for "none" would
// wipe the value out.
float no_handicap(int, int) { return 1.0f; }

float no_online_limit() { return 0.0f; }

// Overwrites the whole record, so nothing the caller left in it survives: percentage 100, team
// factor 1, close-call fraction 0, interval 0 and both flags false. The values come from the
// member initialisers of the struct, so a new field needs a neutral initialiser there. The pointer
// is written without a test and must not be null.
void plain_match_options(human_regen_match_options* out) { *out = human_regen_match_options{}; }

// Stands for the team's regeneration factor and for both backpack damage factors that take a
// player. The factors asked about a human or an object have their own functions only because the
// parameter type differs.
float no_team_factor(const player*) { return 1.0f; }

void no_player_event(const player*, int) {}

// A null weapon row is refused here whatever the use, while use_allowed below accepts it. A caller
// that may hold no weapon therefore gets different answers from the two slots.
bool weapon_allowed(const human*, const weapon_info* weapon, int) { return weapon != nullptr; }

bool use_allowed(const human*, const weapon_info*, int) { return true; }

// -1 is the value for no party mode, so a caller must compare against it and not treat the result
// as a truth value: -1 converts to true.
int no_party_mode() { return -1; }

void no_party_kill(human*, object*) {}

void no_mode_kill(player*, player*) {}

// Also fills the slot that asks whether a backpack prevents a knock-down, where false lets the
// knock-down go ahead.
bool no_backpack_ability(const human*) { return false; }

float no_backpack_character(const human*) { return 1.0f; }

void no_human_backpack(human*) {}

void nobody_told(const human*) {}
void no_weapon_use(const human*, const weapon_info*) {}

// Zero removals received means that a building has nothing to catch up with from a network frame.
int received_default(zvk_mover*) { return 0; }

void mover_nothing(object_mover*) {}

float no_backpack_effects(object*) { return 1.0f; }

// MINIMAL: the multiplayer modes subsystem: the game modes; no team mode.
bool no_team_mode() { return false; }

// MINIMAL: the multiplayer lobby subsystem: the spectator camera; nothing is noted.
void spectator_note_explosion(const vector3&, float) {}

// MINIMAL: the multiplayer modes subsystem: the modes; none spares player vehicles.
bool mode_spares_player_vehicles() { return false; }

// MINIMAL: the multiplayer networking subsystem: the registration of a walker; it is never
// registered.
void no_registration_walker(object*, int) {}

// MINIMAL: the multiplayer networking subsystem: the exchange of a walker's state; single player
// exchanges nothing.
void no_exchange(walker*) {}

// MINIMAL: the multiplayer networking subsystem: the attack counts; they go nowhere.
void no_attack_counts(walker*) {}

// Ignores both arguments, so it also says yes when the attacker and the victim are the same object
// or when either is null.
bool always(object*, object*) { return true; }

bool not_host_owned(object*) { return false; }

// The delay passes through unchanged for weapons and other items alike: 30000 gives 30000 with
// either value of the flag.
int32_t row_delay(int32_t delay, bool) { return delay; }

// False means not consumed, for a backpack as for a flag, so the item stays where it is after the
// touch.
bool not_taken(object*, item*) { return false; }

// Returns false without touching the origin or direction. The caller must have its muzzle ray
// ready beforehand, because nothing here supplies one.
bool muzzle_ray(object*, weapon*, vector3*, vector3*) { return false; }

// Only the target is tested; the shooter plays no part. A shot that struck no object passes null
// and gets false.
bool any_target(object*, object* target) { return target != nullptr; }

// The two factors and the unlimited flag stay unwritten, so the caller must either set them to 1,
// 1 and false first or read them only after a true result.
bool no_backpack_factors(object*, float*, float*, bool*) { return false; }

// 0 means that the length is unknown, not that the reload is instantaneous.
int32_t no_length(object*) { return 0; }

void no_event(const weapon_info*, int, object*) {}

void hit_send_nothing(object*, const shot_record&, float) {}

void hit_count_nothing(object*, const weapon_info*) {}

bool waiting_watchable(object_handle) { return false; }
// Used for both directions of the round robin, so stepping forward or back gives the same empty
// handle, which the caller has to check before looking up an object.
object_handle waiting_next_teammate() { return OBJECT_HANDLE_NONE; }
uint32_t waiting_network_handle(const player*) { return 0; }
// The output array is left as it was. Only entries below the returned count may be read, which
// here is none.
int waiting_players_in_sphere(const vector3&, float, object**, int) { return 0; }
void no_mass(zvk_mover*, float) {}
void nothing() {}
// Has to write its output even though it changes nothing, because the caller reads the position
// from there. An empty function would leave that vector unset. Here (1.25, 2, 3) comes out as
// (1.25, 2, 3).
void copy_raw(const vector3& raw, vector3* used) { *used = raw; }
uint16_t no_network_handle(const object*) { return 0; }
void no_transforms(const object*, const object*) {}
// MINIMAL: the multiplayer networking subsystem: the match host's sending of an applied explosion
// to the other players; nothing is sent.
void no_send(const explosion_info*, object*, object*, const vector3&, const matrix33&, int32_t) {}
// Fills created_by_client, so false means that the shooter's machine does not create the
// projectile and the host does. The function is named for the outcome, not for the question.
bool host_creates(const weapon_info*) { return false; }
// All bits set is -1 when read as signed. The type is unsigned, so test for equality with this
// value; a test for less than zero never succeeds.
uint32_t no_serial() { return 0xffffffffu; }
uint16_t no_restrictions() { return 0; }
void no_send_weapon(object_handle, const shot_record&) {}
// With the other frame slots this makes a sending side that never opens: frame_is_open still
// returns false straight after frame_open, and appended kinds are dropped.
void waiting_frame_append(int) {}
// Leaves the caller's lists as they are, so they must be empty beforehand if they are to be read
// as empty.
void waiting_frame_lists(destruction_frame_lists*) {}
// The round state has its own numbering: 1 is running here, while a running match is 2 in
// match_state.
int round_runs() { return 1; }
// The initialisers must follow the declaration order of the struct, and a slot left out would
// silently become null. Two slots, report and vehicle_contact_ok, are null on purpose of the table
// itself, so callers must test them before calling. One function often fills several slots,
// no_team_mode above all: it answers is_client, is_multiplayer, friendly_fire, frame_is_open and
// more, so a changed return value there would turn all of them at once.
constexpr multiplayer_services WAITING{.session_npc_flag = no_team_mode,
                                       .match_state = match_runs,
                                       .match_stalled = no_team_mode,
                                       .multi_camera_locked = no_team_mode,
                                       .multi_local_team3 = no_team_mode,
                                       .watchable = waiting_watchable,
                                       .next_teammate = waiting_next_teammate,
                                       .prev_teammate = waiting_next_teammate,
                                       .hud_modal_active = no_team_mode,
                                       .backpack_locks_controls = no_backpack,
                                       .backpack_locks_look = no_backpack,
                                       .backpack_forces_run = no_backpack,
                                       .backpack_allows_thrust = no_backpack,
                                       .backpack_activate = no_activation,
                                       .character_multi_object_register = no_replication,
                                       .network_handle = waiting_network_handle,
                                       .send_to_all = nobody_sent,
                                       .send_self_damage = no_self_damage,
                                       .attacker_lagging = no_backpack,
                                       .multi_inventory_slot_added = nobody_mirrored,
                                       .multi_inventory_slot_ammo_changed = nobody_mirrored,
                                       .multi_inventory_slot_removed = nobody_mirrored,
                                       .multi_weapon_slot_set = nobody_mirrored,
                                       .match_in_play = in_play,
                                       .friendly_fire = no_team_mode,
                                       .multi_class_values = no_class_values,
                                       .multi_class_default_weapon = no_default_weapon,
                                       .multi_rubberband_factor = no_handicap,
                                       .online_speed_limit = no_online_limit,
                                       .regen_match_options = plain_match_options,
                                       .team_regen_factor = no_team_factor,
                                       .player_event_record = no_player_event,
                                       .multi_mode_is_team_mode = no_team_mode,
                                       .multi_mode_weapon_allowed = weapon_allowed,
                                       .weapon_use_allowed = use_allowed,
                                       .party_mode_state = no_party_mode,
                                       .party_on_player_killed = no_party_kill,
                                       .multi_mode_on_player_killed = no_mode_kill,
                                       .xp_award_good_timing = no_activation,
                                       .multi_backpack_ability_active = no_backpack_ability,
                                       .backpack_ammo_factor = no_backpack_character,
                                       .backpack_jump_factor = no_backpack_character,
                                       .backpack_damage_taken_factor = no_team_factor,
                                       .backpack_direct_damage_factor = no_team_factor,
                                       .backpack_has_rhino = no_backpack,
                                       .backpack_on_owner_killed = no_activation,
                                       .backpack_knock_down = no_human_backpack,
                                       .backpack_prevents_knock_down = no_backpack_ability,
                                       .backpack_weapon_changed = nobody_told,
                                       .weapon_used = no_weapon_use,
                                       .network_removal = no_replication,
                                       .received_removals = received_default,
                                       .spectator_note = spectator_note_explosion,
                                       .game_mode_removed = mover_nothing,
                                       .report = nullptr,
                                       .vehicle_contact_ok = nullptr,
                                       .backpack_factor = no_backpack_effects,
                                       .automobile_multi_object_register = no_registration,
                                       .multi_step = no_multi_step,
                                       .multi_driver_is_remote = no_remote_driver,
                                       .multi_apply_input = no_multi_step,
                                       .spectator_note_explosion = spectator_note_explosion,
                                       .mode_spares_player_vehicles = mode_spares_player_vehicles,
                                       .walker_multi_object_register = no_registration_walker,
                                       .multi_exchange = no_exchange,
                                       .exchange_attack_counts = no_attack_counts,
                                       .is_client = no_team_mode,
                                       .is_multiplayer = no_team_mode,
                                       .party_mode = no_team_mode,
                                       .match_friendly_fire = no_team_mode,
                                       .players_in_sphere = waiting_players_in_sphere,
                                       .team_may_damage = always,
                                       .replication_register = no_replication,
                                       .host_owned = not_host_owned,
                                       .backpack_charge_factor = no_backpack_effects,
                                       .match_allows_touch = in_play,
                                       .respawn_time = row_delay,
                                       .backpack_pickup = not_taken,
                                       .flag_pickup = not_taken,
                                       .remote_player_fire_ray = muzzle_ray,
                                       .hit_valid_target = any_target,
                                       .backpack_factors = no_backpack_factors,
                                       .holder_reload_length = no_length,
                                       .weapon_event = no_event,
                                       .stats_weapon_fired = no_replication,
                                       .send_bullet_hit = hit_send_nothing,
                                       .stats_hit = hit_count_nothing,
                                       .team_mode = no_team_mode,
                                       .network_mass = no_mass,
                                       .frame_is_open = no_team_mode,
                                       .frame_open = nothing,
                                       .frame_append = waiting_frame_append,
                                       .frame_clear_open = nothing,
                                       .frame_send = nothing,
                                       .round_state = round_runs,
                                       .sender_is_host = in_play,
                                       .frame_lists = waiting_frame_lists,
                                       .frame_lists_clear = nothing,
                                       .frame_due = no_team_mode,
                                       .frame_finish_received = nothing,
                                       .quantize_event = copy_raw,
                                       .destruction_network_handle = no_network_handle,
                                       .frame_transforms = no_transforms,
                                       .vehicle_damage_allowed = in_play,
                                       .send = no_send,
                                       .next_client_serial = no_serial,
                                       .created_by_client = host_creates,
                                       .restriction_word = no_restrictions,
                                       .send_shot = no_send_weapon};
// A separate mutable copy, so that a default can be replaced without touching the constant table,
// and so that the replacement outlives a reset.
multiplayer_services g_defaults = WAITING;
// Starts from the constant rather than from g_defaults. Both copies are constant-initialised, so
// the slots are already filled when constructors of other global objects run.
multiplayer_services g_services = WAITING;

}  // namespace

HOOK_TABLE_DEFINE(multiplayer_services, g_services, g_defaults);

// The reference names the same object for the whole run and stays valid across a reset. A function
// pointer copied out of a slot does not follow later changes.
multiplayer_services& multiplayer_services_get() { return g_services; }
multiplayer_services& multiplayer_services_defaults() { return g_defaults; }
// Copies every slot, so all installed functions are dropped together, including those of
// subsystems that did not ask for the reset. Each has to install its own again afterwards.
void multiplayer_services_reset() { g_services = g_defaults; }
