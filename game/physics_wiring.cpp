#include "game/physics_wiring.h"

#include "ai/ai_allies.h"
#include "ai/ai_npc.h"
#include "characters/anim_player.h"
#include "characters/human_damage.h"
#include "characters/human_reactions.h"
#include "physics/character_hooks.h"
#include "physics/physics_ai_hooks.h"
#include "physics/thrown_items.h"
#include "weapons/weapon_touch.h"

namespace {

void install_characters() {
  character_hooks& c = character_hooks_get();
  c.enter_ragdoll = human_enter_ragdoll;
  c.stumble = human_stumble;
  c.play_voice_line = human_play_voice_line;
  c.set_crouching = human_set_crouching;
  c.character_reaction = human_character_reaction;
  c.take_item_hit = human_take_item_hit;
  c.take_impact = human_take_impact;
  c.compute_impact_strength = human_compute_impact_strength;
  c.apply_damage = human_apply_damage;
  c.bone_count = anim_player_bone_count;
  c.scale = anim_player_scale;
  c.has_rig = anim_player_has_rig;
  c.find_bone = anim_player_find_bone;
  c.bone_parent = anim_player_bone_parent;
  c.reference_offset = anim_player_reference_offset;
  c.pose = anim_player_get_rig;
  c.bone_position = anim_player_get_bone_position;
  c.pose_reset = anim_player_reset;
  c.pose_changed = anim_player_pose_changed;
  thrown_item_hooks_get().weapon_touched = weapon_handle_contact;
}

void install_ai() {
  physics_ai_hooks& ai = physics_ai_hooks_get();
  ai.objects_are_allied = objects_are_allied;
  ai.npc_reset = ai_npc_reset;
}

}  // namespace

bool physics_wiring_install() {
  install_characters();
  install_ai();
  return true;
}
