// The action-name tables: the name checksum of each named action to its value.
#include "base/hash.h"
#include "base/hash_table.h"
#include "camera/controls/control_actions.h"

namespace {

// The index of a name is the numeric value of its action, so the order must follow the action
// enum; a name inserted midway would shift all those after it. A nullptr holds the place of an
// action without a name.
constexpr const char* BUTTON_NAMES[CONTROL_BUTTON_ACTION_COUNT] = {
    "weapon_menu",
    "hold_object",
    "scoreboard",
    "switch_class",
    "respawn",
    "use_backpack",
    "vote_yes",
    "vote_no",
    "help",
    "spec_next",
    "spec_prev",
    "spec_lock",
    "spec_unlock",
    "spec_next_play",
    "spec_prev_play",
    "spec_custom",
    "spec_aquarium",
    "spec_action",
    "spec_player",
    "spec_hud",
    "primary_attack",
    "melee_attack",
    "jump",
    "sprint",
    "crouch",
    "reload",
    "zoom",
    "cover",
    "of_action",
    "of_detonate",
    "veh_accelerate",
    "veh_brake",
    "veh_handbrake",
    "veh_firearm",
    "veh_camera",
    "veh_rear_view",
    "veh_mech_melee1",
    "veh_mech_melee2",
    "veh_mech_melee3",
    "veh_mech_melee4",
    "veh_mech_charge",
    "veh_tank_fire_pri",
    "veh_tank_fire_sec",
    "veh_action",
    "veh_zoom",
    "veh_change_seat",
    "sat_zoom",
    "sat_fire",
    "sat_hold",
    "sat_return",
    "wm_up",
    "wm_dpad_up",
    "wm_down",
    "wm_dpad_down",
    "wm_left",
    "wm_dpad_left",
    "wm_right",
    "wm_dpad_right",
    "map",
    "menu_up_no_stick",
    "menu_down_no_stick",
    "menu_up",
    "menu_down",
    "menu_left",
    nullptr,
    "menu_right",
    nullptr,
    "menu_alt_up",
    "menu_alt_down",
    "menu_alt_left",
    "menu_alt_right",
    "menu_start",
    "menu_quit",
    "menu_accept",
    "menu_abort",
    "menu_page_up",
    "menu_page_down",
    "menu_x",
    "menu_y",
    "menu_lt",
    "menu_lb",
    "menu_rt",
    "menu_rb",
    "minimap_zoom_in",
    "minimap_zoom_out",
    "menu_back",
    "gameplay_pause",
    "gps_marker",
    "tooltip_resume",
    "start_game",
    nullptr,
    "fsm_place_beacon",
    "view_gamercard",
    "cntrl_cfg",
    "cntrl_cfg_clear",
    "ctrl_cfg_invert",
    "skip_modal",
};

// Positions 6, 7 and 13 have no name, so asking for their name gives nullptr and no search by name
// can return them.
constexpr const char* AXIS_NAMES[CONTROL_AXIS_ACTION_COUNT] = {
    "cam_rotate", "cam_elevate", "move",           "strafe",         "tank_steer",      "tank_steer_vert", nullptr,
    nullptr,      "veh_steer",   "veh_steer_vert", "veh_cam_rotate", "veh_cam_elevate", "zoom_in_out",     nullptr,
};

// Keyed by checksum, with the action value as data. The strings themselves are not stored or
// compared.
hash_uint_data_table<int32_t, CONTROL_BUTTON_ACTION_COUNT> g_button_names;
hash_uint_data_table<int32_t, CONTROL_AXIS_ACTION_COUNT> g_axis_names;
bool g_names_filled = false;

// Unnamed actions are skipped, as there is no string to take a checksum of; the index still
// advances, so later values stay right.
template <typename table_type>
void fill(table_type& table, const char* const* names, int count) {
  for (int i = 0; i < count; ++i)
    if (names[i]) table.insert(name_crc(names[i], 0), i);
}

// Gives -1 for a null, empty or unknown name. Filling the tables on demand lets a search work
// before start-up has called the init.
template <typename table_type>
int find(table_type& table, const char* name) {
  if (!name || !*name) return -1;
  control_action_names_init();
  // The seed 0 must match the one used when filling, or no name would be found.
  const int32_t* value = table.find(name_crc(name, 0));
  return value ? *value : -1;
}

}  // namespace

// May be called repeatedly: start-up and each search with a non-empty name call it, and the flag
// lets the first call alone do the inserting.
void control_action_names_init() {
  if (g_names_filled) return;
  g_names_filled = true;
  fill(g_button_names, BUTTON_NAMES, CONTROL_BUTTON_ACTION_COUNT);
  fill(g_axis_names, AXIS_NAMES, CONTROL_AXIS_ACTION_COUNT);
}

// Returns nullptr both for a number out of range and for an action without a name, so callers must
// check before printing.
const char* control_button_action_name(int action) {
  return action >= 0 && action < CONTROL_BUTTON_ACTION_COUNT ? BUTTON_NAMES[action] : nullptr;
}

const char* control_axis_action_name(int action) {
  return action >= 0 && action < CONTROL_AXIS_ACTION_COUNT ? AXIS_NAMES[action] : nullptr;
}

// The result can go straight back into the name function: "hold_object" gives 1, and 1 gives
// "hold_object". A result of -1 is also accepted there and gives nullptr.
int control_button_action_find(const char* name) { return find(g_button_names, name); }
int control_axis_action_find(const char* name) { return find(g_axis_names, name); }
