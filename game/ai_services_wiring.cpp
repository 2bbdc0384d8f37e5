#include "game/ai_services_wiring.h"

#include "ai/ai_allies.h"
#include "ai/ai_npc.h"
#include "ai/nav_services.h"
#include "ai/npc_activity.h"
#include "ai/npc_awareness.h"
#include "characters/ai_services.h"
#include "characters/npc.h"
#include "destruction/ai_services.h"
#include "effects/ai_services.h"
#include "weapons/ai_services.h"

namespace {

void init_ai(npc_ai_info* info, npc* n) { ai_npc_init(info, n); }

}  // namespace

// MINIMAL: the AI and its navigation mesh are not built; every slot of weapons_ai_services, destruction_ai_services,
// effects_ai_services keeps its default (each named in its header) until they land and install theirs here.
bool ai_services_wiring_install() {
  character_ai_services& ai = character_ai_services_get();
  ai.ai_pre_pass = ai_pre_pass;
  ai.ai_npc_check_replan = ai_npc_check_replan;
  ai.ai_npc_think = ai_npc_think;
  ai.npc_ai_info_alloc = npc_ai_info_alloc;
  ai.npc_ai_info_free = npc_ai_info_free;
  ai.ai_npc_init = init_ai;
  ai.ai_npc_stand_down = ai_npc_stand_down;
  ai.ai_npc_leave_squad = ai_npc_leave_squad;
  ai.ai_mark_reevaluate = ai_npc_mark_reevaluate;
  ai.ai_combat_alert = ai_npc_combat_alert;
  ai.nav_housekeeping = nav_npc_housekeeping;
  ai.npcs_team_attitude_changed = npcs_team_attitude_changed;
  ai.npc_idle = ai_npc_is_idle;
  ai.action_timer_running = ai_human_action_timer_running;
  ai.nav_cells_update = ai_nav_cells_update;
  ai.npc_ai_on_damaged = npc_ai_on_damaged;
  ai.hear_pain = ai_awareness_hear_pain;
  ai.hear_disturbance = ai_awareness_hear_disturbance;
  ai.notice_object = ai_awareness_notice_object;
  ai.hear_footsteps = ai_awareness_hear_footsteps;
  ai.attitude_to = ai_awareness_attitude_to;
  ai.hear_gunfire = ai_awareness_hear_gunfire;
  ai.hear_bullet_impact = ai_awareness_hear_bullet_impact;
  ai.hear_building_damage = ai_awareness_hear_building_damage;
  ai.hear_building_collapse = ai_awareness_hear_building_collapse;
  ai.hear_building_stress = ai_awareness_hear_building_stress;
  ai.hear_vehicle_damage = ai_awareness_hear_vehicle_damage;
  ai.note_object = ai_awareness_note_object;
  ai.set_danger_object = ai_set_danger_object;
  ai.request_replan = ai_planner_request_replan;
  ai.hear_charge_placed = ai_awareness_hear_charge_placed;
  ai.nav_plan_path = nav_plan_straight_path;
  ai.nav_find_cell = nav_find_flat_cell;
  // MINIMAL: the camera's question (the AI ignoring the player under the satellite view) has no
  // answer yet; camera_ai_services keeps its default.
  return true;
}
