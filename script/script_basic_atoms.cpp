/*
 * Registers atoms that need no logic of their own: events whose test accepts every record of their
 * id, and actions that run without effect. Two constant tables give the names, signatures and help
 * texts, and script_register_basic_atoms turns their rows into descriptors in static arrays. The
 * events share one test function and the actions share one empty function, so a new atom of either
 * sort needs just a new row.
 */
#include "script/script_basic_atoms.h"

#include "script/script_atoms.h"

namespace {

// Every record of its event id matches; the node then stops listening.
int event_always(const script_event_record*, script_node* const*) { return 1; }

// Kept so that files naming these actions still load; running them changes nothing.
void action_nothing(script_node* const*) {}

struct event_row {
  const char* name;
  int32_t event_id;
  const char* help;
};

const event_row EVENTS[] = {
    {"salvage_created", 3, "[ salvage_created ]\nA projectile created salvage."},
    {"mission_vrail_completed", 44, "[ mission_vrail_completed ]\nThe mission's vehicle rail reached its end."},
    {"player_kills_any_vehicle", 35, "[ player_kills_any_vehicle ]\nThe player killed a vehicle."},
    {"player_enters_any_vehicle", 41, "[ player_enters_any_vehicle ]\nThe player entered a vehicle."},
    {"player_exits_any_vehicle", 42, "[ player_exits_any_vehicle ]\nThe player left a vehicle."},
    {"mission_success", 25, "[ mission_success ]\nThe mission succeeded."},
    {"mission_failure", 26, "[ mission_failure ]\nThe mission failed."},
    {"player_fires_weapon_or_detonates", 59,
     "[ player_fires_weapon_or_detonates ]\nThe player fired a weapon or set off a charge."},
    {"player_enters_critical_area", 56, "[ player_enters_critical_area ]\nThe player entered a critical area."},
};

using namespace script_signature_codes;

// count says how many of the two types are read; a row with one type leaves the second zero. It
// must not exceed 2, since that many entries are copied from the row.
struct action_row {
  const char* name;
  int count;
  int32_t types[2];
  const char* help;
};

// The arguments these actions were written with; they are still checked, then ignored.
const action_row ACTIONS[] = {
    {"post_radio_message", 1, {E}, "[ post_radio_message ]\nDoes nothing.\nENUMERATED:\tthe radio message"},
    {"play_radio_message_on_human",
     2,
     {O, E},
     "[ play_radio_message_on_human ]\nDoes nothing.\nOBJECT:\tthe human\nENUMERATED:\tthe radio message"},
    {"play_radio_message_on_team",
     2,
     {E, E},
     "[ play_radio_message_on_team ]\nDoes nothing.\nENUMERATED:\tthe team\nENUMERATED:\tthe radio message"},
    {"play_radio_message_on_persona",
     2,
     {E, E},
     "[ play_radio_message_on_persona ]\nDoes nothing.\nENUMERATED:\tthe persona\nENUMERATED:\tthe radio "
     "message"},
    {"post_message", 1, {S}, "[ post_message ]\nDoes nothing.\nSTRING:\tthe message"},
    {"start_vrail", 1, {E}, "[ start_vrail ]\nDoes nothing.\nENUMERATED:\tthe vehicle rail"},
    {"asd_setup_bomber", 1, {O}, "[ asd_setup_bomber ]\nDoes nothing.\nOBJECT:\tthe bomber"},
    {"propaganda_destroyed", 1, {O}, "[ propaganda_destroyed ]\nDoes nothing.\nOBJECT:\tthe propaganda"},
    {"satellite_camera_position", 1, {O}, "[ satellite_camera_position ]\nDoes nothing.\nOBJECT:\tthe position"},
    {"log_objective_complete", 1, {E}, "[ log_objective_complete ]\nDoes nothing.\nENUMERATED:\tthe objective"},
    {"play_voice_line",
     2,
     {O, E},
     "[ play_voice_line ]\nDoes nothing.\nOBJECT:\tthe human\nENUMERATED:\tthe voice line"},
    {"player_play_voice_line", 1, {E}, "[ player_play_voice_line ]\nDoes nothing.\nENUMERATED:\tthe voice line"},
    {"set_vururedo_weapon_prob",
     2,
     {E, N},
     "[ set_vururedo_weapon_prob ]\nDoes nothing.\nENUMERATED:\tthe weapon\nNUMBER:\tthe probability"},
    {"object_remove", 1, {O}, "[ object_remove ]\nDoes nothing.\nOBJECT:\tthe object"},
};

constexpr int EVENT_COUNT = static_cast<int>(sizeof EVENTS / sizeof EVENTS[0]);
constexpr int ACTION_COUNT = static_cast<int>(sizeof ACTIONS / sizeof ACTIONS[0]);
// The registry keeps the address of a descriptor, so these live in static storage, one slot per
// table row.
script_event_descriptor g_events[EVENT_COUNT];
script_action_descriptor g_actions[ACTION_COUNT];

}  // namespace

// Stops at the first refusal, and atoms registered before it stay on their lists. A second call
// therefore fails at the first event, whose name is already taken.
bool script_register_basic_atoms() {
  for (int i = 0; i < EVENT_COUNT; ++i) {
    // The empty braces leave the signature at count 0, which lists no argument types.
    g_events[i] = {event_always, EVENTS[i].event_id, {}, EVENTS[i].help};
    if (!script_register_event(EVENTS[i].name, &g_events[i])) return false;
  }
  for (int i = 0; i < ACTION_COUNT; ++i) {
    const action_row& row = ACTIONS[i];
    g_actions[i] = {action_nothing, {}, row.help, "(deprecated)", SCRIPT_VALUE_NONE};
    // The signature is filled before the action is registered, so a descriptor on the list is
    // complete. If the signature is refused, the action is not registered at all.
    if (!script_atom_signature_set(&g_actions[i].signature, row.count, row.types) ||
        !script_register_action(row.name, &g_actions[i]))
      return false;
  }
  return true;
}
