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

// Drops the ambient prop the human carries (destroyed with `release`): the population's drop,
// through the world state services.
void human_drop_ambient_prop(human* h, bool release);
// missing: the player's upgrade bits; none is carried (false).
// MINIMAL: the multiplayer networking subsystem: the player's replication step; none runs.
bool player_has_upgrade_bit(const player* p, uint32_t bit);
void player_replication_step(player* p);
// missing: an action node's per-user update; it does nothing.
void action_node_update_user(object* node, human* h);
// missing: the character instance's bone attachment records; none is in use (0 applied).
int human_bone_attachments_apply(human* h);
// missing: the animation controller's idle base states and the "Male" set; they are not applied.
void human_set_idle_base_state(human* h, int base_state, float blend_seconds, int sub_state);
void human_use_anim_set(human* h, const char* set_name);
// A male human of team 0 or 2 takes the armed "Male" animation set; true when it was asked for.
// missing: the test that the "Male" set is loaded; the demo loads one animation set, so it counts
// as loaded.
bool human_use_armed_animation_set(human* h);
// missing: the cover aim blend handed to the animation controller.
void human_set_cover_aim_blend(human* h, float blend);
// missing: the player's mount states in its per-frame update; no player is in one (false).
bool player_in_mount_state(const player* p);
// missing: the animation controller's report of a playing action; none is (false).
bool human_action_is_playing(const human* h, int action);
// The player's primary press on a thrown weapon: its holder throws it along the player's aim
// (defined with the throw, characters/human_throw.cpp).
// missing: the press of a melee weapon; it does nothing (false).
bool human_try_melee_attack(object* weapon, uint32_t flags);
// missing: the drop of a carried object; dropping one only forgets it.
void player_drop_held_object(player* p);
// A projectile stuck to the human: the AI's projectile_attached service (characters/ai_services.h).
void ai_on_projectile_attached(object* projectile, human* h);
