#include "app/gameplay_tables.h"

#include "app/difficulty.h"
#include "app/gameplay.h"
#include "app/level_flow.h"
#include "app/upgrades.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/xtbl.h"

namespace {

gameplay_hook_list* hub_lists() {
  static gameplay_hook_list lists[GAMEPLAY_HOOK_KIND_COUNT];
  return lists;
}

void hub_frame_pass(float) { gameplay_hooks_run(GAMEPLAY_HOOK_FRAME); }

void checkpoint_pass(float) { checkpoint_step(); }

}  // namespace

bool gameplay_hook_list_add(gameplay_hook_list& list, const char* name, gameplay_hook_fn hook) {
  if (!hook) return false;
  if (list.count >= GAMEPLAY_HOOKS_MAX) {
    msg_set("Too many gameplay hooks (at most %d); \"%s\" refused", GAMEPLAY_HOOKS_MAX, name ? name : "");
    return false;
  }
  list.hooks[list.count++] = {name ? name : "", hook};
  return true;
}

bool gameplay_hook_list_run(const gameplay_hook_list& list, int argument, bool reverse) {
  for (int i = 0; i < list.count; ++i) {
    const gameplay_hook& entry = list.hooks[reverse ? list.count - 1 - i : i];
    if (!entry.hook(argument)) return false;
  }
  return true;
}

gameplay_hook_list& gameplay_hooks(gameplay_hook_kind kind) { return hub_lists()[kind]; }

bool gameplay_hook_add(gameplay_hook_kind kind, const char* name, gameplay_hook_fn hook) {
  if (kind < 0 || kind >= GAMEPLAY_HOOK_KIND_COUNT) return false;
  return gameplay_hook_list_add(hub_lists()[kind], name, hook);
}

bool gameplay_hooks_run(gameplay_hook_kind kind, int argument) {
  if (kind < 0 || kind >= GAMEPLAY_HOOK_KIND_COUNT) return false;
  return gameplay_hook_list_run(hub_lists()[kind], argument, kind == GAMEPLAY_HOOK_PACKAGE_UNLOAD);
}

void gameplay_hooks_clear() {
  for (int kind = 0; kind < GAMEPLAY_HOOK_KIND_COUNT; ++kind) hub_lists()[kind].count = 0;
}

xml_node* gameplay_table_open(const char* name, int package, bool base_required, bool* failed) {
  *failed = false;
  if (package >= 0) {
    xml_node* table = xtbl_open_dlc(package, name);
    if (!table) {
      char variant[CF_NAME_SIZE];
      *failed = !xtbl_dlc_file_name(variant, sizeof(variant), package, name) || cf_file_exists(variant);
    }
    return table;
  }
  if (!base_required && !cf_file_exists(name)) return nullptr;
  xml_node* table = xtbl_open(name);
  *failed = table == nullptr;
  return table;
}

bool gameplay_table_load(const char* name, int package, gameplay_table_reader read) {
  bool failed = false;
  xml_node* table = gameplay_table_open(name, package, true, &failed);
  if (!table) return !failed;
  bool ok = read(table, name);
  xtbl_close(table);
  return ok;
}

bool gameplay_tables_load(int package) {
  if (!difficulty_table_load(package)) return false;
  if (!upgrades_table_load(package)) return false;
  return gameplay_hooks_run(GAMEPLAY_HOOK_TABLES_LOAD, package);
}

bool gameplay_tables_init() {
  if (!gameplay_tables_load(-1)) return false;
  return world_pass_add(WORLD_PASS_HUB, "gameplay hub", hub_frame_pass) &&
         world_pass_add(WORLD_PASS_CHECKPOINT, "checkpoint", checkpoint_pass);
}
