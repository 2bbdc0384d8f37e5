#include "characters/human_pending_steps.h"

#include <cmath>

#include "base/geometry.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_equipment.h"
#include "characters/human_passes.h"
#include "physics/queries.h"
#include "world/inventory_items.h"
#include "world/world.h"

namespace {

constexpr float BODY_CAPSULE_END_EPSILON = 1.1920929e-7f;
constexpr int STANDING_QUERY_CAPACITY = 16;
const vector3 STANDING_BOX_MIN{-0.3f, 0.1f, -0.3f};
const vector3 STANDING_BOX_MAX{0.3f, 1.8f, 0.3f};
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
void human_record_standing_position(human*, const vector3&) {}
void human_update_turret_aim(human*) {}
void human_clear_turret_aim_states(human*) {}

int hit_zone_body_part(int part) {
  switch (part) {
    case -1: return -1;
    case 0: return 1;
    case 1:
    case 2: return 6;
    case 3:
    case 4: return 7;
    case 5:
    case 6: return 3;
    case 7:
    case 8: return 4;
    case 9: return 2;
    case 10: return 5;
    default: return 0;
  }
}

bool body_capsule_contains(const vector3& point, const vector3& centre, const vector3& axis, float a, float b,
                           float r) {
  const vector3 start = centre - axis * a;
  vector3 q;
  segment_closest_point(q, point, start, centre + axis * (a + b));
  const float t = vector3_distance(q, start);
  const vector3 offset = point - q;
  if (std::fabs(vector3_dot(offset, axis)) >= BODY_CAPSULE_END_EPSILON) return false;
  const float d = vector3_length(offset);
  if (d <= r) return true;
  if (d > r + a) return false;
  if (t >= a && t <= a + b) return true;
  const vector3 c = t < a ? centre : centre + axis * b;
  const vector3 rim = c + vector3_normalized_safe(offset) * r;
  return vector3_within_distance(rim, point, a);
}

bool human_find_standing_spot(vector3* out, human* h, float, const vector3* start) {
  if (!out || !h) return false;
  const vector3 s = start ? *start : h->position;
  object_handle found[STANDING_QUERY_CAPACITY];
  const int n = physics_query_aabb(s + STANDING_BOX_MIN, s + STANDING_BOX_MAX, found, STANDING_QUERY_CAPACITY,
                                   COLLISION_INFO_HUMAN, nullptr, nullptr);
  for (int i = 0; i < n; ++i)
    if (found[i] != h->handle) return false;
  *out = s;
  return true;
}

void human_drop_ambient_prop(human*, bool) {}
bool human_drop_thrown_item(human*) { return false; }
void human_drop_weapon(human*) {}
void human_update_held_items(human*) {}
void player_start_death(player*) {}
bool player_has_upgrade_bit(const player*, uint32_t) { return false; }
void player_replication_step(player*) {}
void action_node_update_user(object*, human*) {}
int human_bone_attachments_apply(human*) { return 0; }
void human_set_idle_base_state(human*, int, float, int) {}
void human_use_anim_set(human*, const char*) {}
void human_set_cover_aim_blend(human*, float) {}

void human_release_trigger(human*) {}
void weapon_stop_use(human*, object*) {}
int human_choose_equip_action(human* h) {
  return h && h->action_sub_state != 0 ? HUMAN_ACTION_MOVE_EQUIP : HUMAN_ACTION_EQUIP;
}
bool human_has_melee_weapon(const human* h) {
  return weapon_row_view_get(equipment_services_get().weapon_row_of(human_get_weapon(h))).ammo_type ==
         WEAPON_ROW_AMMO_MELEE;
}
void human_end_reload(human*) {}
bool human_holds_non_inventory_item(const human* h) {
  if (!h || !h->equipped_entry || !h->equipped_entry->info) return false;
  const weapon_info* row = equipment_services_get().weapon_row_of_item(h->equipped_entry->info);
  return (weapon_row_view_get(row).flags & WEAPON_ROW_NON_INVENTORY) != 0;
}
void human_drop_equipped_item(human* h) { human_set_equipped_entry(h, nullptr); }
void player_leave_zoom(player* p) {
  if (p) p->zoom_mode = 0;
}
bool human_melee_attack_with_weapon(human*, int, bool, bool) { return false; }
void human_end_cover(human*, int) {}
bool player_in_mount_state(const player*) { return false; }
void player_update_jetpack(player*, int) {}
void human_log_kill(human*, object*, int, const weapon_info*) {}
void human_dismount_turret(human*) {}
void turret_rearm_reuse_timer(object_handle, int32_t) {}
bool human_action_is_playing(const human*, int) { return false; }
bool human_weapon_has_aim_tags(const human*) { return false; }
object* human_get_operated_turret(const human* h) { return h ? object_from_handle(h->status.turret) : nullptr; }
void human_play_hit_reaction(human*, const vector3&, int, int) { ++g_hit_reactions; }
int human_hit_reactions_played() { return g_hit_reactions; }
