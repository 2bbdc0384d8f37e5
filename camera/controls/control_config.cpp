/*
 * Turns the control bindings into a fixed 432-byte block and back, and moves that block in and out
 * of the profile's options. Saving reads the custom copy, not the live table, and parsing goes the
 * opposite way through the same two entry lists, so both directions agree on positions. Parsing
 * checks each code before building a table, and loading commits the table after parsing succeeds,
 * so a refused block changes no bindings. The options functions add the active scheme, links, look
 * inversion and device check around this. The describe functions turn single codes into text and
 * share no state with the rest.
 */
#include "camera/controls/control_config.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/byte_stream.h"
#include "base/gamepad.h"
#include "base/keyboard.h"
#include "base/message.h"
#include "camera/controls/control_presets.h"
#include "services/interface_services.h"

using ba = control_button_action;
using aa = control_axis_action;

// The position in this list is the position in the stored block, so reordering or inserting an
// entry changes the meaning of blocks already saved. Entry 3, use_backpack, sits at byte 4 + 3 * 8
// = 28. Actions absent here, such as switch_class, are not saved.
const control_button_action CONTROL_CONFIG_BUTTONS[CONTROL_CONFIG_BUTTON_ENTRIES] = {
    ba::weapon_menu,
    ba::hold_object,
    ba::scoreboard,
    ba::use_backpack,
    ba::primary_attack,
    ba::melee_attack,
    ba::jump,
    ba::sprint,
    ba::crouch,
    ba::reload,
    ba::zoom,
    ba::of_action,
    ba::of_detonate,
    ba::veh_accelerate,
    ba::veh_brake,
    ba::veh_handbrake,
    ba::veh_firearm,
    ba::veh_rear_view,
    ba::veh_mech_melee1,
    ba::veh_mech_melee2,
    ba::veh_mech_melee3,
    ba::veh_mech_melee4,
    ba::veh_mech_charge,
    ba::veh_tank_fire_sec,
    ba::veh_zoom,
    ba::veh_change_seat,
    ba::wm_up,
    ba::wm_down,
    ba::wm_left,
    ba::wm_right,
    ba::map,
    ba::minimap_zoom_in,
    ba::minimap_zoom_out,
    ba::gameplay_pause,
};

// Stored by position like the buttons: entry 2, move, starts at byte 276 + 2 * 12 = 300.
// zoom_in_out has no entry.
const control_axis_action CONTROL_CONFIG_AXES[CONTROL_CONFIG_AXIS_ENTRIES] = {
    aa::cam_rotate,      aa::cam_elevate,     aa::move,    aa::strafe,    aa::tank_steer,
    aa::tank_steer_vert, aa::axis_6,          aa::axis_7,  aa::veh_steer, aa::veh_steer_vert,
    aa::veh_cam_rotate,  aa::veh_cam_elevate, aa::axis_13,
};

namespace {

// Byte 0 holds the start-up scheme; bytes 1 to 3 are written as zero and not read back.
constexpr size_t BUTTONS_OFFSET = 4;
constexpr size_t BUTTON_ENTRY_SIZE = 8;
constexpr size_t AXES_OFFSET = BUTTONS_OFFSET + CONTROL_CONFIG_BUTTON_ENTRIES * BUTTON_ENTRY_SIZE;  // 276
// Two 4-byte codes, two invert bytes and two bytes of padding.
constexpr size_t AXIS_ENTRY_SIZE = 12;
// Changing an entry count or size without the block size stops the build here: 276 + 13 * 12 =
// 432.
static_assert(AXES_OFFSET + CONTROL_CONFIG_AXIS_ENTRIES * AXIS_ENTRY_SIZE == CONTROL_CONFIG_BLOCK_SIZE);

// Shifting makes the byte order independent of the machine: 0x11223344 is written as 44 33 22 11.
void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A pair packs two button indices into one code, the positive one in bits 8 to 15 and the negative
// one in the low byte; both must be below the limit.
bool pair_within(control_binding code, int limit) {
  return static_cast<int>((code >> 8) & 0xFFu) < limit && control_binding_index(code) < limit;
}

// A button binding: one key, mouse button or pad button.
bool valid_button_code(control_binding code) {
  if (code == CONTROL_UNBOUND) return true;
  uint32_t high = code & ~0xFFu;
  // Any low byte passes for a key, so the key index is not limited further.
  if (high == CONTROL_FAMILY_KEYBOARD) return true;
  if (high == CONTROL_FAMILY_MOUSE) return control_binding_index(code) < CONTROL_MOUSE_BUTTONS;
  // Pad codes are compared whole, so a stray higher bit makes the number too large and is refused
  // along with an index out of range.
  return code < static_cast<uint32_t>(CONTROL_PAD_BUTTONS);
}

// An axis binding: a mouse or pad axis (or one direction of it), or a pair of buttons of one family.
bool valid_axis_code(control_binding code) {
  if (code == CONTROL_UNBOUND) return true;
  // The low 16 bits are the two indices of a pair, so they are masked off before the family and
  // pair bit are compared.
  uint32_t high = code & ~0xFFFFu;
  if (high == CONTROL_FAMILY_KEYBOARD + CONTROL_PAIR_BIT) return true;
  if (high == CONTROL_FAMILY_MOUSE + CONTROL_PAIR_BIT) return pair_within(code, CONTROL_MOUSE_BUTTONS);
  if (high == CONTROL_FAMILY_PAD + CONTROL_PAIR_BIT) return pair_within(code, CONTROL_PAD_BUTTONS);
  // One direction of an axis is as valid as the whole axis, so the direction bit is dropped before
  // the range check.
  uint32_t axis = code & ~CONTROL_POSITIVE_BIT;
  if ((axis & ~0xFFu) == CONTROL_FAMILY_MOUSE) return control_binding_index(axis) < CONTROL_MOUSE_AXES;
  return axis < static_cast<uint32_t>(CONTROL_PAD_AXES);
}

// Returns false in every case, so the parser can record the reason and fail in one statement.
bool refuse(const char* what, int entry, control_binding code) {
  msg_set("controls block: %s entry %d has the binding 0x%08X, which no input has", what, entry, code);
  return false;
}

const char* mouse_button_text(int b) {
  static const char* const names[] = {"mouse left", "mouse middle", "mouse right"};
  return b < 3 ? names[b] : nullptr;
}

void describe_button(uint32_t family, int index, char* out, size_t size) {
  if (family == CONTROL_FAMILY_KEYBOARD) {
    // A key without a name is shown by its number in hexadecimal.
    if (!key_name(index, out, static_cast<int>(size))) snprintf(out, size, "key 0x%02X", index);
  } else if (family == CONTROL_FAMILY_MOUSE) {
    // Buttons past the three named ones are counted from 1, so index 3 reads "mouse button 4".
    if (const char* name = mouse_button_text(index))
      snprintf(out, size, "%s", name);
    else
      snprintf(out, size, "mouse button %d", index + 1);
  } else {
    snprintf(out, size, "pad %d", index);
  }
}

void describe_axis(uint32_t family, int index, const char* sign, char* out, size_t size) {
  static const char* const axis_names[] = {"mouse left/right", "mouse up/down", "mouse wheel"};
  if (family == CONTROL_FAMILY_MOUSE && index < CONTROL_MOUSE_AXES)
    snprintf(out, size, "%s%s", axis_names[index], sign);
  else
    snprintf(out, size, "pad axis %d%s", index, sign);
}

}  // namespace

void control_config_save(uint8_t out[CONTROL_CONFIG_BLOCK_SIZE]) {
  // Clears the bytes no later line writes, the three after the scheme and the last two of each
  // axis entry, so equal settings give equal blocks.
  memset(out, 0, CONTROL_CONFIG_BLOCK_SIZE);
  out[0] = static_cast<uint8_t>(control_config_startup_scheme());
  const control_bindings* custom = control_custom_bindings();
  for (int i = 0; i < CONTROL_CONFIG_BUTTON_ENTRIES; ++i) {
    const control_button_record& r = custom->buttons[static_cast<int>(CONTROL_CONFIG_BUTTONS[i])];
    uint8_t* p = out + BUTTONS_OFFSET + i * BUTTON_ENTRY_SIZE;
    // Two bindings per button are stored; the record's third value is left out, and parsing sets
    // it to unbound.
    put_le32(p, r.binding0);
    put_le32(p + 4, r.binding1);
  }
  for (int i = 0; i < CONTROL_CONFIG_AXIS_ENTRIES; ++i) {
    const control_axis_record& r = custom->axes[static_cast<int>(CONTROL_CONFIG_AXES[i])];
    uint8_t* p = out + AXES_OFFSET + i * AXIS_ENTRY_SIZE;
    put_le32(p, r.binding0);
    put_le32(p + 4, r.binding1);
    p[8] = r.invert0;
    p[9] = r.invert1;
  }
}

bool control_config_parse(const uint8_t* block, size_t size, int* scheme, control_bindings* out) {
  if (!block || size != CONTROL_CONFIG_BLOCK_SIZE) {
    msg_set("controls block: %zu bytes where %zu belong", block ? size : size_t{0}, CONTROL_CONFIG_BLOCK_SIZE);
    return false;
  }
  // Both checking loops finish before anything is built, so a bad code in the last entry still
  // leaves scheme and out untouched.
  for (int i = 0; i < CONTROL_CONFIG_BUTTON_ENTRIES; ++i) {
    const uint8_t* p = block + BUTTONS_OFFSET + i * BUTTON_ENTRY_SIZE;
    for (int k = 0; k < 2; ++k)
      if (!valid_button_code(load_le32(p + 4 * k))) return refuse("button", i, load_le32(p + 4 * k));
  }
  for (int i = 0; i < CONTROL_CONFIG_AXIS_ENTRIES; ++i) {
    const uint8_t* p = block + AXES_OFFSET + i * AXIS_ENTRY_SIZE;
    for (int k = 0; k < 2; ++k)
      if (!valid_axis_code(load_le32(p + 4 * k))) return refuse("axis", i, load_le32(p + 4 * k));
  }
  // A scheme outside 0..3 counts as 0.
  int stored = block[0] < CONTROL_SCHEME_COUNT ? block[0] : CONTROL_SCHEME_KEYBOARD;
  // A given out is also an input: whatever neither the scheme nor the saved entries overwrite
  // keeps the caller's value.
  control_bindings table = out ? *out : control_bindings{};
  // The scheme goes in first so that the saved entries replace its rows; the other way round it
  // could overwrite them.
  control_preset_apply_to(stored, &table);
  for (int i = 0; i < CONTROL_CONFIG_BUTTON_ENTRIES; ++i) {
    const uint8_t* p = block + BUTTONS_OFFSET + i * BUTTON_ENTRY_SIZE;
    table.buttons[static_cast<int>(CONTROL_CONFIG_BUTTONS[i])] = {load_le32(p), load_le32(p + 4), CONTROL_UNBOUND};
  }
  for (int i = 0; i < CONTROL_CONFIG_AXIS_ENTRIES; ++i) {
    const uint8_t* p = block + AXES_OFFSET + i * AXIS_ENTRY_SIZE;
    // Any nonzero invert byte becomes 1.
    table.axes[static_cast<int>(CONTROL_CONFIG_AXES[i])] = {
        load_le32(p), load_le32(p + 4), static_cast<uint8_t>(p[8] ? 1 : 0), static_cast<uint8_t>(p[9] ? 1 : 0)};
  }
  if (scheme) *scheme = stored;
  if (out) *out = table;
  return true;
}

bool control_config_load(const uint8_t* block, size_t size) {
  int scheme = 0;
  // Parsing works on a copy of the custom table, which carries over what the block does not cover.
  control_bindings table = *control_custom_bindings();
  if (!control_config_parse(block, size, &scheme, &table)) return false;
  *control_custom_bindings() = table;
  control_config_set_startup_scheme(scheme);
  interface_services_get().context_key_name_refresh();
  return true;
}

void control_options_store(uint8_t* options_block) {
  if (!options_block) return;
  // Two schemes are kept: the active one here at byte 24, and the start-up one as the first byte
  // of the controls block at 28.
  options_block[OPTIONS_CONTROL_SCHEME_OFFSET] = static_cast<uint8_t>(control_config_preset());
  control_config_save(options_block + OPTIONS_CONTROLS_OFFSET);
}

bool control_options_apply(const uint8_t* options_block) {
  if (!options_block) return false;
  // Comes first so that a refused block returns before the active scheme or inversion is touched.
  if (!control_config_load(options_block + OPTIONS_CONTROLS_OFFSET, CONTROL_CONFIG_BLOCK_SIZE)) return false;
  control_bindings_apply_links(control_custom_bindings());
  int scheme = options_block[OPTIONS_CONTROL_SCHEME_OFFSET];
  control_config_set_preset(scheme < CONTROL_SCHEME_COUNT ? scheme : CONTROL_SCHEME_KEYBOARD);
  bool inverted = options_block[OPTIONS_CONTROL_FLAGS_OFFSET] & 1u;
  // Runs after the preset call, so the flag replaces whatever inversion that call left on these
  // axes.
  for (control_axis_action pitch : {aa::cam_elevate, aa::veh_cam_elevate, aa::axis_7})
    control_axis_set_invert(0, pitch, inverted);
  control_config_check_devices();
  return true;
}

// The custom copy is taken from the live table after the preset is set, and storing comes last
// because it reads that copy and both schemes. With a null block the state is still reset and
// nothing is stored.
void control_options_reset(uint8_t* options_block) {
  int scheme = gamepad_uses_xinput_layout() ? CONTROL_SCHEME_PAD_XINPUT : CONTROL_SCHEME_KEYBOARD;
  control_config_set_preset(scheme);
  control_config_set_startup_scheme(scheme);
  *control_custom_bindings() = *control_bindings_get(0);
  control_options_store(options_block);
}

// The axis flag is needed because one number can mean either kind of input: pad code 3 is "pad 3"
// as a button and "pad axis 3" as an axis. Pairs are tested first, since their halves are buttons
// even in an axis binding.
void control_binding_describe(control_binding code, bool axis, char* out, size_t size) {
  if (!out || size == 0) return;
  uint32_t family = control_binding_family(code);
  int index = control_binding_index(code);
  if (code == CONTROL_UNBOUND) {
    snprintf(out, size, "-");
  } else if (control_binding_is_pair(code)) {
    char positive[32], negative[32];
    describe_button(family, static_cast<int>((code >> 8) & 0xFFu), positive, sizeof positive);
    describe_button(family, index, negative, sizeof negative);
    snprintf(out, size, "%s/%s", positive, negative);
  } else if (axis) {
    describe_axis(family, index, "", out, size);
  } else {
    describe_button(family, index, out, size);
  }
}

void control_stick_describe(control_binding code, char* out, size_t size) {
  if (!out || size == 0) return;
  if (code == CONTROL_UNBOUND) {
    snprintf(out, size, "-");
    return;
  }
  // A clear direction bit means the negative direction, so there is no unsigned form here.
  const char* sign = (code & CONTROL_POSITIVE_BIT) ? "+" : "-";
  describe_axis(control_binding_family(code), control_binding_index(code), sign, out, size);
}
