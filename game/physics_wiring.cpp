/*
 * Joins the physics layer to the spatial index, destruction, characters, AI and level flow through
 * hook tables. physics_wiring_install registers the physics world first, then adds the level
 * entries, contact listeners and vehicle queries, and ends with physics_wiring_install_hooks,
 * which can also be called by itself. That function fills the world and damage hooks, then the
 * character and AI tables. The hooks hand over plain objects, so the mover adapters check the type
 * before they cast.
 */
#include "game/physics_wiring.h"

#include "ai/ai_npc.h"
#include "app/level_flow.h"
#include "characters/anim_player.h"
#include "characters/human.h"
#include "characters/human_damage.h"
#include "characters/human_locomotion.h"
#include "characters/human_ragdoll.h"
#include "characters/human_reactions.h"
#include "characters/teams.h"
#include "destruction/collision_requests.h"
#include "destruction/destruction_queue.h"
#include "destruction/general_mover.h"
#include "destruction/material_effect_requests.h"
#include "physics/character_hooks.h"
#include "physics/collision_damage.h"
#include "physics/contact_listeners.h"
#include "physics/physics_ai_hooks.h"
#include "physics/physics_hooks.h"
#include "physics/physics_world.h"
#include "physics/thrown_items.h"
#include "weapons/weapon_touch.h"
#include "world/spatial_index.h"

namespace {

constexpr uint8_t TYPE_MOVER = 2;
constexpr uint8_t SUBTYPE_GENERAL_MOVER = 0;

// Guards the casts below: type and subtype must both match, and a null object gives false.
bool is_general_mover(const object* o) { return o && o->type == TYPE_MOVER && o->subtype == SUBTYPE_GENERAL_MOVER; }

// The general movers keep their level-object state; buildings keep theirs in the mover base.
const level_object_state* general_mover_state(object* mover) {
  // A null result can mean another kind of object or a general mover whose state is null.
  return is_general_mover(mover) ? static_cast<general_mover*>(mover)->state : nullptr;
}

// A general mover a projectile passed through is destroyed by its own state pass.
void general_mover_destroy_mark(object* mover) {
  // Only sets a bit and keeps the others, so marking twice is the same as marking once; the mover
  // still exists when this returns.
  if (is_general_mover(mover)) static_cast<general_mover*>(mover)->gm_flags |= GM_DESTROY;
}

// The material impact effect of an item's or a mover's contact after the step.
void impact_effect(const contact_record& record) { contact_impact_effect(record); }

// A human touching a building moves at its ragdoll's or its character body's velocity.
vector3 human_velocity_at(object* o, const vector3&) { return human_contact_velocity(human_of(o)); }

void install_characters() {
  character_hooks& c = character_hooks_get();
  c.enter_ragdoll = human_enter_ragdoll_from_contact;
  c.stumble = human_stumble;
  c.play_voice_line = human_play_voice_line;
  c.set_crouching = human_set_crouching;
  c.character_reaction = human_character_reaction;
  c.charge_test = human_charge_test;
  c.player_push_test = human_player_push_test;
  c.take_item_hit = human_take_item_hit;
  c.take_impact = human_take_impact;
  c.object_impact_strength = human_object_impact_strength;
  c.apply_damage = human_apply_damage;
  c.bone_count = anim_player_bone_count;
  c.scale = anim_player_scale;
  c.has_rig = anim_player_has_rig;
  c.find_bone = anim_player_find_bone;
  c.bone_parent = anim_player_bone_parent;
  c.reference_offset = anim_player_reference_offset;
  c.pose = anim_player_get_rig;
  c.bone_position = anim_player_get_bone_position;
  c.pose_reset = anim_player_pose_reset;
  c.pose_changed = anim_player_pose_changed;
  // This slot and the next live in tables of their own, outside character_hooks.
  thrown_item_hooks_get().weapon_touched = weapon_handle_contact;
  collision_request_hooks_get().human_velocity = human_velocity_at;
}

void install_ai() {
  physics_ai_hooks& ai = physics_ai_hooks_get();
  ai.objects_are_allied = objects_are_allied;
  ai.npc_reset = ai_npc_reset_object;
}

}  // namespace

void physics_wiring_install_hooks() {
  // The braces give slots not named below a defined starting value instead of leftover stack
  // contents.
  physics_world_hooks world{};
  world.spatial_partitions_create = spatial_index_level_start;
  world.spatial_partitions_release = spatial_index_level_end;
  world.spatial_pair_buffers_free = spatial_index_release_pairs;
  world.spatial_pair_buffers_release_empty = spatial_index_release_empty_pairs;
  world.post_collide = destruction_queue_process;
  physics_world_hooks_install(&world);
  // Starts from a copy of the current hooks, unlike the world table above, so damage slots not set
  // here keep their functions. Changes to the copy count only once it is installed.
  collision_damage_hooks damage = collision_damage_hooks_get();
  damage.impact_effect = impact_effect;
  damage.mover_state = general_mover_state;
  damage.shatter_request = collision_shatter_request;
  damage.mover_destroy_mark = general_mover_destroy_mark;
  collision_damage_hooks_install(damage);
  install_characters();
  install_ai();
}

bool physics_wiring_install() {
  // Comes first so that a failed registration returns before this function has installed anything
  // else.
  if (!physics_world_register()) return false;
  // Read, change and write back: starting from an empty structure would wipe level entries set
  // elsewhere.
  level_world flow = level_world_get();
  flow.physics_level_start = physics_level_start;
  flow.physics_level_end = physics_level_end;
  flow.touch_pool_init = touch_pool_init;
  level_world_install(flow);
  contact_listeners_install();
  physics_collision_damage_install();
  collision_requests_install();
  // The initialisers go by position, so their order must match the structure's fields.
  const general_mover_vehicle_queries queries = {credited_destroyer, crushing_vehicle};
  general_mover_vehicle_queries_install(&queries);
  physics_wiring_install_hooks();
  return true;
}
