/*
 * Passes the ambient prop drop and the projectile attachment on to the world state and AI service
 * tables, so replacing a table entry changes what they do. The armed set choice is decided here
 * from the human's team and character flags.
 */
#include "characters/human_pending_steps.h"

#include <cmath>

#include "base/geometry.h"
#include "characters/ai_services.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "characters/world_state_services.h"
#include "world/inventory_items.h"
#include "world/world.h"

void human_drop_ambient_prop(human* h, bool release) {
  if (h) character_world_state_services_get().ambient_prop_drop(h, release);
}
bool player_has_upgrade_bit(const player*, uint32_t) { return false; }
void player_replication_step(player*) {}
void action_node_update_user(object*, human*) {}
int human_bone_attachments_apply(human*) { return 0; }
void human_set_idle_base_state(human*, int, float, int) {}
void human_use_anim_set(human*, const char*) {}
void human_set_cover_aim_blend(human*, float) {}

// A human without character info skips the female test and passes as male; true means the set was
// requested, not that it plays.
bool human_use_armed_animation_set(human* h) {
  if (!h || (h->team != TEAM_KORID && h->team != TEAM_CIVILIAN)) return false;
  if (h->info && (h->info->flags & CHARACTER_FEMALE)) return false;
  human_use_anim_set(h, "Male");
  return true;
}

bool player_in_mount_state(const player*) { return false; }
bool human_action_is_playing(const human*, int) { return false; }

void player_drop_held_object(player* p) {
  // Only the player's handle is cleared; the object itself is not touched here.
  if (p) p->held_object = OBJECT_HANDLE_NONE;
}
void ai_on_projectile_attached(object* projectile, human* h) {
  character_ai_services_get().projectile_attached(projectile, h);
}
