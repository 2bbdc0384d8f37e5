#pragma once
// Bindings shown to the player: as an image name for the interface's "[image:%s]" markup (HUD
// prompts, tool tips, scripts) or as readable text made of a localised device word and the input's
// name (the binding menu). Every function writes into a caller buffer and refuses (false, nothing
// written) a missing buffer or one smaller than CONTROL_PROMPT_MIN_SIZE characters.

#include <cwchar>

#include "camera/controls/control_actions.h"

constexpr int CONTROL_PROMPT_MIN_SIZE = 32;
// The wide texts and the captured prompts are written into this many characters.
constexpr int CONTROL_PROMPT_LONG_SIZE = 64;
// Image names "key_01" .. "key_182".
constexpr int CONTROL_IMAGE_COUNT = 182;
// The image of an unbound binding.
constexpr const char* CONTROL_UNBOUND_IMAGE = "key_67";

// The name of image entry `entry` (0-based), "key_01" for entries without a picture.
const char* control_image_name(int entry);

// The image of a button binding; an unbound code writes "key_67" and answers false, as does an
// input without a picture (which writes "key_01").
bool control_binding_get_image(control_binding code, int size, char* out);
// The image of a pad button: the fixed images of the XInput layout (buttons 0..15), else the table.
bool control_pad_button_image(control_binding code, char* out, int size);
// The image(s) of an axis binding: a key pair gives the positive key's image in `out_first` and the
// negative key's in `out_second`; a mouse axis or a pad axis gives one image in `out_first`.
bool control_axis_binding_get_image(control_binding code, char* out_first, char* out_second, int size);
// The image of binding0 of a button action (user 0 only).
bool control_action_get_binding_image(int user, char* out, int size, control_button_action action);
// The image(s) of binding0 of an axis action.
bool control_axis_action_get_image(char* out_first, int size, char* out_second, control_axis_action action);
// "[image:NAME]" of binding0 of the action into CONTROL_PROMPT_MIN_SIZE characters, or the
// binding's text when it has no image; an action past the table writes nothing and answers true.
bool control_action_bind_prompt(char* out, int action);
// The interface's prompt hook: the image(s) of the action named `name` (button actions first, then
// axis actions); "dpad" (any case) gives the XInput d-pad. Both outputs are emptied first.
bool control_ui_binding_image(char* out_first, char* out_second, int size, const char* name);

// The display text of a button binding (narrow, and wide into CONTROL_PROMPT_LONG_SIZE characters).
bool control_binding_name(int size, char* out, control_binding code);
bool control_binding_name_wide(control_binding code, wchar_t* out);
// The display text of an axis binding into CONTROL_PROMPT_LONG_SIZE wide characters.
bool control_axis_binding_name_wide(control_binding code, wchar_t* out, bool inverted);
// The display text of the binding menu's captured axis code into CONTROL_PROMPT_LONG_SIZE characters.
bool control_axis_binding_name(char* out);
// "[image:%s]" (a key pair "[image:%s][image:%s]") of the binding menu's captured codes, into
// CONTROL_PROMPT_LONG_SIZE characters; empty text and false when there is no image.
bool control_captured_button_prompt(char* out);
bool control_captured_axis_prompt(char* out);
