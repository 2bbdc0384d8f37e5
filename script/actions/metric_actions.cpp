/*
 * Changes the alert, VIZ control, morale, progression, tech level and team attitudes at a script's
 * request. Handlers of fractional amounts read them through finite_at, so a missing, infinite or
 * NaN argument ends the call before any world state is touched; levels and teams are read as
 * integers. A relative change is either passed on with its sign or added to the present value and
 * handed to the setter, which applies the limits. The numbers themselves live in the called
 * modules, and this code keeps only its table and descriptors.
 */
#include "script/actions/metric_actions.h"

#include <cmath>
#include <cstdint>

#include "ai/campaign/alert_level.h"
#include "ai/campaign/morale_control.h"
#include "ai/campaign/progression.h"
#include "characters/teams.h"
#include "script/actions/action_conventions.h"
#include "script/script_atoms.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/object.h"

namespace {

// The number argument when it is finite; anything else leaves the numbers as they are.
bool finite_at(script_node* const* args, int position, float* out) {
  // Presence is tested apart from the value, so an absent argument ends the call whatever number
  // action_number yields for it.
  if (!action_arg(args, position)) return false;
  *out = action_number(args, position);
  // The output is written even when the result is false, so callers must use it only after true.
  return std::isfinite(*out);
}

// ---- alert ----

void cap_alert_level(script_node* const* args) { alert_bounds_set(action_integer(args, 0), action_integer(args, 1)); }

void raise_alert_level(script_node* const* args) {
  const int32_t level = action_integer(args, 0);
  // The test is strict because setting a level moves the alert to that level's lowest value.
  // Raising to 2 while already partway through level 2 would otherwise lower the alert.
  if (level > alert_level_get()) alert_value_set_to_level(level);
}

void lower_alert_level(script_node* const* args) {
  const int32_t level = action_integer(args, 0);
  // Going from level 3 to 1 lands on the lowest value of level 1, not on its top. Asking for the
  // present level changes nothing.
  if (level < alert_level_get()) alert_value_set_to_level(level);
}

// The sum goes to the setter, which keeps it within the cap. The sign is not checked: raising by
// -5 does the same as lowering by 5.
void raise_alert_value(script_node* const* args) {
  float amount = 0.0f;
  if (finite_at(args, 0, &amount)) alert_value_set(alert_value_get() + amount);
}

void lower_alert_value(script_node* const* args) {
  float amount = 0.0f;
  if (finite_at(args, 0, &amount)) alert_value_set(alert_value_get() - amount);
}

// ---- VIZ control and morale ----

// A script's control loss counts twice the amount it names: the missions' amounts were written
// for that rule, so it stays.
float control_loss(float amount) { return -2.0f * amount; }

void lower_viz_control(script_node* const* args) {
  float amount = 0.0f;
  // DISTRICT_NONE stands for the player's own district here. An amount of 10 is passed as a change
  // of -20.
  if (finite_at(args, 0, &amount)) viz_control_change(control_loss(amount), DISTRICT_NONE, nullptr, nullptr);
}

void lower_viz_control_at_object(script_node* const* args) {
  float amount = 0.0f;
  // The object has to resolve, since its position picks the district; otherwise nothing is lost
  // anywhere.
  object* o = action_object(args, 1);
  if (!o || !finite_at(args, 0, &amount)) return;
  uint32_t district = district_handle_at(o->position);
  // A position outside the proper districts is charged to the first district of the list.
  if (!district_is_district(district)) district = district_at(0);
  // The fallback can still yield no district. It must not be passed on, because DISTRICT_NONE
  // would make the player's district take the loss instead of the object's.
  if (district != DISTRICT_NONE) viz_control_change(control_loss(amount), district, nullptr, nullptr);
}

void set_civilian_morale(script_node* const* args) {
  float value = 0.0f;
  // This setter takes a definite district, so the player's is looked up here and the call is
  // dropped when there is none. The raising and lowering actions leave that choice to
  // morale_change.
  const uint32_t district = player_district();
  if (district != DISTRICT_NONE && finite_at(args, 0, &value)) district_set_morale(district, value);
}

void raise_civilian_morale(script_node* const* args) {
  float amount = 0.0f;
  if (finite_at(args, 0, &amount)) morale_change(amount, DISTRICT_NONE, nullptr, nullptr);
}

void lower_civilian_morale(script_node* const* args) {
  float amount = 0.0f;
  // There is one change function for both directions, and only the sign differs: lowering by 10
  // passes -10.
  if (finite_at(args, 0, &amount)) morale_change(-amount, DISTRICT_NONE, nullptr, nullptr);
}

// This handler and the next only give the called functions the handler signature; the suffix keeps
// their names apart from those functions.
void temporary_morale_start_action(script_node* const*) { temporary_morale_start(); }
void temporary_morale_end_action(script_node* const*) { temporary_morale_end(); }

// The temporary morale's rule keeps it while the switch is off.
void temporary_morale_set_action(script_node* const* args) {
  float value = 0.0f;
  if (finite_at(args, 0, &value)) temporary_morale_set(value);
}

void temporary_morale_increase(script_node* const* args) {
  float amount = 0.0f;
  // Reads the stored temporary morale and asks for the sum, so 40 and an amount of 10 ask for 50.
  // Whether the new value is taken is left to temporary_morale_set, which needs the temporary
  // morale switched on.
  if (finite_at(args, 0, &amount)) temporary_morale_set(morale_world_state_get().temporary_morale + amount);
}

void temporary_morale_decrease(script_node* const* args) {
  float amount = 0.0f;
  if (finite_at(args, 0, &amount)) temporary_morale_set(morale_world_state_get().temporary_morale - amount);
}

// The offset has no start and end actions of its own; a script takes it away by setting it to 0.
void morale_offset_set_action(script_node* const* args) {
  float value = 0.0f;
  if (finite_at(args, 0, &value)) morale_offset_set(value);
}

void morale_offset_increase(script_node* const* args) {
  float amount = 0.0f;
  if (finite_at(args, 0, &amount)) morale_offset_set(morale_world_state_get().morale_offset + amount);
}

void morale_offset_decrease(script_node* const* args) {
  float amount = 0.0f;
  // Nothing stops the result at zero here: an offset of 5 decreased by 8 asks for -3.
  if (finite_at(args, 0, &amount)) morale_offset_set(morale_world_state_get().morale_offset - amount);
}

// ---- progression and teams ----

void set_viz_progression_level(script_node* const* args) {
  // Integers do not pass through finite_at, so the missing argument is caught here.
  if (action_arg(args, 0)) viz_progression_raise(action_integer(args, 0));
}

void set_vururedo_progression(script_node* const* args) {
  if (action_arg(args, 0)) vururedo_progression_raise(action_integer(args, 0));
}

void set_tech_level(script_node* const* args) {
  float value = 0.0f;
  // Goes through the raising function, so a value below the present tech level is no way to bring
  // it down.
  if (finite_at(args, 0, &value)) allied_tech_level_raise(value);
}

void change_tech_level(script_node* const* args) {
  float change = 0.0f;
  // Passed on with its sign, without reading the present level first.
  if (finite_at(args, 0, &change)) allied_tech_level_change(change);
}

// Both directions, and both teams' characters look at their enemies again; the same team twice,
// a team or a disposition out of range change nothing.
void set_team_dispositions(script_node* const* args) {
  // The script gives team, team, disposition, but the function takes the disposition in the
  // middle, hence positions 0, 2, 1. A script's (1, 2, 4) calls it with (1, 4, 2) and makes teams
  // 1 and 2 allied. All three are integers, so the compiler would not notice a wrong order.
  team_set_attitude(action_integer(args, 0), action_integer(args, 2), action_integer(args, 1));
}

using namespace script_signature_codes;
constexpr const char* METRICS = "Metrics";

// The first column is the name scripts use and may differ from the handler's, as with
// temporary_morale_start. Renaming a handler is harmless to scripts; changing the first column,
// the count or the order of the codes is not.
const action_row ROWS[] = {
    {"cap_alert_level",
     cap_alert_level,
     2,
     {N, N},
     METRICS,
     "[ cap_alert_level ]\nKeeps the alert between the two levels' bands.\nNUMBER:\tthe lowest level (0..3)\n"
     "NUMBER:\tthe highest level (0..3)"},
    {"raise_alert_level",
     raise_alert_level,
     1,
     {N},
     METRICS,
     "[ raise_alert_level ]\nA higher level's lowest value becomes the alert.\nNUMBER:\tthe level (0..3)"},
    {"lower_alert_level",
     lower_alert_level,
     1,
     {N},
     METRICS,
     "[ lower_alert_level ]\nA lower level's lowest value becomes the alert.\nNUMBER:\tthe level (0..3)"},
    {"raise_alert_value",
     raise_alert_value,
     1,
     {N},
     METRICS,
     "[ raise_alert_value ]\nAdds to the alert, within its cap.\nNUMBER:\tthe amount"},
    {"lower_alert_value",
     lower_alert_value,
     1,
     {N},
     METRICS,
     "[ lower_alert_value ]\nTakes from the alert, within its floor.\nNUMBER:\tthe amount"},
    {"lower_viz_control",
     lower_viz_control,
     1,
     {N},
     METRICS,
     "[ lower_viz_control ]\nThe player's district loses twice the amount of VIZ control.\nNUMBER:\tthe amount"},
    {"lower_viz_control_at_object",
     lower_viz_control_at_object,
     2,
     {N, O},
     METRICS,
     "[ lower_viz_control_at_object ]\nThe object's district loses twice the amount of VIZ control.\nNUMBER:\tthe "
     "amount\nOBJECT:\tthe object"},
    {"set_civilian_morale",
     set_civilian_morale,
     1,
     {N},
     METRICS,
     "[ set_civilian_morale ]\nThe player's district's morale becomes the value.\nNUMBER:\tthe morale"},
    {"raise_civilian_morale",
     raise_civilian_morale,
     1,
     {N},
     METRICS,
     "[ raise_civilian_morale ]\nThe player's district gains morale.\nNUMBER:\tthe amount"},
    {"lower_civilian_morale",
     lower_civilian_morale,
     1,
     {N},
     METRICS,
     "[ lower_civilian_morale ]\nThe player's district loses morale.\nNUMBER:\tthe amount"},
    {"temporary_morale_start",
     temporary_morale_start_action,
     0,
     {},
     METRICS,
     "[ temporary_morale_start ]\nThe temporary morale stands for the district's."},
    {"temporary_morale_end",
     temporary_morale_end_action,
     0,
     {},
     METRICS,
     "[ temporary_morale_end ]\nThe district's morale counts again."},
    {"temporary_morale_set",
     temporary_morale_set_action,
     1,
     {N},
     METRICS,
     "[ temporary_morale_set ]\nWhile it stands, the temporary morale becomes the value.\nNUMBER:\tthe morale"},
    {"temporary_morale_increase",
     temporary_morale_increase,
     1,
     {N},
     METRICS,
     "[ temporary_morale_increase ]\nWhile it stands, adds to the temporary morale.\nNUMBER:\tthe amount"},
    {"temporary_morale_decrease",
     temporary_morale_decrease,
     1,
     {N},
     METRICS,
     "[ temporary_morale_decrease ]\nWhile it stands, takes from the temporary morale.\nNUMBER:\tthe amount"},
    {"morale_offset_set",
     morale_offset_set_action,
     1,
     {N},
     METRICS,
     "[ morale_offset_set ]\nThe offset added to morale.\nNUMBER:\tthe offset"},
    {"morale_offset_increase",
     morale_offset_increase,
     1,
     {N},
     METRICS,
     "[ morale_offset_increase ]\nAdds to the morale offset.\nNUMBER:\tthe amount"},
    {"morale_offset_decrease",
     morale_offset_decrease,
     1,
     {N},
     METRICS,
     "[ morale_offset_decrease ]\nTakes from the morale offset.\nNUMBER:\tthe amount"},
    {"set_viz_progression_level",
     set_viz_progression_level,
     1,
     {N},
     METRICS,
     "[ set_viz_progression_level ]\nRaises the VIZ progression to the level (0..7).\nNUMBER:\tthe level"},
    {"set_vururedo_progression",
     set_vururedo_progression,
     1,
     {N},
     METRICS,
     "[ set_vururedo_progression ]\nRaises the vururedo progression to the level (0..7).\nNUMBER:\tthe level"},
    {"set_tech_level",
     set_tech_level,
     1,
     {N},
     METRICS,
     "[ set_tech_level ]\nRaises the tech level to the value.\nNUMBER:\tthe tech level"},
    {"change_tech_level",
     change_tech_level,
     1,
     {N},
     METRICS,
     "[ change_tech_level ]\nAdds the change (may be negative) to the tech level.\nNUMBER:\tthe change"},
    {"set_team_dispositions",
     set_team_dispositions,
     3,
     {N, N, N},
     "General",
     "[ set_team_dispositions ]\nThe disposition between two teams, both ways.\nNUMBER:\tthe first team (0..3)\n"
     "NUMBER:\tthe second team (0..3)\nNUMBER:\tthe disposition (0 hostile .. 4 allied)"},
};

constexpr int ROW_COUNT = static_cast<int>(sizeof ROWS / sizeof ROWS[0]);
// One descriptor for each row; its static storage outlives the registering call.
script_action_descriptor g_descriptors[ROW_COUNT];

}  // namespace

bool script_register_metric_actions() { return action_rows_register(ROWS, g_descriptors, ROW_COUNT); }
