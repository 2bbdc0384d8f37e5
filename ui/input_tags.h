#pragma once
// Input tags in display texts: "INT_..." names of controls that the interface shows as glyphs.

#include <cstddef>

// Replaces every input tag of the text (terminated, within `size` bytes) by the glyph of the named
// control. MINIMAL: the interface's glyph codes are not built: tags are left as they are.
void text_replace_input_tags(char* text, size_t size);
