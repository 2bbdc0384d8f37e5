/*
 * Runs two scripted behaviours whose kind, target object and distance are read from the
 * character's AI record. A lookout runs to its post and stays until the player comes too near,
 * gets round to the side of its spawn node, or a threat is sensed; it then drops the behaviour and
 * asks to despawn. A saboteur's planting step makes the planner put a run to the site in front of
 * it while the site is out of range, then plays the plant and watches the inventory to learn when
 * the bomb has gone. File-wide counters tally how the behaviours ended.
 */
#include "ai/behaviours/lookout_saboteur.h"

#include <strings.h>

#include <cmath>

#include "ai/behaviours/custom_behaviour.h"
#include "ai/behaviours/despawn.h"
#include "ai/behaviours/scripted_steps.h"
#include "ai/combat/combat_fire.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "characters/anim/anim_names.h"
#include "characters/human_movement.h"
#include "characters/human_throw.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "services/interface_services.h"
#include "weapons/weapon.h"
#include "world/inventory_items.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/world.h"

namespace {

constexpr int STANDING = 0;
constexpr int RUN = 2;
constexpr int THREAT_KINDS[] = {AI_AW_SHOT_AT,       AI_AW_PROJECTILE, AI_AW_COMBAT_SOUND,
                                AI_AW_BULLET_IMPACT, AI_AW_EXPLOSION,  AI_AW_DAMAGE_TAKEN};

int g_given_up = 0;
int g_planted = 0;
int g_disarmed = 0;

int32_t kind_of(const npc* n) { return n && n->ai_info ? n->ai_info->scripted_mode : CUSTOM_KIND_NONE; }

// Reads the AI record unguarded, so callers must have established that it exists. The result is
// null once the handle no longer resolves.
object* target_of(const npc* n) { return object_from_handle(n->ai_info->scripted_object); }

// The node the character came from, when it is an npc spawn node.
object* spawn_node_of(const npc* n) {
  // The spawn node link takes precedence; the creator counts only when the link does not lead to
  // an npc spawn node.
  for (object_handle h : {spawn_node_link(n->handle), n->creator})
    if (object* o = object_from_handle(h); o && npc_spawn_node_from_object(o)) return o;
  return nullptr;
}

vector3 normalised(const vector3& v) {
  const float length = vector3_length(v);
  // A length near zero or not finite gives the zero vector, so coinciding positions cannot cause a
  // division by zero. For example, (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
  return length > 1e-4f && std::isfinite(length) ? v * (1.0f / length) : vector3{0.0f, 0.0f, 0.0f};
}

// A move to the point at running speed unless the current path already ends near it; false when
// the request fails.
bool run_to(npc* n, const vector3& point) {
  npc_ai_info* info = n->ai_info;
  // The updates call this repeatedly, so a path that already leads there is kept instead of being
  // requested again.
  if (ai_move_destination_near(info, point, LOOKOUT_PATH_NEAR_SQUARED, LOOKOUT_PATH_HEIGHT)) return true;
  return ai_move_result_to_status(ai_move_to(info, point, RUN, STANDING, 1, nullptr)) != AI_STATUS_FAILED;
}

void lock_plan(npc* n) {
  if (n->ai_info->planner.plan) ai_planner_set_lock(&n->ai_info->planner, true);
}

void disarm(npc* n) {
  custom_behaviour_clear(n->ai_info);
  ++g_disarmed;
}

// The bomb has left the inventory (or the plant cannot go on): the behaviour is over.
void bomb_check(npc* n) {
  npc_ai_info* info = n->ai_info;
  ai_scripted_state& c = info->custom;
  int32_t count = 0;
  object* bomb = saboteur_bomb(n, &count);
  const bool saboteur = kind_of(n) == CUSTOM_KIND_PLANT_BOMB || scripted_marked(n, SCRIPTED_MARK_SABOTEUR);
  // The plant is still pending while the same weapon is held and its count has not dropped below
  // the one recorded on entry. With 2 recorded, a count of 1 means one was used; a last bomb shows
  // up as no entry at all.
  if (saboteur && bomb && bomb->handle == c.bomb && count >= c.bomb_count) return;
  // The kind has to be read before the behaviour is cleared.
  if (kind_of(n) == CUSTOM_KIND_PLANT_BOMB) ++g_planted;
  custom_behaviour_clear(info);
  // This check can run again while the animation finishes, so the flag is cleared along with the
  // icon to remove it only once.
  if (n->npc_flags[2] & NPC_F2_MAP_ICON) {
    interface_services_get().ai_map_icon_remove(n->handle);
    n->npc_flags[2] &= ~NPC_F2_MAP_ICON;
  }
  scripted_mark(n, SCRIPTED_MARK_SABOTEUR, false);
  if (info->planner.plan) ai_planner_set_lock(&info->planner, false);
}

}  // namespace

object* saboteur_bomb(const npc* n, int32_t* count) {
  if (!n) return nullptr;
  inventory_entry* first = n->inventory;
  // The inventory is a ring: the walk stops on coming back to the first entry, or at a null link.
  for (inventory_entry* e = first; e; e = e->next == first ? nullptr : e->next) {
    if (!e->info || !e->info->name || strcasecmp(e->info->name, SABOTEUR_BOMB_ITEM) != 0) continue;
    object* o = object_from_handle(e->held);
    if (!weapon_from_object(o)) continue;
    // The count is written only when a bomb is found, so callers that read it must initialise it.
    if (count) *count = e->count;
    return o;
  }
  return nullptr;
}

bool lookout_threatened(const npc* n) {
  if (!n || !n->ai_info) return false;
  for (int kind : THREAT_KINDS)
    if (ai_awareness_count(&n->ai_info->awareness, kind) > 0) return true;
  return false;
}

void lookout_give_up(npc* n) {
  if (!n || !n->ai_info) return;
  custom_behaviour_clear(n->ai_info);
  ++g_given_up;
  // An earlier despawn request stands, with its own deadline and object.
  if (ai_npc_flag_get(n, AI_NF_DESPAWN_REQUESTED)) return;
  // A deadline that runs out sooner is kept.
  const bool sooner =
      timestamp_valid(n->despawn_deadline) && timestamp_time_left(n->despawn_deadline) <= LOOKOUT_DESPAWN_MS;
  // Saved before the request below, which sets a new deadline.
  const timestamp kept = n->despawn_deadline;
  object* node = spawn_node_of(n);
  ai_request_despawn(n, LOOKOUT_DESPAWN_MS, node ? node->handle : OBJECT_HANDLE_NONE);
  if (sooner) n->despawn_deadline = kept;
}

int lookouts_given_up() { return g_given_up; }
int saboteur_bombs_planted() { return g_planted; }
int saboteurs_disarmed() { return g_disarmed; }

// ---- lookout ----

int vururedo_lookout_action::base_cost(npc* n, const ai_goal_context&) {
  return kind_of(n) == CUSTOM_KIND_LOOKOUT ? LOOKOUT_COST : -1;
}

int vururedo_lookout_action::enter(npc* n, const ai_action* previous) {
  // A replan that re-enters the same step keeps the counter, so the battle cry is not repeated.
  if (previous != this) {
    lock_plan(n);
    n->ai_info->custom.counter = 0;
  }
  const player* p = local_player_get();
  if (!p) {
    lookout_give_up(n);
    return AI_STATUS_FAILED;
  }
  scripted_look_at(n, p->handle, AI_LOOK_OBJECT);
  return AI_STATUS_DONE;
}

int vururedo_lookout_action::update(npc* n) {
  object* post = target_of(n);
  const player* p = local_player_get();
  object* node = spawn_node_of(n);
  if (!post || !p || !node) {
    lookout_give_up(n);
    return AI_STATUS_FAILED;
  }
  const float distance = static_cast<float>(n->ai_info->scripted_value);
  // Compares the direction from post to spawn node with that from lookout to player. With the node
  // due east, a player due east gives 1, due north 0 and due west -1; a value above the threshold
  // ends the watch.
  const vector3 home = normalised(node->position - post->position);
  const vector3 to_player = normalised(p->position - n->position);
  // With a scripted value of 30, a player 25 m away gives 625 against 900, which is too near.
  const bool far = vector3_distance_squared(n->position, p->position) >= distance * distance;
  if (!far || vector3_dot(home, to_player) > LOOKOUT_FAR_SIDE_DOT || lookout_threatened(n)) {
    lookout_give_up(n);
    return AI_STATUS_DONE;
  }
  ai_scripted_state& c = n->ai_info->custom;
  if (vector3_distance_squared(n->position, post->position) > LOOKOUT_POST_RANGE * LOOKOUT_POST_RANGE) {
    if (!run_to(n, post->position)) {
      lookout_give_up(n);
      return AI_STATUS_FAILED;
    }
  } else if (c.counter == 0) {
    // A lookout that leaves the post's range runs back, but the counter stays at 1 and it does not
    // cry again.
    c.counter = 1;
    ai_stop_moving(n->ai_info);
    scripted_play(n, anim_action_from_name("battle cry"), -1, LOOKOUT_CRY_FLAGS);
  }
  return AI_STATUS_RUNNING;
}

// ---- saboteur goto ----

int saboteur_goto_action::plan_cost(ai_step_context&, ai_world_state& needed, npc* n, const ai_goal_context&,
                                    const ai_plan_node* node) {
  if (!n || !n->ai_info) return -1;
  object* site = target_of(n);
  if (site && vector3_distance_squared(n->position, site->position) <= SABOTEUR_SITE_SQUARED) {
    // At the site already: no weapon is needed to get there.
    ai_world_state_clear_bit(needed, WS_WEAPON_EFFECTIVE);
    return 0;
  }
  // Away from the site this step is offered only when the plan wants the weapon holstered, the
  // need that saboteur_bomb_action::plan_cost adds.
  return node && ai_world_state_has(node->accumulated, WS_WEAPON_HOLSTERED) ? SABOTEUR_COST : -1;
}

int saboteur_goto_action::update(npc* n) {
  if (!saboteur_bomb(n, nullptr)) {
    disarm(n);
    return AI_STATUS_FAILED;
  }
  combat_engage_target(n, true);
  object* site = target_of(n);
  if (!site) {
    disarm(n);
    return AI_STATUS_FAILED;
  }
  // The same radius as in both plan costs, so a replan made here no longer asks for the run.
  if (vector3_distance_squared(n->position, site->position) <= SABOTEUR_SITE_SQUARED) return AI_STATUS_DONE;
  if (!run_to(n, site->position)) {
    disarm(n);
    return AI_STATUS_FAILED;
  }
  return AI_STATUS_RUNNING;
}

// ---- saboteur bomb ----

int saboteur_bomb_action::plan_cost(ai_step_context&, ai_world_state& needed, npc* n, const ai_goal_context&,
                                    const ai_plan_node*) {
  // Testing the kind first also rules out a character without an AI record, which target_of needs.
  if (kind_of(n) != CUSTOM_KIND_PLANT_BOMB) return -1;
  object* site = target_of(n);
  if (!site || vector3_distance_squared(n->position, site->position) > SABOTEUR_SITE_SQUARED)
    ai_world_state_set(needed, WS_WEAPON_HOLSTERED);
  return SABOTEUR_COST;
}

int saboteur_bomb_action::enter(npc* n, const ai_action* previous) {
  if (previous == this) return AI_STATUS_DONE;
  ai_scripted_state& c = n->ai_info->custom;
  // The count and handle stored here are the baseline for bomb_check, so they must be taken before
  // the attack starts.
  object* bomb = saboteur_bomb(n, &c.bomb_count);
  if (!bomb) {
    disarm(n);
    return AI_STATUS_FAILED;
  }
  c.bomb = bomb->handle;
  n->status.timers[HUMAN_STATUS_ALERT_TIMER] = timestamp{};
  ai_stop_moving(n->ai_info);
  n->posture = STANDING;
  ai_set_look_state(&n->ai_info->awareness, AI_LOOK_ALERT, AI_AIM_WEAPON, -1);
  human_try_melee_attack(n, bomb, vector3{0.0f, 0.0f, 0.0f}, false);
  lock_plan(n);
  return AI_STATUS_DONE;
}

int saboteur_bomb_action::update(npc* n) {
  // Checked on each update, so the behaviour can end while the animation still plays; the step
  // itself runs until the animation is over.
  bomb_check(n);
  return human_group_plays(n, SABOTEUR_BOMB_TAG) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

int saboteur_bomb_action::exit(npc* n, const ai_action* next) {
  // Catches a bomb that left after the last update; skipped when the same step continues.
  if (next != this) bomb_check(n);
  return AI_STATUS_DONE;
}
