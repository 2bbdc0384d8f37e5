#include "ui/input_tags.h"

void text_replace_input_tags(char* /*text*/, size_t /*size*/) {}  // MINIMAL: no glyph codes yet
