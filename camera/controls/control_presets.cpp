/*
 * Rewrites user 0's live binding table whenever the control scheme changes, from a scheme's preset
 * rows or from the custom copy. Each switch follows one order: fill the table, set the scheme
 * number, then refresh, because the refresh derives its answers from both. The device check uses
 * the same path to follow the pad's layout or to drop back to the keyboard. The binding editor's
 * half works on shared editor state: an action leads to a conflict group, and the captured code is
 * unbound from the lists the caller passes in.
 */
#include "camera/controls/control_presets.h"

#include <initializer_list>

#include "base/gamepad.h"
#include "services/interface_services.h"

namespace {

using ba = control_button_action;
using aa = control_axis_action;

// Set only after the live table has been filled for the scheme, and followed by a refresh.
int g_preset = CONTROL_SCHEME_KEYBOARD;
int g_startup_scheme = CONTROL_SCHEME_KEYBOARD;
// Copied whole over the live table when scheme 2 is activated. Edits made to the live table do not
// reach this copy by themselves, so activating scheme 2 again overwrites them.
control_bindings g_custom;
bool g_uses_pad = false;
bool g_uses_xinput_pad = false;
// Results of the last check with a table, three buttons first and then four axes, in the order
// control_bindings_required_bound visits them.
bool g_required[CONTROL_REQUIRED_COUNT] = {};
binding_editor_state g_editor;

constexpr int idx(control_button_action a) { return static_cast<int>(a); }
constexpr int idx(control_axis_action a) { return static_cast<int>(a); }

// The follower takes the leader's whole record, axis_binding included.
struct button_link {
  control_button_action leader, follower;
};
// Only the two bindings pass to the follower; its invert flags stay its own.
struct axis_link {
  control_axis_action leader, follower;
};
// Cover has a key of its own: linked to sprint it would take sprint's key back on every load.
constexpr button_link BUTTON_LINKS[] = {{ba::of_action, ba::veh_action}, {ba::veh_firearm, ba::veh_tank_fire_pri}};
constexpr axis_link AXIS_LINKS[] = {{aa::veh_cam_rotate, aa::axis_6}, {aa::veh_cam_elevate, aa::axis_7}};

// The binding editor's conflict groups.
constexpr int32_t GROUP0_BUTTONS[] = {idx(ba::primary_attack), idx(ba::melee_attack), idx(ba::jump),  idx(ba::sprint),
                                      idx(ba::crouch),         idx(ba::reload),       idx(ba::zoom),  idx(ba::cover),
                                      idx(ba::of_action),      idx(ba::of_detonate),  idx(ba::wm_up), idx(ba::wm_down),
                                      idx(ba::wm_left),        idx(ba::wm_right)};
constexpr int32_t GROUP0_AXES[] = {idx(aa::cam_rotate), idx(aa::cam_elevate), idx(aa::move), idx(aa::strafe),
                                   idx(aa::axis_13)};
constexpr int32_t GROUP1_BUTTONS[] = {idx(ba::veh_accelerate),  idx(ba::veh_brake),       idx(ba::veh_handbrake),
                                      idx(ba::veh_firearm),     idx(ba::veh_rear_view),   idx(ba::veh_tank_fire_sec),
                                      idx(ba::veh_mech_melee1), idx(ba::veh_mech_melee2), idx(ba::veh_mech_melee3),
                                      idx(ba::veh_mech_melee4), idx(ba::veh_mech_charge), idx(ba::veh_action),
                                      idx(ba::veh_zoom),        idx(ba::veh_change_seat)};
constexpr int32_t GROUP1_AXES[] = {idx(aa::veh_steer)};
constexpr int32_t GROUP2_BUTTONS[] = {
    idx(ba::map),         idx(ba::menu_back),     idx(ba::minimap_zoom_in), idx(ba::minimap_zoom_out),
    idx(ba::weapon_menu), idx(ba::gameplay_pause)};
constexpr int32_t GROUP2_AXES[] = {idx(aa::zoom_in_out)};
// Eight of these ten stand in group 0 too, and lookups stop at the first match, so only
// use_backpack and scoreboard lead to this group.
constexpr int32_t GROUP3_BUTTONS[] = {
    idx(ba::primary_attack), idx(ba::melee_attack), idx(ba::jump),        idx(ba::crouch),       idx(ba::reload),
    idx(ba::zoom),           idx(ba::of_action),    idx(ba::of_detonate), idx(ba::use_backpack), idx(ba::scoreboard)};
constexpr int32_t GROUP3_AXES[] = {idx(aa::tank_steer), idx(aa::tank_steer_vert)};

// Both lists share one group index, which is how a button action finds the axis actions it can
// clash with, and the reverse.
struct conflict_group {
  control_action_list buttons, axes;
};
// Takes the count from the array's type, so it follows when an action is added. The list only
// points at the array, which must therefore have static storage.
template <int N>
constexpr control_action_list list_of(const int32_t (&actions)[N]) {
  return {actions, N};
}
constexpr conflict_group GROUPS[] = {
    {list_of(GROUP0_BUTTONS), list_of(GROUP0_AXES)},
    {list_of(GROUP1_BUTTONS), list_of(GROUP1_AXES)},
    {list_of(GROUP2_BUTTONS), list_of(GROUP2_AXES)},
    {list_of(GROUP3_BUTTONS), list_of(GROUP3_AXES)},
};
// Must equal the number of rows in GROUPS: a larger value reads past the end, a smaller one hides
// the last groups.
constexpr int GROUP_COUNT = 4;

bool list_has(control_action_list list, int action) {
  for (int i = 0; i < list.count; ++i)
    if (list.actions[i] == action) return true;
  return false;
}

// Gives the lowest matching group, or -1 when no group holds the action.
int button_group(int action) {
  for (int g = 0; g < GROUP_COUNT; ++g)
    if (list_has(GROUPS[g].buttons, action)) return g;
  return -1;
}

int axis_group(int action) {
  for (int g = 0; g < GROUP_COUNT; ++g)
    if (list_has(GROUPS[g].axes, action)) return g;
  return -1;
}

bool is_bound(control_binding b) { return b != CONTROL_UNBOUND; }

bool any_pad(control_binding b0, control_binding b1) {
  return control_binding_is_pad(b0) || control_binding_is_pad(b1);
}

// Scheme 0's rows with the pad's vibration off.
void fall_back_to_keyboard() {
  control_preset_apply_to(CONTROL_SCHEME_KEYBOARD, control_bindings_get(0));
  gamepad_enable_vibration(false);
  g_preset = CONTROL_SCHEME_KEYBOARD;
  control_config_refresh();
}

// Meant for schemes with rows of their own. Scheme 2 has none and would get scheme 0's, so
// control_config_set_preset handles it apart.
void activate_rows(int scheme) {
  control_preset_apply_to(scheme, control_bindings_get(0));
  g_preset = scheme;
  control_config_refresh();
}

// A pad code's number (either half of a pair) not below `limit`.
bool pad_code_beyond(control_binding code, int limit) {
  if (!control_binding_is_pad(code)) return false;
  // A pair carries two button numbers, one in bits 8 to 15 and one in the low byte, and one number
  // out of range is enough. With a limit of 10, the pair 12 and 3 is beyond, while 9 and 3 fits.
  if (control_binding_is_pair(code))
    return static_cast<int>((code >> 8) & 0xFFu) >= limit || control_binding_index(code) >= limit;
  return control_binding_index(code) >= limit;
}

bool known_family(control_binding code) {
  uint32_t family = control_binding_family(code);
  return family == CONTROL_FAMILY_KEYBOARD || family == CONTROL_FAMILY_MOUSE || family == CONTROL_FAMILY_PAD;
}

// The two halves of a button pair as plain button codes of the pair's family.
control_binding pair_half(control_binding pair, bool first) {
  // For a pair whose low 16 bits are 0x0509, the first half is the family plus 5 and the second
  // the family plus 9. The sum equals a plain button code only while the family value leaves the
  // low byte clear.
  return control_binding_family(pair) + (first ? (pair >> 8) & 0xFFu : pair & 0xFFu);
}

}  // namespace

int control_config_preset() { return g_preset; }
int control_config_startup_scheme() { return g_startup_scheme; }
// Only stores the number; the active scheme and the live table stay as they are.
void control_config_set_startup_scheme(int scheme) { g_startup_scheme = scheme; }
control_bindings* control_custom_bindings() { return &g_custom; }

// Call it after both the table and g_preset are in place: for the custom scheme the pad question
// is answered by scanning the live table. The layout is asked for only when a pad is in use.
void control_config_refresh() {
  g_uses_pad = control_scheme_uses_pad();
  g_uses_xinput_pad = g_uses_pad && gamepad_uses_xinput_layout();
  interface_services_get().context_key_name_refresh();
}

void control_config_set_preset(int scheme) {
  // A number out of range leaves the table, the scheme and the derived state untouched.
  if (scheme < 0 || scheme >= CONTROL_SCHEME_COUNT) return;
  // The custom scheme needs its own branch because control_preset_get answers 2 with scheme 0's
  // rows, which would replace the user's bindings with the keyboard defaults.
  if (scheme == CONTROL_SCHEME_CUSTOM) {
    *control_bindings_get(0) = g_custom;
  } else {
    control_preset_apply_to(scheme, control_bindings_get(0));
    // The other schemes leave vibration as it was; none of them switches it on here.
    if (scheme == CONTROL_SCHEME_KEYBOARD) gamepad_enable_vibration(false);
  }
  g_preset = scheme;
  control_config_refresh();
}

// Overwrites only the actions the rows name, so the others keep what the table held before. When
// an action appears twice, the later row wins.
void control_preset_buttons_apply_to(const control_preset_button_row* rows, int count, control_bindings* table) {
  if (!rows || !table) return;
  for (int i = 0; i < count; ++i) {
    const control_preset_button_row& r = rows[i];
    // An all-zero row is an empty slot of the list.
    if (r.action == 0 && r.binding0 == 0 && r.binding1 == 0 && r.axis_binding == 0) continue;
    // The action is unsigned, so this one test also stops a negative number stored in a row.
    if (r.action >= CONTROL_BUTTON_ACTION_COUNT) continue;
    table->buttons[r.action] = {r.binding0, r.binding1, r.axis_binding};
  }
}

// There is no empty-slot test as for buttons: an all-zero row writes code 0 to axis action 0, so
// the count must cover real rows only.
void control_preset_axes_apply_to(const control_preset_axis_row* rows, int count, control_bindings* table) {
  if (!rows || !table) return;
  for (int i = 0; i < count; ++i) {
    const control_preset_axis_row& r = rows[i];
    if (r.action >= CONTROL_AXIS_ACTION_COUNT) continue;
    // The row keeps each invert flag beside its binding, while the record takes both bindings
    // first and then both flags; the order here matters.
    table->axes[r.action] = {r.binding0, r.binding1, r.invert0, r.invert1};
  }
}

// A null table for the user is caught by the null test of the function called.
void control_preset_buttons_apply(const control_preset_button_row* rows, int count, int user) {
  control_preset_buttons_apply_to(rows, count, control_bindings_get(user));
}

void control_preset_axes_apply(const control_preset_axis_row* rows, int count, int user) {
  control_preset_axes_apply_to(rows, count, control_bindings_get(user));
}

// Leaves g_preset and the derived state alone, so it can also fill a table that is not live.
// Linked actions get what the rows say, not their leader's record.
void control_preset_apply_to(int scheme, control_bindings* table) {
  const control_preset& p = control_preset_get(scheme);
  control_preset_buttons_apply_to(p.buttons, p.button_count, table);
  control_preset_axes_apply_to(p.axes, p.axis_count, table);
}

// Replaces the whole record, both bindings and both flags. It clears no conflicts and updates no
// linked action; that is left to the caller.
void control_axis_binding_set(int user, control_axis_action action, control_binding binding0, bool invert0,
                              control_binding binding1, bool invert1) {
  control_bindings* table = control_bindings_get(user);
  int a = idx(action);
  if (!table || a < 0 || a >= CONTROL_AXIS_ACTION_COUNT) return;
  table->axes[a] = {binding0, binding1, static_cast<uint8_t>(invert0), static_cast<uint8_t>(invert1)};
}

void control_axis_set_invert(int user, control_axis_action action, bool flag) {
  control_bindings* table = control_bindings_get(user);
  int a = idx(action);
  if (!table || a < 0 || a >= CONTROL_AXIS_ACTION_COUNT) return;
  // With binding0 unbound the flag stays unchanged, and invert1 is not touched in either case.
  if (is_bound(table->axes[a].binding0)) table->axes[a].invert0 = flag ? 1 : 0;
}

void control_axis_toggle_invert(int which) {
  // While the editor is idle this is -1, and the toggle does nothing.
  int a = g_editor.edited_axis;
  if (a < 0 || a >= CONTROL_AXIS_ACTION_COUNT) return;
  control_axis_record& r = control_bindings_get(0)->axes[a];
  // Any value of `which` other than 0 selects invert1.
  uint8_t& flag = which == 0 ? r.invert0 : r.invert1;
  flag = flag ? 0 : 1;
}

// Run it after a leader changes; whatever the follower held of its own is lost. No leader is
// itself a follower, so the order of the links does not matter.
void control_bindings_apply_links(control_bindings* table) {
  if (!table) return;
  for (const button_link& link : BUTTON_LINKS) table->buttons[idx(link.follower)] = table->buttons[idx(link.leader)];
  for (const axis_link& link : AXIS_LINKS) {
    control_axis_record& f = table->axes[idx(link.follower)];
    const control_axis_record& l = table->axes[idx(link.leader)];
    f.binding0 = l.binding0;
    f.binding1 = l.binding1;
  }
}

// Swaps only between schemes 1 and 3. Keyboard and custom bindings are left alone whatever pad is
// connected.
void control_config_match_pad_layout() {
  bool xinput = gamepad_uses_xinput_layout();
  if (g_preset == CONTROL_SCHEME_PAD_XINPUT && !xinput) {
    // Without a pad there is no layout to follow, so scheme 3 stays until
    // control_config_check_devices handles the absence.
    if (gamepad_any()) activate_rows(CONTROL_SCHEME_PAD_OTHER);
  } else if (g_preset == CONTROL_SCHEME_PAD_OTHER && xinput) {
    activate_rows(CONTROL_SCHEME_PAD_XINPUT);
  }
}

void control_config_check_devices() {
  if (gamepad_any() && gamepad_is_connected(0)) {
    // Connecting a pad does not pull the user away from a scheme without pad bindings.
    if (!control_scheme_uses_pad()) return;
    control_config_match_pad_layout();
    // Tested after the layout match, which may have just rewritten the live table. One required
    // action left unbound gives up the pad scheme for the keyboard.
    if (!control_bindings_required_bound(control_bindings_get(0))) control_config_set_preset(CONTROL_SCHEME_KEYBOARD);
    return;
  }
  // A custom scheme with a single pad code in its button or axis bindings falls back too. Its copy
  // in g_custom is kept and can be activated again.
  if (control_scheme_uses_pad()) fall_back_to_keyboard();
}

bool control_bindings_use_pad(const control_bindings* table) {
  if (!table) return false;
  for (const control_button_record& r : table->buttons)
    if (any_pad(r.binding0, r.binding1)) return true;
  for (const control_axis_record& r : table->axes)
    if (any_pad(r.binding0, r.binding1)) return true;
  return false;
}

bool control_scheme_uses_pad() {
  switch (g_preset) {
    case CONTROL_SCHEME_PAD_OTHER:
    case CONTROL_SCHEME_PAD_XINPUT: return true;
    // Scans the live table and not g_custom, so an edit counts at once.
    case CONTROL_SCHEME_CUSTOM: return control_bindings_use_pad(control_bindings_get(0));
    default: return false;
  }
}

bool control_weapon_menu_uses_pad() {
  if (!control_scheme_uses_pad()) return false;
  const control_bindings* t = control_bindings_get(0);
  // One pad code on any of these five actions is enough.
  for (control_button_action a : {ba::weapon_menu, ba::wm_up, ba::wm_down, ba::wm_left, ba::wm_right}) {
    const control_button_record& r = t->buttons[idx(a)];
    if (any_pad(r.binding0, r.binding1)) return true;
  }
  return false;
}

bool control_camera_pitch_uses_mouse() {
  const control_axis_record& r = control_bindings_get(0)->axes[idx(aa::cam_elevate)];
  // A pair is two buttons, so mouse buttons bound as a pair do not count as pitch by mouse
  // movement.
  for (control_binding b : {r.binding0, r.binding1})
    if (is_bound(b) && control_binding_family(b) == CONTROL_FAMILY_MOUSE && !control_binding_is_pair(b)) return true;
  return false;
}

bool control_bindings_required_bound(const control_bindings* table) {
  // Returns before the flags are written, so they still describe the previous check.
  if (!table) return false;
  // Runs through to 7, which must match CONTROL_REQUIRED_COUNT: three buttons and four axes.
  // Neither loop stops at the first unbound action, since control_required_flags has to tell about
  // all of them.
  int n = 0;
  for (control_button_action a : {ba::primary_attack, ba::gameplay_pause, ba::of_action}) {
    const control_button_record& r = table->buttons[idx(a)];
    // A button action can be served by an axis code alone, so axis_binding counts as bound.
    g_required[n++] = is_bound(r.binding0) || is_bound(r.binding1) || is_bound(r.axis_binding);
  }
  for (control_axis_action a : {aa::cam_rotate, aa::cam_elevate, aa::move, aa::strafe}) {
    const control_axis_record& r = table->axes[idx(a)];
    g_required[n++] = is_bound(r.binding0) || is_bound(r.binding1);
  }
  for (bool flag : g_required)
    if (!flag) return false;
  return true;
}

const bool* control_required_flags() { return g_required; }

// A pad axis is compared with the pad's axis count and a pad button with its button count.
bool control_bindings_exceed_pad() {
  const control_bindings copy = *control_bindings_get(0);
  int buttons = gamepad_button_count(0), axes = gamepad_axis_count(0);
  for (const control_button_record& r : copy.buttons) {
    for (control_binding b : {r.binding0, r.binding1}) {
      if (!is_bound(b)) continue;
      // A code of no known family ends the check at once, whatever the pad offers.
      if (!known_family(b) || pad_code_beyond(b, buttons)) return true;
    }
  }
  for (const control_axis_record& r : copy.axes) {
    for (control_binding b : {r.binding0, r.binding1}) {
      if (!is_bound(b)) continue;
      if (!known_family(b)) return true;
      // An axis action may hold a pair of buttons, whose numbers belong to the button count. On a
      // pad with 10 buttons and 4 axes, the pair 8 and 9 fits, while axis 4 is beyond.
      if (pad_code_beyond(b, control_binding_is_pair(b) ? buttons : axes)) return true;
    }
  }
  return false;
}

binding_editor_state& binding_editor_get() { return g_editor; }

control_action_list control_button_group_of(control_button_action action) {
  int g = button_group(idx(action));
  // An action in no group gives a count of 0, so the clearing loops given this list change
  // nothing.
  return g < 0 ? control_action_list{nullptr, 0} : GROUPS[g].buttons;
}

control_action_list control_axis_group_of(control_axis_action action) {
  int g = axis_group(idx(action));
  return g < 0 ? control_action_list{nullptr, 0} : GROUPS[g].axes;
}

// Goes from the button to its group and takes that group's axes: use_backpack gives tank_steer and
// tank_steer_vert, while jump gives the axes of group 0.
control_action_list control_axis_group_for_button(control_button_action action) {
  int g = button_group(idx(action));
  return g < 0 ? control_action_list{nullptr, 0} : GROUPS[g].axes;
}

control_action_list control_button_group_for_axis(control_axis_action action) {
  int g = axis_group(idx(action));
  return g < 0 ? control_action_list{nullptr, 0} : GROUPS[g].buttons;
}

namespace {

// Clears either binding of a button or axis record that holds the code.
template <typename record>
void unbind(record& r, control_binding code) {
  // Each binding is tested by itself, as both may hold the code. A button's axis_binding is left
  // to control_config_clear_axis_button_conflicts.
  if (r.binding0 == code) r.binding0 = CONTROL_UNBOUND;
  if (r.binding1 == code) r.binding1 = CONTROL_UNBOUND;
}

}  // namespace

void control_config_clear_button_conflicts(control_action_list buttons) {
  // The idle value -1 must be sorted out before the cast, or it would be compared as if it were a
  // code.
  if (g_editor.captured_button < 0) return;
  control_binding code = static_cast<control_binding>(g_editor.captured_button);
  control_bindings* t = control_bindings_get(0);
  for (int i = 0; i < buttons.count; ++i) {
    // If the list holds the edited action, it loses the code too, so store the new binding after
    // clearing.
    unbind(t->buttons[buttons.actions[i]], code);
  }
}

void control_config_clear_axis_conflicts(control_action_list axes) {
  if (g_editor.captured_axis < 0) return;
  control_binding code = static_cast<control_binding>(g_editor.captured_axis);
  control_bindings* t = control_bindings_get(0);
  for (int i = 0; i < axes.count; ++i) {
    unbind(t->axes[axes.actions[i]], code);
  }
}

// Handles a captured button that is already half of a pair on an axis action. Comparing whole
// codes, as unbind does, would miss it.
void control_config_clear_pair_conflicts(control_action_list axes) {
  if (g_editor.captured_button < 0) return;
  control_binding code = static_cast<control_binding>(g_editor.captured_button);
  control_bindings* t = control_bindings_get(0);
  auto uses = [&](control_binding b) {
    return control_binding_is_pair(b) && control_binding_family(b) == control_binding_family(code) &&
           (pair_half(b, true) == code || pair_half(b, false) == code);
  };
  for (int i = 0; i < axes.count; ++i) {
    control_axis_record& r = t->axes[axes.actions[i]];
    // The whole pair goes even when one half clashes: with 5 and 9 bound to an axis and 9
    // captured, 5 is released as well.
    if (uses(r.binding0)) r.binding0 = CONTROL_UNBOUND;
    if (uses(r.binding1)) r.binding1 = CONTROL_UNBOUND;
  }
}

void control_config_clear_axis_button_conflicts(control_action_list buttons) {
  if (g_editor.captured_axis < 0) return;
  control_binding code = static_cast<control_binding>(g_editor.captured_axis);
  control_bindings* t = control_bindings_get(0);
  bool pair = control_binding_is_pair(code);
  for (int i = 0; i < buttons.count; ++i) {
    control_button_record& r = t->buttons[buttons.actions[i]];
    // A captured pair clashes with plain buttons, so both halves are compared with binding0 and
    // binding1. With 5 and 9 captured, a record holding 5 and 7 keeps only the 7. A captured
    // single axis can clash only with axis_binding.
    if (pair) {
      for (control_binding* b : {&r.binding0, &r.binding1})
        if (*b == pair_half(code, true) || *b == pair_half(code, false)) *b = CONTROL_UNBOUND;
    } else if (r.axis_binding == code) {
      r.axis_binding = CONTROL_UNBOUND;
    }
  }
}
