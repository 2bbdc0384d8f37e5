#include "render/assets/rig_library.h"

#include <memory>

#include "base/cfile.h"
#include "base/hash_table.h"
#include "base/hook_table.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "base/path.h"

namespace {

constexpr int FILE_NAME_SIZE = 128;
using rig_table = str_data_hash_table<anim_rig*, RIG_TABLE_SIZE, 64>;
rig_table g_rigs;

int no_index(const char*) { return -1; }
anim_rig* no_record(const char* name, const uint8_t*, uint32_t, bool) {
  msg_set("rig %s: no animation library takes rigs", name);
  return nullptr;
}
void nothing_to_clear() {}

constexpr rig_registry_hooks DEFAULTS{.index = no_index, .add = no_record, .clear = nothing_to_clear};
rig_registry_hooks g_registry = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(rig_registry_hooks, g_registry, DEFAULTS);

void rig_registry_install(const rig_registry_hooks& hooks) {
  g_registry.index = hooks.index ? hooks.index : DEFAULTS.index;
  g_registry.add = hooks.add ? hooks.add : DEFAULTS.add;
  g_registry.clear = hooks.clear ? hooks.clear : DEFAULTS.clear;
}

int rig_library_preload() {
  rig_library_clear();
  g_registry.clear();
  if (static_mempool* pool = rigs_pool()) pool->reset();
  std::unique_ptr<char[][CF_NAME_SIZE]> names(new char[RIG_PRELOAD_NAMES][CF_NAME_SIZE]);
  const int count = cf_collect_names_by_extension(names.get(), RIG_PRELOAD_NAMES, ".rig_pc");
  if (count > RIG_TABLE_SIZE) {
    msg_set("Found too many animation rigs to preload (max : %d)", RIG_TABLE_SIZE);
    debug_printf("%s\n", thread_scratch_text());
  }
  for (int i = 0; i < count; ++i) {
    if (!rig_library_load(names[i])) debug_printf("*** Warning: %s ***\n", thread_scratch_text());
  }
  return count;
}

bool rig_library_load(const char* file_name) {
  char stem[ANIM_RIG_NAME_SIZE], name[FILE_NAME_SIZE];
  if (!file_name || !path_strip_extension(stem, sizeof stem, path_get_filename(file_name))) {
    msg_set("Rig name too long: %s", file_name ? file_name : "");
    return false;
  }
  if (g_registry.index(stem) >= 0) return true;
  if (!path_set_extension(name, sizeof name, file_name, ".rig_pc", false)) {
    msg_set("Rig file %s not found", file_name);
    return false;
  }
  cfile* f = cf_open(name, "rb");
  if (!f) {
    msg_set("Rig file %s not found", name);
    return false;
  }
  const size_t size = cf_get_size(f);
  static_mempool* pool = rigs_pool();
  void* image = pool && size > 0 && size <= UINT32_MAX ? pool->allocate(size, 16) : nullptr;
  const bool read = image && cf_read(image, size, f) == size;
  cf_close(f);
  if (!read) {
    msg_set("Rig file %s could not be read into the rigs pool", name);
    return false;
  }
  anim_rig* rig = g_registry.add(stem, static_cast<const uint8_t*>(image), static_cast<uint32_t>(size), true);
  if (!rig) return false;
  // Once the table is full, further rigs are only known to the animation library.
  if (!g_rigs.set(name, rig)) g_rigs.insert(name, rig);
  return true;
}

anim_rig* rig_library_find(const char* file_name) {
  anim_rig** found = file_name ? g_rigs.find(file_name) : nullptr;
  return found ? *found : nullptr;
}

int rig_library_count() { return static_cast<int>(g_rigs.count()); }

void rig_library_clear() { g_rigs.clear(); }
