#pragma once
// Steps of the human's per-frame passes that other character and neighbouring subsystems own.
// Each is declared here with its own name and arguments, in its stand-in form, until its
// subsystem replaces it (the comment names that subsystem).

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;
class player;
struct weapon_info;

// MINIMAL: the player per-frame update: the think update of each player only.
void players_update_pass(float frame_time);
// MINIMAL: the player per-frame update: the players' rig updates only.
void players_rig_update_pass(float frame_time);
// MINIMAL: weapon handling: the players' weapon pass does nothing.
void players_weapon_pass(float frame_time);
// MINIMAL: burning humans: the hazard pass does nothing.
void humans_burning_pass(float frame_time);
// MINIMAL: the standing-spot search: the ring of recent standing positions keeps nothing.
void human_record_standing_position(human* h, const vector3& position);
// MINIMAL: the human services: the turret aim update does nothing.
void human_update_turret_aim(human* h);
// MINIMAL: the animation controller: clearing the turret aim states does nothing.
void human_clear_turret_aim_states(human* h);
// MINIMAL: human services: the hit-zone map and the body capsule test, given here in full until
// the human services take them over.
int hit_zone_body_part(int part);
bool body_capsule_contains(const vector3& point, const vector3& centre, const vector3& axis, float a, float b, float r);
// MINIMAL: standing-spot search: the start point (the position without one) when nothing of the
// physics world overlaps a standing human's box there; no other spot is looked for.
bool human_find_standing_spot(vector3* out, human* h, float radius, const vector3* start);
// MINIMAL: ambient props: dropping the held prop does nothing.
void human_drop_ambient_prop(human* h, bool release);
// MINIMAL: grenades and thrown items: no throw is interrupted, nothing is dropped (false).
bool human_drop_thrown_item(human* h);
// MINIMAL: weapon handling: dropping the weapon in hand does nothing.
void human_drop_weapon(human* h);
// MINIMAL: movement and action states: the held-item clean-up does nothing.
void human_update_held_items(human* h);
// MINIMAL: the player's death and respawn: the death step does nothing.
void player_start_death(player* p);
// MINIMAL: the player object: no upgrade bit is carried (false) and no replication step runs.
bool player_has_upgrade_bit(const player* p, uint32_t bit);
void player_replication_step(player* p);
// MINIMAL: level objects: an action node's per-user update does nothing.
void action_node_update_user(object* node, human* h);
// MINIMAL: the character instance: no bone attachment record is in use (0 applied).
int human_bone_attachments_apply(human* h);
// MINIMAL: the animation controller: idle base states and the "Male" set are not applied.
void human_set_idle_base_state(human* h, int base_state, float blend_seconds, int sub_state);
void human_use_anim_set(human* h, const char* set_name);
// MINIMAL: the animation controller: the cover aim blend is not handed to the animation.
void human_set_cover_aim_blend(human* h, float blend);
// MINIMAL: weapon handling: releasing the trigger and stopping a weapon's use do nothing; the
// equip action is "equip" on the spot and "move equip" while moving (no cover actions); a melee
// weapon is one whose ammunition type is melee.
void human_release_trigger(human* h);
void weapon_stop_use(human* h, object* weapon);
int human_choose_equip_action(human* h);
bool human_has_melee_weapon(const human* h);
// MINIMAL: throwing: no reload or grenade preparation runs to be ended.
void human_end_reload(human* h);
// MINIMAL: the player's weapon selection: a carried "non-inventory" item is dropped by unequipping
// it only (no body, no ammunition handed on).
bool human_holds_non_inventory_item(const human* h);
void human_drop_equipped_item(human* h);
// MINIMAL: the player's zoom: leaving it only clears the zoom mode (no camera view).
void player_leave_zoom(player* p);
// MINIMAL: melee attacks: no strike starts (false).
bool human_melee_attack_with_weapon(human* h, int index, bool force, bool running);
// MINIMAL: the player's cover: leaving it does nothing.
void human_end_cover(human* h, int how);
// MINIMAL: the player per-frame update: no player is in a mount state (false).
bool player_in_mount_state(const player* p);
// MINIMAL: the player's jetpack: the update does nothing.
void player_update_jetpack(player* p, int mode);
// MINIMAL: the human services: the kill record of the metrics log is not written.
void human_log_kill(human* victim, object* attacker, int kind, const weapon_info* weapon);
// MINIMAL: cover links and turret operation: leaving a turret does nothing.
void human_dismount_turret(human* h);
// MINIMAL: level objects: a turret's re-use timer is not kept.
void turret_rearm_reuse_timer(object_handle turret, int32_t ms);
// MINIMAL: weapon handling: no weapon has aim tags (false).
bool human_weapon_has_aim_tags(const human* h);
// MINIMAL: cover links and turret operation: the operated turret is the object of the status
// record's turret handle.
object* human_get_operated_turret(const human* h);
// MINIMAL: the animation controller: no action is reported playing (false).
bool human_action_is_playing(const human* h, int action);
// MINIMAL: impacts and hit reactions: a hit reaction is only counted (human_hit_reactions_played).
void human_play_hit_reaction(human* h, const vector3& direction, int strength, int body_part);
int human_hit_reactions_played();
