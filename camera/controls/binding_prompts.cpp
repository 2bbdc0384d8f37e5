// Binding images and texts: lookup tables from device inputs to image entries, the fixed images of
// XInput-layout pads, and the display texts built from localised device words and input names.
#include "camera/controls/binding_prompts.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/gamepad.h"
#include "base/keyboard.h"
#include "camera/controls/control_presets.h"
#include "services/interface_services.h"

namespace {

// The interface's localised text of a string id (the id itself without a text service).
const char* localized(const char* id) {
  // The service's function pointer is fetched on every call and may be null, so the id is the
  // fallback and the result is never a null made up here.
  const auto text = interface_services_get().localized;
  return text ? text(id) : id;
}

// Entries whose picture does not exist name "key_01".
constexpr int NO_PICTURE[] = {21, 22, 67, 68, 90, 91, 113, 150, 160, 173};

// Holds one ready-made name per image entry, so lookups hand out pointers instead of formatting
// each time. The 16 characters are ample: the longest name, "key_182", needs 8 with its
// terminator.
struct image_names {
  char names[CONTROL_IMAGE_COUNT][16];
  image_names() {
    for (int i = 0; i < CONTROL_IMAGE_COUNT; ++i) {
      bool missing = false;
      for (int entry : NO_PICTURE) missing = missing || entry == i;
      // Entry 8 becomes "key_09" and entry 181 "key_182". Entry 21 is listed in NO_PICTURE, so it
      // becomes "key_01" instead of "key_22".
      snprintf(names[i], sizeof names[i], "key_%02d", missing ? 1 : i + 1);
    }
  }
};
// The table is built on the first call and then lives until the program ends, so pointers into it
// stay valid for callers that keep them.
const image_names& names() {
  static const image_names table;
  return table;
}

// Image entries of device inputs (0: no picture). The entry is the image number minus one.
struct input_images {
  // Keys without a row below stay 0, which write_entry reports as having no picture.
  unsigned char keys[KEY_COUNT] = {};
  // These tables hold entries directly, so mouse button 0 with entry 41 shows "key_42". An entry
  // has to fit an unsigned char, which the 182 images do.
  unsigned char mouse_buttons[5] = {41, 110, 64, 18, 87};
  unsigned char mouse_axes[3] = {178, 155, 132};
  // Only the first four buttons are given a picture; the remaining elements are zero and so answer
  // "key_01" and false.
  unsigned char pad_buttons[GAMEPAD_BUTTON_MAX] = {10, 33, 56, 79};
  unsigned char pad_axes[16] = {13, 36, 59, 82};
  input_images() {
    const struct {
      int key;
      int image;
    } rows[] = {{KEY_ESC, 124},   {0x11, 6},         {0x1E, 48},  {0x1F, 49},  {0x20, 50},    {KEY_SPACE, 18},
                {KEY_ENTER, 178}, {KEY_LSHIFT, 155}, {0x1D, 132}, {KEY_UP, 3}, {KEY_DOWN, 2}, {0xCB, 4}};
    // The rows are written with image numbers and the table stores entries, hence the minus one:
    // KEY_ESC has image 124, is stored as 123 and comes out as "key_124".
    for (const auto& row : rows) keys[row.key] = static_cast<unsigned char>(row.image - 1);
  }
};
const input_images& images() {
  static const input_images table;
  return table;
}

// Indexed directly by pad button number, so the order of the names is part of the meaning and must
// follow the pad's button numbering.
constexpr const char* XINPUT_BUTTON_IMAGES[16] = {
    "ui_xbox_a",     "ui_xbox_b",    "ui_xbox_x",          "ui_xbox_y",       "ui_xbox_lb",        "ui_xbox_rb",
    "ui_xbox_lt",    "ui_xbox_rt",   "ui_xbox_dpad_right", "ui_xbox_dpad_up", "ui_xbox_dpad_left", "ui_xbox_dpad_down",
    "ui_xbox_start", "ui_xbox_back", "ui_xbox_ls",         "ui_xbox_rs"};

// The minimum size is what lets the fixed image names be copied whole: the longest,
// "ui_xbox_dpad_right", takes 19 characters with its terminator.
bool usable(const char* out, int size) { return out && size >= CONTROL_PROMPT_MIN_SIZE; }

// A long text is cut to the buffer; an encoding error leaves it empty.
void copy(char* out, int size, const char* text) {
  // Truncation makes snprintf return the full length, which is not negative, so only a real
  // failure reaches the clearing.
  if (snprintf(out, static_cast<size_t>(size), "%s", text) < 0) out[0] = '\0';
}

// Writes the entry's name; false for an entry without a picture.
bool write_entry(int entry, char* out, int size) {
  // The name is written before the answer is known, so a false result still leaves "key_01" in the
  // buffer. Comparing the name catches entries that are above 0 but listed in NO_PICTURE, such as
  // 21.
  copy(out, size, control_image_name(entry));
  return entry > 0 && strcmp(out, "key_01") != 0;
}

bool image_of(const unsigned char* table, int count, int index, char* out, int size) {
  // An index outside the table is turned into entry 0 instead of being read, so `count` must be
  // the table's real length.
  return write_entry(index >= 0 && index < count ? table[index] : 0, out, size);
}

// A key's display name, an opening bracket doubled so the markup does not read a tag.
void key_text(int code, char* out, int size) {
  char name[32];
  // A key without a name becomes an empty string, so the text built around it holds just the
  // device word.
  if (!key_name(code, name, sizeof name)) name[0] = '\0';
  snprintf(out, static_cast<size_t>(size), name[0] == '[' ? "[%s" : "%s", name);
}

// A pad button's name from the pad type, or its 1-based number.
void pad_button_text(int button, char* out, int size) {
  if (gamepad_uses_xinput_layout()) {
    copy(out, size, gamepad_button_name(0, button));
  } else {
    snprintf(out, static_cast<size_t>(size), "Button %d", button + 1);
  }
}

// A pad axis's name from the pad type, or its 0-based number.
void pad_axis_text(int axis, char* out, int size) {
  // Without the XInput layout the name is deliberately empty, so that case and a missing name
  // share the numbered fallback below.
  const char* name = gamepad_uses_xinput_layout() ? gamepad_axis_name(0, axis) : "";
  if (name && name[0]) {
    copy(out, size, name);
  } else {
    snprintf(out, static_cast<size_t>(size), "Axis %d", axis);
  }
}

// The text of one button input of a family (for pairs): a key, a mouse button or a pad button.
bool input_text(uint32_t family, int index, char* out, int size) {
  // Emptied first so that a refused input leaves a valid empty string; the buffer must therefore
  // exist and have room for at least one character.
  out[0] = '\0';
  if (family == CONTROL_FAMILY_KEYBOARD) {
    key_text(index, out, size);
  } else if (family == CONTROL_FAMILY_MOUSE) {
    // Names are accepted for mouse buttons 0 to 6, a wider range than the five buttons that have
    // an image entry.
    if (index > 6) return false;
    copy(out, size, localized(mouse_button_name(index)));
  } else {
    pad_button_text(index, out, size);
  }
  return true;
}

bool button_text(control_binding code, char* out, int size) {
  if (code == CONTROL_UNBOUND) {
    copy(out, size, "MENU_NONE");
    return true;
  }
  const uint32_t family = control_binding_family(code);
  const int index = control_binding_index(code);
  // The input's name is built in its own buffer because the word order around it depends on the
  // device.
  char name[CONTROL_PROMPT_LONG_SIZE];
  if (!input_text(family, index, name, sizeof name)) return false;
  if (family == CONTROL_FAMILY_KEYBOARD) {
    snprintf(out, static_cast<size_t>(size), "%s %s", localized("MENU_PC_KEY"), name);
  } else if (family == CONTROL_FAMILY_MOUSE) {
    snprintf(out, static_cast<size_t>(size), "%s %s", localized("MENU_PC_MOUSE"), name);
  } else if (gamepad_uses_xinput_layout()) {
    // With the XInput layout the name comes before the word; every other form puts the word first,
    // as in the gamepad word followed by "Button 4" for button 3.
    snprintf(out, static_cast<size_t>(size), "%s %s", name, localized("MENU_PC_BUTTON"));
  } else {
    snprintf(out, static_cast<size_t>(size), "%s %s", localized("MENU_PC_GAMEPAD"), name);
  }
  return true;
}

// Gives the leading word for pairs and mouse axes. The pad layout plays no part here, unlike in
// button_text.
const char* device_word(uint32_t family) {
  if (family == CONTROL_FAMILY_KEYBOARD) return localized("MENU_PC_KEY");
  return localized(family == CONTROL_FAMILY_MOUSE ? "MENU_PC_MOUSE" : "MENU_PC_GAMEPAD");
}

bool axis_text(control_binding code, bool inverted, char* out, int size) {
  if (code == CONTROL_UNBOUND) {
    copy(out, size, localized("MENU_NONE"));
    return true;
  }
  const uint32_t family = control_binding_family(code);
  // Wide enough for a device word and two names of up to 63 characters each, so shortening is left
  // to the final copy into the caller's buffer.
  char text[3 * CONTROL_PROMPT_LONG_SIZE + 8];
  if (control_binding_is_pair(code)) {
    char positive[CONTROL_PROMPT_LONG_SIZE], negative[CONTROL_PROMPT_LONG_SIZE];
    // The positive input sits in bits 8 to 15 and the negative in the low byte. The keyboard pair
    // 0x5000111F is therefore worded as the key word, then key 0x11, a comma and key 0x1F.
    if (!input_text(family, static_cast<int>((code >> 8) & 0xFFu), positive, sizeof positive) ||
        !input_text(family, control_binding_index(code), negative, sizeof negative)) {
      return false;
    }
    snprintf(text, sizeof text, "%s %s, %s", device_word(family), positive, negative);
  } else if (family == CONTROL_FAMILY_MOUSE) {
    snprintf(text, sizeof text, "%s %s", device_word(family), localized(mouse_axis_name(control_binding_index(code))));
  } else if (family == CONTROL_FAMILY_PAD) {
    // A pad axis is shown by its name alone, without a device word in front.
    pad_axis_text(control_binding_index(code), text, sizeof text);
  } else {
    // A single key has no direction to give an axis, so only a key pair can be worded for the
    // keyboard.
    return false;
  }
  if (inverted) {
    if (snprintf(out, static_cast<size_t>(size), "%s %s", text, localized("MENU_PC_INV")) < 0) out[0] = '\0';
  } else {
    copy(out, size, text);
  }
  return true;
}

void widen(const char* text, wchar_t* out) {
  int i = 0;
  // Each byte becomes one wide character with no multibyte decoding. The cast keeps bytes above
  // 127 from turning negative, and the limit leaves the last of the 64 characters for the
  // terminator.
  for (; text[i] && i < CONTROL_PROMPT_LONG_SIZE - 1; ++i) out[i] = static_cast<unsigned char>(text[i]);
  out[i] = L'\0';
}

// "[image:%s]" of a name into the buffer.
bool markup(const char* image, char* out, int size) {
  // snprintf returns the length the full text needs, so a cut tag answers false. The markup adds 8
  // characters, which leaves room for names of up to 23 in a 32-character buffer.
  return snprintf(out, static_cast<size_t>(size), "[image:%s]", image) < size;
}

}  // namespace

const char* control_image_name(int entry) {
  // An entry out of range falls back to the first name, so the result is never null.
  return entry >= 0 && entry < CONTROL_IMAGE_COUNT ? names().names[entry] : names().names[0];
}

bool control_pad_button_image(control_binding code, char* out, int size) {
  if (!usable(out, size)) return false;
  const int button = control_binding_index(code);
  if (gamepad_uses_xinput_layout()) {
    // The index comes from the code's low byte and can reach 255, so it is checked before the
    // array is read. Nothing is written in this case, unlike in the table lookup below.
    if (button >= 16) return false;
    copy(out, size, XINPUT_BUTTON_IMAGES[button]);
    return true;
  }
  return image_of(images().pad_buttons, GAMEPAD_BUTTON_MAX, button, out, size);
}

bool control_binding_get_image(control_binding code, int size, char* out) {
  if (!usable(out, size)) return false;
  if (code == CONTROL_UNBOUND) {
    // The buffer is filled although the answer is false, so callers must not take false to mean an
    // empty buffer.
    copy(out, size, CONTROL_UNBOUND_IMAGE);
    return false;
  }
  const int index = control_binding_index(code);
  switch (control_binding_family(code)) {
    case CONTROL_FAMILY_KEYBOARD: return image_of(images().keys, KEY_COUNT, index, out, size);
    case CONTROL_FAMILY_MOUSE: return image_of(images().mouse_buttons, 5, index, out, size);
    case CONTROL_FAMILY_PAD: return control_pad_button_image(code, out, size);
    default: return false;
  }
}

bool control_axis_binding_get_image(control_binding code, char* out_first, char* out_second, int size) {
  // Both buffers are required even for an axis that yields one image. In that case `out_second` is
  // left as it was, so a caller that reads it must empty it beforehand.
  if (!usable(out_first, size) || !usable(out_second, size) || code == CONTROL_UNBOUND) return false;
  const uint32_t family = control_binding_family(code);
  if (control_binding_is_pair(code)) {
    // Adding the index to the bare family drops the pair bit and gives an ordinary button code.
    // 0x5000111F splits into 0x40000011 and 0x4000001F, shown as "key_06" and "key_49".
    const control_binding positive = family + ((code >> 8) & 0xFFu);
    const control_binding negative = family + (code & 0xFFu);
    // Both lookups run before the results are combined, so the second image is written even when
    // the first has no picture.
    const bool first = control_binding_get_image(positive, size, out_first);
    const bool second = control_binding_get_image(negative, size, out_second);
    return first && second;
  }
  const int axis = control_binding_index(code);
  if (family == CONTROL_FAMILY_MOUSE) return image_of(images().mouse_axes, 3, axis, out_first, size);
  if (family != CONTROL_FAMILY_PAD) return false;
  if (gamepad_uses_xinput_layout()) {
    // Axes 0 and 1 share the left stick's image and axes 2 and 3 the right stick's; the image does
    // not tell the two axes of a stick apart.
    if (axis > 3) return false;
    copy(out_first, size, axis < 2 ? "ui_xbox_ls" : "ui_xbox_rs");
    return true;
  }
  return image_of(images().pad_axes, 16, axis, out_first, size);
}

bool control_action_get_binding_image(int user, char* out, int size, control_button_action action) {
  const int a = static_cast<int>(action);
  // The range test must come before the table is indexed, since the action may be any integer cast
  // to the enum.
  if (!usable(out, size) || user != 0 || a < 0 || a >= CONTROL_BUTTON_ACTION_COUNT) return false;
  return control_binding_get_image(control_bindings_get(0)->buttons[a].binding0, size, out);
}

bool control_axis_action_get_image(char* out_first, int size, char* out_second, control_axis_action action) {
  const int a = static_cast<int>(action);
  if (!usable(out_first, size) || a < 0 || a >= CONTROL_AXIS_ACTION_COUNT) return false;
  return control_axis_binding_get_image(control_bindings_get(0)->axes[a].binding0, out_first, out_second, size);
}

bool control_action_bind_prompt(char* out, int action) {
  if (!out) return false;
  // The buffer is untouched here despite the true answer, so the caller should have put a valid
  // string in it.
  if (action < 0 || action >= CONTROL_BUTTON_ACTION_COUNT) return true;
  const control_binding code = control_bindings_get(0)->buttons[action].binding0;
  char image[CONTROL_PROMPT_MIN_SIZE];
  // The image goes to a local buffer first, so the placeholder name written on failure never
  // reaches the caller and the text form is used instead.
  if (control_binding_get_image(code, sizeof image, image)) return markup(image, out, CONTROL_PROMPT_MIN_SIZE);
  return control_binding_name(CONTROL_PROMPT_MIN_SIZE, out, code);
}

bool control_ui_binding_image(char* out_first, char* out_second, int size, const char* name) {
  if (!usable(out_first, size) || !usable(out_second, size)) return false;
  out_first[0] = out_second[0] = '\0';
  if (!name) return false;
  // Button actions are searched first, so a name present in both tables resolves to the button
  // action.
  const int button = control_button_action_find(name);
  if (button >= 0) {
    return control_action_get_binding_image(0, out_first, size, static_cast<control_button_action>(button));
  }
  const int axis = control_axis_action_find(name);
  if (axis >= 0)
    return control_axis_action_get_image(out_first, size, out_second, static_cast<control_axis_action>(axis));
  // Reached only when no action has this name; the picture does not depend on the bindings or on
  // the connected pad.
  if (strcasecmp(name, "dpad") == 0) {
    copy(out_first, size, "ui_xbox_dpad");
    return true;
  }
  return false;
}

bool control_binding_name(int size, char* out, control_binding code) {
  return usable(out, size) && button_text(code, out, size);
}

bool control_binding_name_wide(control_binding code, wchar_t* out) {
  if (!out) return false;
  char text[CONTROL_PROMPT_LONG_SIZE];
  if (code == CONTROL_UNBOUND) {
    copy(text, sizeof text, localized("MENU_NONE"));
  } else if (!button_text(code, text, sizeof text)) {
    return false;
  }
  // The output is written only after the narrow text has succeeded, so on failure it keeps its old
  // contents.
  widen(text, out);
  return true;
}

bool control_axis_binding_name_wide(control_binding code, wchar_t* out, bool inverted) {
  if (!out) return false;
  char text[CONTROL_PROMPT_LONG_SIZE];
  if (!axis_text(code, inverted, text, sizeof text)) return false;
  widen(text, out);
  return true;
}

bool control_axis_binding_name(char* out) {
  if (!out) return false;
  const int64_t captured = binding_editor_get().captured_axis;
  // The captured code is kept in 64 bits so that a negative value can mean nothing captured while
  // every 32-bit code, 0 included, stays usable.
  if (captured < 0) return false;
  return axis_text(static_cast<control_binding>(captured), false, out, CONTROL_PROMPT_LONG_SIZE);
}

bool control_captured_button_prompt(char* out) {
  if (!out) return false;
  out[0] = '\0';
  const int64_t captured = binding_editor_get().captured_button;
  char image[CONTROL_PROMPT_MIN_SIZE];
  if (captured < 0 || !control_binding_get_image(static_cast<control_binding>(captured), sizeof image, image)) {
    return false;
  }
  return markup(image, out, CONTROL_PROMPT_LONG_SIZE);
}

bool control_captured_axis_prompt(char* out) {
  if (!out) return false;
  out[0] = '\0';
  const int64_t captured = binding_editor_get().captured_axis;
  char first[CONTROL_PROMPT_MIN_SIZE], second[CONTROL_PROMPT_MIN_SIZE];
  // Emptied because a single axis fills just the first buffer.
  first[0] = second[0] = '\0';
  const control_binding code = static_cast<control_binding>(captured);
  if (captured < 0 || !control_axis_binding_get_image(code, first, second, sizeof first)) return false;
  if (control_binding_is_pair(code)) {
    // Even two of the longest fixed names fit: each tag is 26 characters, 52 together, against a
    // limit of 63.
    return snprintf(out, CONTROL_PROMPT_LONG_SIZE, "[image:%s][image:%s]", first, second) < CONTROL_PROMPT_LONG_SIZE;
  }
  return markup(first, out, CONTROL_PROMPT_LONG_SIZE);
}
