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
// A male human of team 0 or 2 takes the armed "Male" animation set; true when it was asked for.
// MINIMAL: the demo loads one animation set, so the "Male" set counts as loaded.
bool human_use_armed_animation_set(human* h);
// MINIMAL: the animation controller: the cover aim blend is not handed to the animation.
void human_set_cover_aim_blend(human* h, float blend);
// MINIMAL: the player per-frame update: no player is in a mount state (false).
bool player_in_mount_state(const player* p);
// MINIMAL: the animation controller: no action is reported playing (false).
bool human_action_is_playing(const human* h, int action);
// The player's primary press on a thrown weapon: its holder throws it along the player's aim
// (defined with the throw, characters/human_throw.cpp). MINIMAL: a melee weapon's press does
// nothing (false).
bool human_try_melee_attack(object* weapon, uint32_t flags);
// MINIMAL: carried objects: dropping one only forgets it.
void player_drop_held_object(player* p);
// A projectile stuck to the human: the AI's projectile_attached service (characters/ai_services.h).
void ai_on_projectile_attached(object* projectile, human* h);
