/*
 * Holds the single live table through which the physics layer calls the characters, filled with
 * inert defaults until the game installs its own functions. character_hooks_get hands the table
 * out by reference, so an entry assigned through it is what later calls use, and
 * character_hooks_reset puts the defaults back over the whole table. Neither function takes a
 * lock.
 */
#include "physics/character_hooks.h"

#include "base/hook_table.h"

namespace {

void no_reaction(human_record*) {}
void no_stumble(human_record*, int, float) {}
void no_voice_line(human_record*, int) {}
void no_meeting(human_record*, object*) {}
// False sends character_interaction past both the knock-down and the stumble. Its shove by a
// charging human asks no hook and so still works with the defaults.
bool no_push(human_record*, human_record*) { return false; }
int no_item_hit(human_record*, const vector3&, const vector3&, float) { return -1; }
void no_impact(human_record*, const vector3&, const vector3&, float, object*) {}
float no_impact_strength(human_record*, object*, const vector3&, const vector3&, const vector3&) { return 0.0f; }
void no_damage(object*, object*, float, int, object*, uint32_t) {}
// The default until the game installs the vehicles' seat look-up: no human sits in a vehicle.
object_handle no_vehicle(object*) { return OBJECT_HANDLE_NONE; }
int no_bones(const anim_player*) { return 0; }
float unscaled(const anim_player*) { return 1.0f; }
bool no_rig(const anim_player*) { return false; }
int no_bone(const anim_player*, const char*) { return -1; }
int no_parent(const anim_player*, int) { return -1; }
bool no_offset(const anim_player*, int, vector3*) { return false; }
matrix43* no_pose(anim_player*) { return nullptr; }
vector3 no_position(const anim_player*, int) { return {}; }
void pose_untouched(anim_player*) {}

character_hooks defaults() {
  // Designated initialisers must keep the order of the struct's members, and an entry left out
  // would be null. The listener calls entries without testing them, so a new hook needs its
  // default here too.
  return {.enter_ragdoll = no_reaction,
          .stumble = no_stumble,
          .play_voice_line = no_voice_line,
          .set_crouching = no_reaction,
          .character_reaction = no_meeting,
          .charge_test = no_push,
          .player_push_test = no_push,
          .take_item_hit = no_item_hit,
          .take_impact = no_impact,
          .object_impact_strength = no_impact_strength,
          .apply_damage = no_damage,
          .vehicle_of = no_vehicle,
          .bone_count = no_bones,
          .scale = unscaled,
          .has_rig = no_rig,
          .find_bone = no_bone,
          .bone_parent = no_parent,
          .reference_offset = no_offset,
          .pose = no_pose,
          .bone_position = no_position,
          .pose_reset = pose_untouched,
          .pose_changed = pose_untouched};
}
const character_hooks DEFAULT_HOOKS = defaults();
// Copied from DEFAULT_HOOKS, which has to stay defined above it.
character_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(character_hooks, g_hooks, DEFAULT_HOOKS);

character_hooks& character_hooks_get() { return g_hooks; }
void character_hooks_reset() { g_hooks = defaults(); }
