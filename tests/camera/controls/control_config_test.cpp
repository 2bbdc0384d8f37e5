/*
 * Checks how control bindings are kept as a fixed-size byte block, how that block is read back,
 * how it sits inside the larger options data, and how single bindings read as text. The block
 * cases edit the custom table and the startup scheme, save them, disturb the state or the bytes,
 * load, and compare. A refused load has to leave both the table and the scheme as they were. The
 * expected offsets are written out as numbers, so a change of layout shows up here.
 */
#include "camera/controls/control_config.h"

#include <cstring>
#include <vector>

#include "base/byte_stream.h"
#include "base/message.h"
#include "tests/camera/controls/controls_fixture.h"

namespace {

using button = control_button_action;
using axis = control_axis_action;

// Stores the low byte first whatever the host's byte order: 0x80000001 becomes 01 00 00 80. The
// cast keeps the low eight bits of each shift.
void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

using control_config = controls_fixture;

// The block's bytes where the layout puts them.
TEST_F(control_config, save_writes_the_layout) {
  control_bindings* custom = control_custom_bindings();
  custom->buttons[static_cast<int>(button::gameplay_pause)] = {control_key(0x01), control_pad(PAD_START),
                                                               control_pad(3)};
  // In the block the two bindings take four bytes each and the inversion flags one byte each, so
  // this entry's flags are looked for at its bytes 8 and 9.
  custom->axes[static_cast<int>(axis::axis_13)] = {control_mouse(2), CONTROL_UNBOUND, 1, 0};
  // Byte 0 of the block holds this startup scheme, which is set apart from the live preset; the
  // case leaves the preset alone.
  control_config_set_startup_scheme(CONTROL_SCHEME_PAD_XINPUT);
  uint8_t block[CONTROL_CONFIG_BLOCK_SIZE];
  control_config_save(block);
  EXPECT_EQ(block[0], 3);
  EXPECT_EQ(block[1] | block[2] | block[3], 0);
  // weapon_menu first: Q, unbound.
  EXPECT_EQ(load_le32(block + 4), control_key(0x10));
  EXPECT_EQ(load_le32(block + 8), CONTROL_UNBOUND);
  // gameplay_pause is the 34th entry.
  EXPECT_EQ(load_le32(block + 4 + 33 * 8), control_key(0x01));
  EXPECT_EQ(load_le32(block + 4 + 33 * 8 + 4), control_pad(PAD_START));
  // The 13th axis entry is axis 13.
  const uint8_t* last = block + 276 + 12 * 12;
  // Axis entries take 12 bytes and follow 34 button entries of 8 bytes, so they start at 4 + 34 *
  // 8 = 276 and this one at 276 + 144 = 420.
  EXPECT_EQ(load_le32(last), control_mouse(2));
  EXPECT_EQ(last[8], 1);
  EXPECT_EQ(last[9], 0);
  EXPECT_EQ(last[10] | last[11], 0);
  control_config_set_startup_scheme(CONTROL_SCHEME_KEYBOARD);
}

TEST_F(control_config, a_block_round_trips_and_unbinds_saved_stick_directions) {
  control_config_set_preset(CONTROL_SCHEME_PAD_XINPUT);
  *control_custom_bindings() = *control_bindings_get(0);
  control_custom_bindings()->axes[static_cast<int>(axis::move)].invert0 = 1;
  control_config_set_startup_scheme(CONTROL_SCHEME_PAD_XINPUT);
  // wm_up is saved; give it a stick direction that the block does not keep.
  control_custom_bindings()->buttons[static_cast<int>(button::wm_up)].axis_binding = control_pad(1);
  uint8_t saved[CONTROL_CONFIG_BLOCK_SIZE];
  control_config_save(saved);
  *control_custom_bindings() = control_bindings{};
  // The table and the scheme are both wiped before the load, so the values checked afterwards have
  // to come from it.
  control_config_set_startup_scheme(CONTROL_SCHEME_KEYBOARD);
  ASSERT_TRUE(control_config_load(saved, sizeof saved)) << thread_scratch_text();
  uint8_t again[CONTROL_CONFIG_BLOCK_SIZE];
  control_config_save(again);
  // Two equal blocks cannot show what a save leaves out, so the table itself is looked at as well.
  EXPECT_EQ(memcmp(saved, again, sizeof saved), 0);
  const control_bindings* custom = control_custom_bindings();
  EXPECT_EQ(control_config_startup_scheme(), CONTROL_SCHEME_PAD_XINPUT);
  EXPECT_EQ(custom->buttons[static_cast<int>(button::wm_up)].axis_binding, CONTROL_UNBOUND);
  // Actions outside the block come from the block's scheme rows (menu_up's stick stays).
  EXPECT_EQ(custom->buttons[static_cast<int>(button::menu_up)].axis_binding,
            control_stick(CONTROL_FAMILY_PAD, PAD_LS_Y, true));
  EXPECT_EQ(custom->axes[static_cast<int>(axis::move)].invert0, 1);
  control_config_set_startup_scheme(CONTROL_SCHEME_KEYBOARD);
}

TEST_F(control_config, damaged_blocks_are_refused_and_change_nothing) {
  uint8_t good[CONTROL_CONFIG_BLOCK_SIZE];
  control_config_save(good);
  struct row {
    const char* what;
    size_t offset;  // where a 32-bit code goes; SIZE_MAX: none
    uint32_t code;
    size_t size;
  };
  // Button entry n starts at 4 + n * 8 and axis entry n at 276 + n * 12, counting from 0, with
  // binding1 four bytes further in. So 4 + 6 * 8 + 4 = 56 is binding1 of the seventh button entry.
  const row rows[] = {
      {"truncated", SIZE_MAX, 0, CONTROL_CONFIG_BLOCK_SIZE - 1},
      {"empty", SIZE_MAX, 0, 0},
      {"too long", SIZE_MAX, 0, CONTROL_CONFIG_BLOCK_SIZE + 1},
      {"pad button 40", 4 + 6 * 8, 40, CONTROL_CONFIG_BLOCK_SIZE},
      {"mouse button 9", 4 + 6 * 8 + 4, control_mouse(9), CONTROL_CONFIG_BLOCK_SIZE},
      {"a pair in a button entry", 4, control_pair(CONTROL_FAMILY_KEYBOARD, 1, 2), CONTROL_CONFIG_BLOCK_SIZE},
      {"family 0x80000000", 4, 0x80000001u, CONTROL_CONFIG_BLOCK_SIZE},
      {"pad axis 16", 276 + 2 * 12, 16, CONTROL_CONFIG_BLOCK_SIZE},
      {"mouse axis 3", 276 + 2 * 12 + 4, control_mouse(3), CONTROL_CONFIG_BLOCK_SIZE},
      {"pad pair 40/1", 276, control_pair(CONTROL_FAMILY_PAD, 40, 1), CONTROL_CONFIG_BLOCK_SIZE},
  };
  // The spare bytes let the "too long" row take one byte more than a block without running past
  // the vector.
  std::vector<uint8_t> bytes(CONTROL_CONFIG_BLOCK_SIZE + 8);
  for (const row& r : rows) {
    // Copying the good block again keeps one row's damage out of the next.
    memcpy(bytes.data(), good, sizeof good);
    if (r.offset != SIZE_MAX) put_le32(bytes.data() + r.offset, r.code);
    control_bindings before = *control_custom_bindings();
    int scheme_before = control_config_startup_scheme();
    // The message is emptied first, so text found after the load comes from this row's refusal.
    msg_clear();
    // The block is copied to a buffer of exactly its size, so ASan sees any read past it.
    std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + static_cast<long>(r.size));
    // In the "empty" row the pointer may be null, so the size alone has to settle the refusal.
    EXPECT_FALSE(control_config_load(exact.data(), exact.size())) << r.what;
    EXPECT_NE(thread_scratch_text()[0], '\0') << r.what;
    EXPECT_EQ(memcmp(&before, control_custom_bindings(), sizeof before), 0) << r.what;
    EXPECT_EQ(control_config_startup_scheme(), scheme_before) << r.what;
  }
  // A scheme byte out of range reads as scheme 0.
  good[0] = 9;
  ASSERT_TRUE(control_config_load(good, sizeof good));
  EXPECT_EQ(control_config_startup_scheme(), CONTROL_SCHEME_KEYBOARD);
}

TEST_F(control_config, options_block_store_apply_and_defaults) {
  uint8_t options[460] = {};
  control_options_reset(options);  // no pad: keyboard and mouse
  // The first byte is the options' own record of the scheme; the second is byte 0 of the control
  // block stored inside them.
  EXPECT_EQ(options[OPTIONS_CONTROL_SCHEME_OFFSET], CONTROL_SCHEME_KEYBOARD);
  EXPECT_EQ(options[OPTIONS_CONTROLS_OFFSET], CONTROL_SCHEME_KEYBOARD);
  EXPECT_EQ(load_le32(options + OPTIONS_CONTROLS_OFFSET + 4), control_key(0x10));
  // A custom jump on L, the custom scheme active, the look inverted.
  control_custom_bindings()->buttons[static_cast<int>(button::jump)].binding0 = control_key(0x26);
  control_custom_bindings()->buttons[static_cast<int>(button::sprint)].binding0 = control_key(0x1D);
  control_config_set_preset(CONTROL_SCHEME_CUSTOM);
  control_options_store(options);
  options[OPTIONS_CONTROL_FLAGS_OFFSET] |= 1;
  // Initialising again between store and apply means the custom bindings checked below have to
  // come out of the options.
  controls_init();
  ASSERT_TRUE(control_options_apply(options)) << thread_scratch_text();
  EXPECT_EQ(control_config_preset(), CONTROL_SCHEME_CUSTOM);
  const control_bindings* live = control_bindings_get(0);
  EXPECT_EQ(live->buttons[static_cast<int>(button::jump)].binding0, control_key(0x26));
  EXPECT_EQ(live->buttons[static_cast<int>(button::cover)].binding0, control_key(0x2D));  // its own key, X
  EXPECT_EQ(live->axes[static_cast<int>(axis::cam_elevate)].invert0, 1);
  // The one flag bit set in the options reaches both vertical look axes, not just cam_elevate.
  EXPECT_EQ(live->axes[static_cast<int>(axis::axis_7)].invert0, 1);
  // A damaged block in the options is refused; the bindings stay.
  put_le32(options + OPTIONS_CONTROLS_OFFSET + 4, 0x90000000u);
  EXPECT_FALSE(control_options_apply(options));
  EXPECT_EQ(control_bindings_get(0)->buttons[static_cast<int>(button::jump)].binding0, control_key(0x26));
}

TEST_F(control_config, bindings_read_as_text) {
  struct row {
    control_binding code;
    bool axis;
    const char* text;
  };
  // The same code reads differently by use: control_mouse(0) is a button or a whole axis depending
  // on the flag. Extra mouse buttons are shown counting from 1 (code 3 is "mouse button 4"), pad
  // buttons from 0.
  const row rows[] = {
      {control_key(0x11), false, "W"},
      {control_pair(CONTROL_FAMILY_KEYBOARD, 0x11, 0x1F), true, "W/S"},
      {control_mouse(0), false, "mouse left"},
      {control_mouse(3), false, "mouse button 4"},
      {control_mouse(0), true, "mouse left/right"},
      {control_mouse(2), true, "mouse wheel"},
      {control_pad(3), false, "pad 3"},
      {control_pad(1), true, "pad axis 1"},
      {CONTROL_UNBOUND, false, "-"},
  };
  for (const row& r : rows) {
    char text[48];
    control_binding_describe(r.code, r.axis, text, sizeof text);
    EXPECT_STREQ(text, r.text);
  }
  char text[48];
  control_stick_describe(control_stick(CONTROL_FAMILY_PAD, 1, true), text, sizeof text);
  EXPECT_STREQ(text, "pad axis 1+");
}

}  // namespace
