/*
 * Starts a death in a fixed order: first the human lets go of what it held, then its movement
 * state becomes dying, then its body gets a ragdoll or a death action, and last the others are
 * told. The ragdoll state left by each step decides the next, so the collision update, the death
 * action and the standstill are each skipped when a ragdoll has taken over. A scripted death keeps
 * its own animation and gets neither a new ragdoll nor the death action.
 */
#include "characters/human_death.h"

#include "app/match_state.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_collision.h"
#include "characters/human_instance.h"
#include "characters/human_movement.h"
#include "characters/human_pending_steps.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/human_throw.h"
#include "characters/human_vehicle.h"
#include "characters/human_weapons.h"
#include "characters/level_object_services.h"
#include "characters/npc.h"
#include "characters/vehicle_services.h"
#include "services/audio_services.h"
#include "services/script_services.h"
#include "world/object_hierarchy.h"
#include "world/object_moved.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr int32_t DEATH_MUSIC_FADE_MS = 3000;
constexpr int32_t DEATH_MUSIC_HOLD_MS = 5000;
constexpr float COVER_NODE_DEATH_RANGE_SQ = 1.0f;

bool is_npc(const human* h) { return h->subtype == OBJECT_SUBTYPE_NPC; }
bool is_player(const human* h) { return h->subtype == OBJECT_SUBTYPE_PLAYER; }

object* vehicle_object(object_handle handle) {
  object* obj = handle == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(handle);
  return obj && obj->type == OBJECT_TYPE_VEHICLE ? obj : nullptr;
}

// Steps 1 to 5 of the death: music, foley, cover, prop, vehicle seat, path.
void death_leave_everything(human* h) {
  if (!multi_match_active() && !is_npc(h))
    audio_services_get().music_stop_for_death(DEATH_MUSIC_FADE_MS, DEATH_MUSIC_HOLD_MS);
  // A foley handle below 0 means no sound is running. The voice idle timer is reset only when the
  // service reports that it stopped the sound, but the handle is forgotten either way.
  if (h->ladder.foley >= 0) {
    if (audio_services_get().ladder_foley_stop(h->ladder.foley)) timestamp_set(h->voice_idle_timer, 0);
    h->ladder.foley = -1;
  }
  human_movement_hooks_get().leave_cover(h);
  h->human_flags[2] &= ~HUMAN_F2_CLEARED_AT_DEATH;
  human_drop_ambient_prop(h, false);
  if (vehicle_object(h->vehicle_handle)) character_vehicle_services_get().human_vehicle_knock_down(h, -1);
  human_movement_hooks_get().path_release(h);
}

// Steps 14 and 15: cover nodes near the body, script event and navigation obstacle.
void death_tell_others(human* h) {
  // The range is compared as a squared distance, and the edge counts: a node 0.6 and 0.8 away on
  // two axes gives 0.36 + 0.64 = 1.0 and is told.
  world& w = world_main();
  if (w.objects) {
    const world_object_list& list = w.type_lists[OBJECT_TYPE_COVER_NODE];
    for (int i = 0; i < list.count; ++i) {
      object* node = w.objects[list.items[i]];
      if (node && vector3_distance_squared(node->position, h->position) <= COVER_NODE_DEATH_RANGE_SQ)
        character_level_object_services_get().cover_node_note_death(node, h);
    }
  }
  if (is_player(h)) return;
  script_services_get().raise_event(SCRIPT_EVENT_HUMAN_DEAD, h->handle, OBJECT_HANDLE_NONE);
  character_ai_services_get().nav_obstacle_unregister(h);
}

}  // namespace

void human_begin_death(human* h) {
  if (!h) return;
  death_leave_everything(h);
  // Kept before the state is overwritten with dying, because the choice between the landing slam
  // and the plain death action below depends on it.
  const int previous_state = h->movement_state;
  h->human_flags[2] &= ~(HUMAN_F2_CROUCH_REQUEST | HUMAN_F2_CROUCH_REQUEST_2);
  h->desired_speed = -1.0f;
  h->cover_shoot_state = -1;
  h->movement_state = HUMAN_ACTION_DYING;
  h->action_sub_state = 0;
  const bool scripted = human_action_group_playing(h, HUMAN_GROUP_SCRIPTED_DEATH);
  // A human that already has a ragdoll slot keeps that ragdoll. One that is getting up or has only
  // requested a ragdoll does not count as held and enters it anew.
  const bool held = h->ragdoll_slot >= 0 && h->ragdoll_state != HUMAN_RAGDOLL_GETTING_UP &&
                    h->ragdoll_state != HUMAN_RAGDOLL_REQUESTED;
  if (!scripted && !held) human_enter_ragdoll(h, true, -1);
  // Reached when no ragdoll took the body, as in a scripted death: the object is marked moved and
  // its collision filter is updated here.
  if (h->ragdoll_slot < 0 && h->ragdoll_state != HUMAN_RAGDOLL_REQUESTED) {
    object_mark_moved_recursive(h, true);
    human_update_collision_filter(h, true);
  }
  timestamp_set_random(h->status.timers[HUMAN_STATUS_BODY_TIMER], HUMAN_BODY_TIMER_MIN_MS, HUMAN_BODY_TIMER_MAX_MS);
  if (!scripted && (h->ragdoll_state == HUMAN_RAGDOLL_NONE || h->ragdoll_state == 3) && human_anim_controller(h)) {
    if (h->anim) anim_player_pose_reset(h->anim);
    const int action = previous_state == HUMAN_ACTION_AIRBORNE ? HUMAN_ACTION_LAND_SLAM : HUMAN_ACTION_DEATH;
    anim_play_action(human_anim_controller(h), action, HUMAN_GROUP_DEATH, HUMAN_DEATH_PLAY_FLAGS, 1.0f, 1.0f);
  }
  if (h->ragdoll_slot < 0 && !(is_npc(h) && (h->human_flags[1] & HUMAN_F1_ON_LADDER)) &&
      h->ragdoll_state != HUMAN_RAGDOLL_SIMULATED && h->ragdoll_state != HUMAN_RAGDOLL_GETTING_UP) {
    h->move_direction = vector3{};
    // The test keeps previous_move_mode meaningful: a human that already stands still would
    // otherwise overwrite it with the stopped mode.
    if (h->move_mode != HUMAN_MODE_STOPPED) {
      h->previous_move_mode = h->move_mode;
      h->move_mode = HUMAN_MODE_STOPPED;
    }
    h->move_kind = 0;
    h->path_node = -1;
    human_movement_hooks_get().path_release(h);
  }
  // In a multiplayer match players and npcs alike drop both the thrown item and the weapon.
  // Elsewhere an npc drops just the thrown item here, and a player drops nothing.
  if (multi_match_active()) {
    human_drop_thrown_item(h);
    human_drop_weapon(h);
  } else if (is_npc(h)) {
    human_drop_thrown_item(h);
  }
  death_tell_others(h);
}
