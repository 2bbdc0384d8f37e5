// "action_node_types.xtbl" and "ambient_action_types.xtbl": the text read as the game reads those
// tables (the ambient list, the types with their chains cut), then every type and state looked up.
#include <string>

#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/level_objects/action_node_types.h"
#include "world/level_objects/level_node_hooks.h"

namespace {

// Names of four letters or fewer are known animations, so that both paths are taken.
bool short_name(const char* name, int32_t* out) {
  const std::string text(name);
  if (text.size() > 4) return false;
  *out = static_cast<int32_t>(text.size());
  return true;
}

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  level_node_hooks& hooks = level_node_hooks_get();
  hooks.anim_state_id = hooks.anim_action_id = hooks.anim_trigger_id = short_name;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    action_node_types_clear();
    ambient_action_types_load_from(table);
    action_node_types_load_from(table);
    action_node_types_load_from(table);  // every record again: a package redefining them all
    for (int i = 0; i < ambient_action_type_count(); ++i) action_node_type_find(ambient_action_type_name(i));
    xtbl_close(table);
  }
  action_node_types_clear();
  level_node_hooks_reset();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/action_node_types.xtbl"));
  out.push_back(fuzz_source_file("content/ambient_action_types.xtbl"));
}

}  // namespace

ZVK_FUZZ_TARGET(action_node_types, seeds, run, nullptr);
