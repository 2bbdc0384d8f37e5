// Bindings as prompt images and as readable texts, for keys, the mouse and both pad layouts.
#include "camera/controls/binding_prompts.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "tests/camera/controls/controls_fixture.h"

namespace {

// Wraps the calls that write into caller buffers, so that tests can compare whole strings. The
// codes captured by the binding menu sit in one shared editor state, which is emptied after each
// test so that the next one does not find a capture waiting.
class binding_prompts_test : public controls_fixture {
 protected:
  void TearDown() override {
    binding_editor_get() = binding_editor_state{};
    controls_fixture::TearDown();
  }
  // Name and answer are separate results, because a refused code can still write a fallback name.
  // The buffer begins empty, so a call that writes nothing gives an empty string and not garbage.
  static std::string image(control_binding code, bool* ok = nullptr) {
    char out[CONTROL_PROMPT_MIN_SIZE] = "";
    const bool answer = control_binding_get_image(code, sizeof out, out);
    if (ok) *ok = answer;
    return out;
  }
  static std::string name(control_binding code) {
    char out[CONTROL_PROMPT_LONG_SIZE] = "";
    EXPECT_TRUE(control_binding_name(sizeof out, out, code));
    return out;
  }
  static std::string axis_name(control_binding code, bool inverted = false) {
    wchar_t out[CONTROL_PROMPT_LONG_SIZE] = L"";
    EXPECT_TRUE(control_axis_binding_name_wide(code, out, inverted));
    std::string narrow;
    // The cast suits only the ASCII texts expected here; a wider character would lose its upper
    // bits.
    for (const wchar_t* c = out; *c; ++c) narrow += static_cast<char>(*c);
    return narrow;
  }
};

TEST_F(binding_prompts_test, image_names_skip_the_entries_without_a_picture) {
  EXPECT_STREQ(control_image_name(0), "key_01");
  EXPECT_STREQ(control_image_name(8), "key_09");
  EXPECT_STREQ(control_image_name(66), "key_67");
  // Index n otherwise gives key_(n + 1), padded to two digits. Index 67 falls back to key_01,
  // which is also the proper name of index 0, so the name alone cannot tell the two apart.
  EXPECT_STREQ(control_image_name(67), "key_01");
  EXPECT_STREQ(control_image_name(181), "key_182");
}

TEST_F(binding_prompts_test, device_inputs_map_to_their_images) {
  const struct {
    control_binding code;
    const char* image;
    bool answer;
  } cases[] = {
      {control_key(KEY_ESC), "key_124", true},  {control_key(0x11), "key_06", true},
      {control_key(KEY_SPACE), "key_18", true}, {control_key(KEY_LSHIFT), "key_155", true},
      {control_key(0xCB), "key_04", true},      {control_key(0x3B), "key_01", false},  // F1: no picture
      {control_mouse(0), "key_42", true},       {control_mouse(4), "key_88", true},
      {control_mouse(6), "key_01", false},      {control_pad(0), "key_11", true},
      {control_pad(3), "key_80", true},         {CONTROL_UNBOUND, "key_67", false},
  };
  for (const auto& c : cases) {
    bool ok = false;
    EXPECT_EQ(image(c.code, &ok), c.image) << std::hex << c.code;
    EXPECT_EQ(ok, c.answer) << std::hex << c.code;
  }
  char first[CONTROL_PROMPT_MIN_SIZE], second[CONTROL_PROMPT_MIN_SIZE];
  ASSERT_TRUE(control_axis_binding_get_image(control_pair(CONTROL_FAMILY_KEYBOARD, 0x11, 0x1F), first, second, 32));
  EXPECT_STREQ(first, "key_06");
  EXPECT_STREQ(second, "key_49");
  // Whether a code means a button or an axis depends on the function it is passed to:
  // control_pad(1) below is axis 1, not a button.
  ASSERT_TRUE(control_axis_binding_get_image(control_mouse(2), first, second, 32));
  EXPECT_STREQ(first, "key_133");
  ASSERT_TRUE(control_axis_binding_get_image(control_pad(1), first, second, 32));
  EXPECT_STREQ(first, "key_37");
}

TEST_F(binding_prompts_test, a_buffer_under_thirty_two_characters_is_refused_untouched) {
  char out[31];
  char other[32];
  // Filled to the last byte without a terminator, so the loop at the end catches even a lone zero
  // written by a refusing call. One size argument covers both image buffers, so the full 32
  // characters of the other do not help.
  memset(out, 'x', sizeof out);
  EXPECT_FALSE(control_binding_get_image(control_key(KEY_SPACE), sizeof out, out));
  EXPECT_FALSE(control_pad_button_image(control_pad(0), out, sizeof out));
  EXPECT_FALSE(control_axis_binding_get_image(control_mouse(0), out, other, sizeof out));
  EXPECT_FALSE(control_action_get_binding_image(0, out, sizeof out, control_button_action::jump));
  EXPECT_FALSE(control_axis_action_get_image(out, sizeof out, other, control_axis_action::move));
  EXPECT_FALSE(control_ui_binding_image(out, other, sizeof out, "jump"));
  EXPECT_FALSE(control_binding_name(sizeof out, out, control_key(KEY_SPACE)));
  for (char c : out) EXPECT_EQ(c, 'x');
}

TEST_F(binding_prompts_test, prompts_show_the_image_of_the_first_binding_or_its_text) {
  char out[CONTROL_PROMPT_MIN_SIZE];
  ASSERT_TRUE(control_action_bind_prompt(out, static_cast<int>(control_button_action::jump)));
  EXPECT_STREQ(out, "[image:key_18]") << "the space bar";
  control_bindings_get(0)->buttons[static_cast<int>(control_button_action::jump)].binding0 = control_key(0x3B);
  ASSERT_TRUE(control_action_bind_prompt(out, static_cast<int>(control_button_action::jump)));
  EXPECT_STREQ(out, "MENU_PC_KEY F1") << "no picture: the binding's text";
  control_bindings_get(0)->buttons[static_cast<int>(control_button_action::jump)].binding0 = CONTROL_UNBOUND;
  // An unbound action answers false and still writes key_67, so a caller has to go by the answer
  // and not by the buffer.
  EXPECT_FALSE(control_action_get_binding_image(0, out, sizeof out, control_button_action::jump));
  EXPECT_STREQ(out, "key_67");
  EXPECT_FALSE(control_action_get_binding_image(1, out, sizeof out, control_button_action::jump)) << "user 1";
  // One past the last action, the call answers true and leaves the buffer as it was, so the text
  // put in beforehand survives.
  strcpy(out, "kept");
  EXPECT_TRUE(control_action_bind_prompt(out, CONTROL_BUTTON_ACTION_COUNT));
  EXPECT_STREQ(out, "kept");
}

TEST_F(binding_prompts_test, the_interface_asks_by_action_name) {
  char first[CONTROL_PROMPT_MIN_SIZE], second[CONTROL_PROMPT_MIN_SIZE];
  ASSERT_TRUE(control_ui_binding_image(first, second, 32, "jump"));
  EXPECT_STREQ(first, "key_18");
  EXPECT_STREQ(second, "");
  EXPECT_TRUE(control_ui_binding_image(first, second, 32, "DPad"));
  EXPECT_STREQ(first, "ui_xbox_dpad");
  // The buffer still holds ui_xbox_dpad from the call before. An unknown name empties it, so no
  // old picture remains.
  EXPECT_FALSE(control_ui_binding_image(first, second, 32, "no_such_action"));
  EXPECT_STREQ(first, "");
}

TEST_F(binding_prompts_test, texts_name_the_device_and_escape_the_bracket) {
  EXPECT_EQ(name(control_key(0x11)), "MENU_PC_KEY W");
  // In a prompt a single bracket opens an image tag such as [image:key_18], so the text of this
  // key doubles it.
  EXPECT_EQ(name(control_key(0x1A)), "MENU_PC_KEY [[");
  EXPECT_EQ(name(control_mouse(0)), "MENU_PC_MOUSE MENU_MOUSE_BTN_LEFT");
  EXPECT_EQ(name(CONTROL_UNBOUND), "MENU_NONE");
  EXPECT_EQ(axis_name(control_pair(CONTROL_FAMILY_KEYBOARD, 0x11, 0x1F)), "MENU_PC_KEY W, S");
  EXPECT_EQ(axis_name(control_mouse(1), true), "MENU_PC_MOUSE MENU_MOUSE_UP_DOWN MENU_PC_INV");
  EXPECT_EQ(axis_name(CONTROL_UNBOUND), "MENU_NONE");
}

TEST_F(binding_prompts_test, the_second_pad_layout_counts_buttons_from_one_and_axes_from_zero) {
  attach_pad(false);
  ASSERT_FALSE(gamepad_uses_xinput_layout());
  EXPECT_EQ(name(control_pad(0)), "MENU_PC_GAMEPAD Button 1");
  EXPECT_EQ(axis_name(control_pad(0)), "Axis 0");
  // A pad pair is made of two buttons and so counts from one: codes 1 and 2 read as Button 2 and
  // Button 3. A lone code is an axis and keeps its number.
  EXPECT_EQ(axis_name(control_pair(CONTROL_FAMILY_PAD, 1, 2)), "MENU_PC_GAMEPAD Button 2, Button 3");
  EXPECT_EQ(image(control_pad(2)), "key_57");
}

TEST_F(binding_prompts_test, the_xinput_layout_uses_its_fixed_images_and_names) {
  attach_pad(true);
  ASSERT_TRUE(gamepad_uses_xinput_layout());
  EXPECT_EQ(name(control_pad(0)), "A MENU_PC_BUTTON");
  EXPECT_EQ(image(control_pad(0)), "ui_xbox_a");
  EXPECT_EQ(image(control_pad(15)), "ui_xbox_rs");
  // Starting from true means that only a refusal actually written by the call can pass the check.
  // Button 15 above still has an image; 16 is the first without.
  bool ok = true;
  image(control_pad(16), &ok);
  EXPECT_FALSE(ok);
  char first[32], second[32];
  ASSERT_TRUE(control_axis_binding_get_image(control_pad(3), first, second, 32));
  EXPECT_STREQ(first, "ui_xbox_rs");
}

TEST_F(binding_prompts_test, captured_codes_of_the_binding_menu_become_prompts) {
  char out[CONTROL_PROMPT_LONG_SIZE];
  EXPECT_FALSE(control_captured_button_prompt(out));
  EXPECT_STREQ(out, "");
  binding_editor_get().captured_button = control_key(KEY_ENTER);
  ASSERT_TRUE(control_captured_button_prompt(out));
  EXPECT_STREQ(out, "[image:key_178]");
  // Button and axis captures are separate fields, so the button set above does not disturb the
  // axis prompt. The pair keeps its order, D before A, in the images and in the text.
  binding_editor_get().captured_axis = control_pair(CONTROL_FAMILY_KEYBOARD, 0x20, 0x1E);
  ASSERT_TRUE(control_captured_axis_prompt(out));
  EXPECT_STREQ(out, "[image:key_50][image:key_48]");
  ASSERT_TRUE(control_axis_binding_name(out));
  EXPECT_STREQ(out, "MENU_PC_KEY D, A");
}

}  // namespace
