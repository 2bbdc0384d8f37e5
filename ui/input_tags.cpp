#include "ui/input_tags.h"

#include "base/hook_table.h"

namespace {

bool no_image(char* first, char* second, int size, const char*) {
  if (size > 0) {
    if (first) first[0] = '\0';
    if (second) second[0] = '\0';
  }
  return false;
}

const ui_prompt_hooks DEFAULT_HOOKS = {no_image};
ui_prompt_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(ui_prompt_hooks, g_hooks, DEFAULT_HOOKS);

// MINIMAL: the user-interface subsystem: the glyph codes; tags are left as they are.
void text_replace_input_tags(char* /*text*/, size_t /*size*/) {}

ui_prompt_hooks& ui_prompt_hooks_get() { return g_hooks; }

void ui_prompt_hooks_reset() { g_hooks = DEFAULT_HOOKS; }
