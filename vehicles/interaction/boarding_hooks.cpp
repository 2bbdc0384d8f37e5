/*
 * Keeps one table of boarding callbacks and one record that the recording defaults write to. Both
 * are handed out by reference, so a slot replaced through the getter is what the next call through
 * the table uses.
 */
#include "vehicles/interaction/boarding_hooks.h"

#include "base/hook_table.h"
#include "services/interface_services.h"

namespace {

vehicle_boarding_record g_record;

void no_script_event(int, object_handle, object_handle) {}
void record_replan(human*) { ++g_record.replans; }
bool never_stays(const human*) { return false; }
void no_player_note(human*, vehicle*) {}

constexpr vehicle_boarding_hooks BOARDING_HOOK_DEFAULTS{no_script_event, record_replan, never_stays, no_player_note,
                                                        no_player_note};
vehicle_boarding_hooks g_boarding_hooks = BOARDING_HOOK_DEFAULTS;

void record_tool_tip(const char* name) {
  // Only the pointer is stored, so the name must stay alive for as long as the record is read.
  g_record.last_tool_tip = name;
  ++g_record.tool_tips;
}

void record_hud_clear() { ++g_record.hud_clears; }

}  // namespace

HOOK_TABLE_DEFINE(vehicle_boarding_hooks, g_boarding_hooks, BOARDING_HOOK_DEFAULTS);

vehicle_boarding_hooks& vehicle_boarding_hooks_get() { return g_boarding_hooks; }
// Restores the callbacks but leaves g_record alone, so the counts go on from their earlier values.
void vehicle_boarding_hooks_reset() {
  g_boarding_hooks = BOARDING_HOOK_DEFAULTS;
  vehicle_boarding_hooks_stand_ins(true);
}
vehicle_boarding_record& vehicle_boarding_record_get() { return g_record; }

void vehicle_boarding_hooks_stand_ins(bool reset) {
  HOOK_STAND_IN(interface_services, show_tool_tip, record_tool_tip, reset);
  HOOK_STAND_IN(interface_services, hud_vehicle_flags_clear, record_hud_clear, reset);
}
