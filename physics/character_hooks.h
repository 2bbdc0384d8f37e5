#pragma once
// What the physics layer asks of the characters: a human's reactions to what its controller and
// ragdoll meet, damage, the vehicle a human sits in, and the animation player that a ragdoll reads
// its pose from and writes it back to. Every entry has a default until the characters install
// theirs: no human reacts or takes damage, none sits in a vehicle, and no animation player has a
// rig or a pose.

#include <cstdint>

#include "base/matrix.h"
#include "world/object_handle.h"

class object;
struct anim_player;
class human_record;

constexpr uint32_t HUMAN_DAMAGE_KILL = 0x1;  // with amount -1: kill outright

struct character_hooks {
  // ---- reactions ----
  void (*enter_ragdoll)(human_record* h);
  void (*stumble)(human_record* h, int kind, float strength);
  void (*play_voice_line)(human_record* h, int line);
  void (*set_crouching)(human_record* h);
  // The other human's reaction to meeting this one.
  void (*character_reaction)(human_record* h, object* other);
  // When the first meets the second: whether it knocks the second over (a charge), and whether it
  // pushes the second hard enough to stumble.
  bool (*charge_test)(human_record* first, human_record* second);
  bool (*player_push_test)(human_record* first, human_record* second);
  // The item hit's result (-1: the hit did not land).
  int (*take_item_hit)(human_record* h, const vector3& position, const vector3& direction, float strength);
  // An impact of the other object (a vehicle, or an object that hurts on impact) at the contact.
  void (*take_impact)(human_record* h, const vector3& position, const vector3& normal, float strength, object* other);
  // The strength of an object's impact on the human at the contact with the object's velocity
  // relative to the human (the damage it dealt); 0 for no effect.
  float (*object_impact_strength)(human_record* h, object* by, const vector3& point, const vector3& normal,
                                  const vector3& velocity);
  // ---- damage and seats ----
  void (*apply_damage)(object* victim, object* attacker, float amount, int hit_kind, object* weapon, uint32_t flags);
  // The vehicle the human sits in, OBJECT_HANDLE_NONE for none (or for an object that is no human).
  object_handle (*vehicle_of)(object* human);
  // ---- the animation player's pose ----
  int (*bone_count)(const anim_player* player);
  float (*scale)(const anim_player* player);  // the character's scale (1 = unscaled)
  bool (*has_rig)(const anim_player* player);
  // The bone's index by name in the player's rig, -1 when it has none.
  int (*find_bone)(const anim_player* player, const char* name);
  // The parent bone, -1 for a root or a bone outside the player's rig.
  int (*bone_parent)(const anim_player* player, int bone);
  // The reference pose's offset of the bone from its parent; false without a rig.
  bool (*reference_offset)(const anim_player* player, int bone, vector3* out);
  // The current pose: room for ANIM_PLAYER_MAX_BONES transforms (render/assets/anim_bones.h) in
  // the character's model space, rotation rows carrying the scale; null without a pose.
  matrix43* (*pose)(anim_player* player);
  // The bone's position in model space (zero for a bone outside the player).
  vector3 (*bone_position)(const anim_player* player, int bone);
  // Clears the current animation; the pose was rewritten outside the player.
  void (*pose_reset)(anim_player* player);
  void (*pose_changed)(anim_player* player);
};
character_hooks& character_hooks_get();
void character_hooks_reset();
