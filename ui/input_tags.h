#pragma once
// Input tags in display texts: "INT_..." names of controls that the interface shows as glyphs.

#include <cstddef>

// Replaces every input tag of the text (terminated, within `size` bytes) by the glyph of the named
// control.
// MINIMAL: the user-interface subsystem: the interface's glyph codes; tags are left as they are.
void text_replace_input_tags(char* text, size_t size);

// What the interface asks of the controls for its prompts: the image(s) of the action named in a
// prompt, into two buffers of `size` characters. The game installs the controls' answer.
struct ui_prompt_hooks {
  bool (*binding_image)(char* first, char* second, int size, const char* name);
};
ui_prompt_hooks& ui_prompt_hooks_get();
void ui_prompt_hooks_reset();
