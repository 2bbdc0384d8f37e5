#include "characters/human_pending_steps.h"

#include "characters/human.h"
#include "characters/human_passes.h"
#include "world/world.h"

namespace {

int g_hit_reactions = 0;

// Every player of the world in list order, being destroyed or not.
void for_each_player(void (*visit)(human* h, float frame_time), float frame_time) {
  world& w = world_main();
  if (!w.objects) return;
  const world_object_list& list = w.subtype_lists[OBJECT_SUBTYPE_PLAYER];
  for (int i = 0; i < list.count; ++i) {
    human* h = human_of(w.objects[list.items[i]]);
    if (h && h->subtype == OBJECT_SUBTYPE_PLAYER) visit(h, frame_time);
  }
}

}  // namespace

void players_update_pass(float frame_time) { for_each_player(human_think_update, frame_time); }
void players_rig_update_pass(float frame_time) { for_each_player(human_update_rig, frame_time); }
void players_weapon_pass(float) {}
void humans_burning_pass(float) {}
void humans_character_controller_pass(float) {}

void humans_post_physics_pass(float) {
  world& w = world_main();
  if (!w.objects) return;
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < list.count; ++i)
    if (human* h = human_of(w.objects[list.items[i]]); h && !h->is_being_destroyed()) h->think_time = 0.0f;
}

void human_update_locomotion(human*) {}
void human_update_turret_aim(human*) {}
void human_clear_turret_aim_states(human*) {}
void human_update_equipment(human*) {}
void human_face_update(human*) {}
bool human_ragdoll_is_moving(const human*) { return false; }
bool human_exit_ragdoll(human*, bool) { return false; }
void human_ragdoll_push(human*, const vector3&) {}
void human_begin_death(human*) {}
void human_drop_weapon(human*) {}
void inventory_clear(human*) {}
void human_update_held_items(human*) {}
void player_start_death(player*) {}
bool player_has_upgrade_bit(const player*, uint32_t) { return false; }
void player_replication_step(player*) {}
void action_node_update_user(object*, human*) {}
int human_bone_attachments_apply(human*) { return 0; }
void human_set_idle_base_state(human*, int, float, int) {}
void human_use_anim_set(human*, const char*) {}
void human_set_cover_aim_blend(human*, float) {}
bool human_shares_vehicle_with_player(const human*) { return false; }
bool player_in_mount_state(const player*) { return false; }
void player_update_jetpack(player*, int) {}
void human_log_kill(human*, object*, int, const weapon_info*) {}
void human_dismount_turret(human*) {}
void turret_rearm_reuse_timer(object_handle, int32_t) {}
bool human_action_is_playing(const human*, int) { return false; }
void human_render_clear_first_flag(human*) {}
void human_play_hit_reaction(human*, const vector3&, int, int) { ++g_hit_reactions; }
int human_hit_reactions_played() { return g_hit_reactions; }
