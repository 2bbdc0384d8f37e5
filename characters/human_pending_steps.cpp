#include "characters/human_pending_steps.h"

#include <cmath>

#include "base/geometry.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_damage.h"
#include "characters/human_equipment.h"
#include "characters/human_passes.h"
#include "world/inventory_items.h"
#include "world/world.h"

void human_clear_turret_aim_states(human*) {}

void human_drop_ambient_prop(human*, bool) {}
void player_start_death(player*) {}
bool player_has_upgrade_bit(const player*, uint32_t) { return false; }
void player_replication_step(player*) {}
void action_node_update_user(object*, human*) {}
int human_bone_attachments_apply(human*) { return 0; }
void human_set_idle_base_state(human*, int, float, int) {}
void human_use_anim_set(human*, const char*) {}
void human_set_cover_aim_blend(human*, float) {}

bool human_holds_non_inventory_item(const human* h) {
  if (!h || !h->equipped_entry || !h->equipped_entry->info) return false;
  const weapon_info* row = equipment_services_get().weapon_row_of_item(h->equipped_entry->info);
  return (weapon_row_view_get(row).flags & WEAPON_ROW_NON_INVENTORY) != 0;
}
void human_drop_equipped_item(human* h) { human_set_equipped_entry(h, nullptr); }
void player_leave_zoom(player* p) {
  if (p) p->zoom_mode = 0;
}
void human_end_cover(human*, int) {}
bool player_in_mount_state(const player*) { return false; }
void player_update_jetpack(player*, int) {}
void human_dismount_turret(human*) {}
void turret_rearm_reuse_timer(object_handle, int32_t) {}
bool human_action_is_playing(const human*, int) { return false; }
object* human_get_operated_turret(const human* h) { return h ? object_from_handle(h->status.turret) : nullptr; }
void ai_on_projectile_attached(object*, human*) {}
