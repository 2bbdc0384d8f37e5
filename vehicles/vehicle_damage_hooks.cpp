#include "vehicles/vehicle_damage_hooks.h"

#include "base/hook_table.h"
#include "render/scene/render_world.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"

namespace {

vehicle_damage_notes g_notes;

// The defaults until the game installs part damage and detachment: the parts near a hit keep
// their hit points and stay attached when the vehicle is destroyed.
void part_apply_damage(vehicle*, int, object*, int32_t, int, const vector3&, const vector3&, const weapon_info*,
                       const vector3*) {}
void part_leave(vehicle*, int, bool, bool, bool) {}
// The default until the game installs the dents: no dent.
void add_dent(int, vehicle*, const int*, int, const vector3&, float, int32_t) {}
// No AI record keeps a bail-out flag or an entry-test exemption (no behaviour reads either: riders
// see a burning vehicle through its engine fire), so bail-outs are only counted and nobody is
// exempt. Until the game installs the AI's replan a destroyed vehicle's riders are only counted.
// Until the game installs the AI's answer no squad has orders (kind 0).
void ai_bail_out(object*) { ++g_notes.bail_outs; }
void ai_vehicle_destroyed(object*) { ++g_notes.destroyed_notices; }
bool ai_entry_exempt(object*) { return false; }
void ai_entry_exempt_clear(object*) {}
int npc_squad_orders_kind(object*) { return 0; }
// The default until the game installs the statistics of a damaging hit: nothing is added.
void stats_note_damage(vehicle*, object*, int32_t) {}
// The Parts name the destroyed-vehicle statistics (rows 71 and 75 to 78) without saying which row
// counts which wreck: destroyed vehicles are only counted here.
void stats_note_destroyed(vehicle*) { ++g_notes.destroyed_counted; }

// No AI record keeps an "attacked" timer of a flyer's pilot (no behaviour reads one): attacks are
// only counted.
void ai_pilot_attacked(object*) { ++g_notes.pilot_attacks; }

constexpr vehicle_damage_hooks DEFAULTS{part_apply_damage,
                                        part_leave,
                                        add_dent,
                                        ai_bail_out,
                                        ai_vehicle_destroyed,
                                        ai_entry_exempt,
                                        ai_entry_exempt_clear,
                                        npc_squad_orders_kind,
                                        stats_note_damage,
                                        stats_note_destroyed,
                                        ai_pilot_attacked};
vehicle_damage_hooks g_hooks = DEFAULTS;

constexpr vehicle_wreck_view VIEW_DEFAULTS{camera_lod_distance, camera_frustum_test_box};
vehicle_wreck_view g_view = VIEW_DEFAULTS;

// MINIMAL: the HUD subsystem: the hit indicator; hits are counted.
void hud_hit_indicator_add(const vector3&, float) { ++g_notes.hud_hits; }

// The defaults until the game installs the activities' notices: damage and kills are counted.
void activity_notify_damage(vehicle*, object*, int32_t, int32_t) { ++g_notes.activity_damage; }

void activity_notify_kill(vehicle*) { ++g_notes.activity_kills; }

// The default until the game installs the script events: counted (the last kept).
void script_event(const script_event_record* record) {
  ++g_notes.script_events;
  g_notes.last_script_event = record ? record->id : -1;
}

}  // namespace

HOOK_TABLE_DEFINE(vehicle_damage_hooks, g_hooks, DEFAULTS);
HOOK_TABLE_DEFINE(vehicle_wreck_view, g_view, VIEW_DEFAULTS);

vehicle_damage_hooks& vehicle_damage_hooks_get() { return g_hooks; }
void vehicle_damage_hooks_reset() {
  g_hooks = DEFAULTS;
  vehicle_damage_hooks_stand_ins(true);
}
vehicle_damage_notes& vehicle_damage_notes_get() { return g_notes; }
void vehicle_damage_notes_clear() { g_notes = vehicle_damage_notes{}; }
vehicle_wreck_view& vehicle_wreck_view_get() { return g_view; }
void vehicle_wreck_view_reset() { g_view = VIEW_DEFAULTS; }

void vehicle_damage_hooks_stand_ins(bool reset) {
  HOOK_STAND_IN(script_services, vehicle_script_event, script_event, reset);
  HOOK_STAND_IN(interface_services, vehicle_hud_hit_indicator_add, hud_hit_indicator_add, reset);
  HOOK_STAND_IN(activity_services, vehicle_activity_notify_damage, activity_notify_damage, reset);
  HOOK_STAND_IN(activity_services, vehicle_activity_notify_kill, activity_notify_kill, reset);
}
