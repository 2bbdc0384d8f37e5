// Animation loaders: loose files, stream containers and packages, binding images to the
// registry's entries by their ".anim" names.

#include "characters/anim/anim_file.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/stream2.h"
#include "base/cfile.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/packfile.h"
#include "base/path.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim_rig_registry.h"

namespace {

dynamic_mempool g_static_pool;

// The reason goes to the thread's message buffer and to the log.
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report(const char* format, ...) {
  char text[THREAD_MESSAGE_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  msg_set("%s", text);
  debug_printf("*** Warning: %s ***\n", text);
}

// The reason an earlier call left, kept before the next message replaces it.
void report_with_reason(const char* what, const char* name) {
  char reason[THREAD_MESSAGE_SIZE];
  snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  report("%s %s: %s", what, name, reason);
}

// `name` with `extension` in a buffer of `size`; false with a message when it does not fit.
bool key_name(char* out, size_t size, const char* name, const char* extension) {
  if (!name || !path_set_extension(out, size, name, extension, false)) {
    report("animation name too long (at most %zu characters): %s", size - 1, name ? name : "");
    return false;
  }
  return true;
}

static_mempool_base* static_pool() {
  if (g_static_pool.size() == 0 && !g_static_pool.create(ANIM_STATIC_POOL_SIZE, "Static animation data")) {
    return nullptr;
  }
  return &g_static_pool;
}

// A 16-byte aligned block of the static pool; null with a message when it is full.
uint8_t* static_block(size_t size, const char* name) {
  static_mempool_base* pool = static_pool();
  uint8_t* block = pool ? static_cast<uint8_t*>(pool->allocate(size ? size : 1, 16)) : nullptr;
  if (!block) report("the static animation pool has no room for %s (%zu bytes)", name, size);
  return block;
}

bool stream_load(const char* name, stream2_container*, void* cpu, uint32_t cpu_size, void*, uint32_t) {
  return anim_stream_loaded(name, static_cast<const uint8_t*>(cpu), cpu_size);
}
void stream_unload(const char* name, stream2_container*) { anim_stream_unloaded(name); }

// The extension after the last '.', compared over 5 characters.
bool entry_has_extension(const char* name, const char* extension) {
  const char* dot = strrchr(name, '.');
  return dot && strncasecmp(dot, extension, 5) == 0;
}

// The entry's bytes: in place when stored, else expanded into the static pool.
const uint8_t* entry_bytes(packfile* package, const packfile_entry* entry) {
  if (const uint8_t* data = packfile_entry_data(package, entry)) return data;
  static_mempool_base* pool = static_pool();
  const size_t mark = pool ? pool->get_mark() : 0;
  uint8_t* block = static_block(entry->size, entry->name);
  if (block && !packfile_read_entry(package, entry, block)) {
    pool->release_to_mark(mark);
    return nullptr;
  }
  return block;
}

void load_package_anim(packfile* package, const packfile_entry* entry) {
  char key[ANIM_PACKAGE_NAME_SIZE];
  if (!key_name(key, sizeof key, entry->name, ".anim")) return;
  const int index = anim_add_name(key);
  const uint8_t* data = index >= 0 ? entry_bytes(package, entry) : nullptr;
  if (!data || anim_bind(index, data, entry->size, true) < 0) report_with_reason("package animation", key);
}

void load_package_rig(packfile* package, const packfile_entry* entry) {
  char key[ANIM_PACKAGE_NAME_SIZE];
  if (!key_name(key, sizeof key, entry->name, ".rig")) return;
  // A rig of that name already registered keeps its record.
  if (anim_rig_index(key) >= 0) return;
  const uint8_t* data = entry_bytes(package, entry);
  if (!data || !anim_rig_register_owned(key, data, entry->size, true, entry->data_offset))
    report_with_reason("package rig", key);
}

// The extension table's form of the loose loader: whether the file is bound (one bound before, or a
// name no animation table registers, is no failure).
bool load_loose_row(const char* path) {
  const int index = path ? anim_find(path) : -1;
  return index < 0 || anim_is_loaded(index) || anim_file_load_loose(path) != nullptr;
}

}  // namespace

bool anim_file_loader_register() { return anim_ext_register("anim", load_loose_row); }

const uint8_t* anim_file_load_loose(const char* name) {
  const int index = name ? anim_find(name) : -1;
  if (index < 0 || anim_is_loaded(index)) return nullptr;
  char file_name[ANIM_STREAM_NAME_SIZE];
  if (!key_name(file_name, sizeof file_name, name, ".anim_pc")) return nullptr;
  // A name from the tables stays inside the data folder: an absolute or climbing one is refused
  // before anything outside is looked at.
  if (!path_is_safe_relative(file_name)) {
    report("The animation \"%s\" is not a name inside the data folder.\n", file_name);
    return nullptr;
  }
  cfile* file = cf_open(file_name, "rb");
  if (!file) {
    report("Unable to load %s as an animation file.  File probably doesn't exist.", file_name);
    return nullptr;
  }
  const size_t size = cf_get_size(file);
  static_mempool_base* pool = static_pool();
  const size_t mark = pool ? pool->get_mark() : 0;
  uint8_t* block = size <= UINT32_MAX ? static_block(size, file_name) : nullptr;
  const bool read = block && cf_read(block, size, file) == size;
  cf_close(file);
  if (!read || anim_bind(index, block, uint32_t(size), true) < 0) {
    if (block) pool->release_to_mark(mark);
    report_with_reason("loose animation", file_name);
    return nullptr;
  }
  return block;
}

bool anim_stream_loaded(const char* name, const uint8_t* data, uint32_t size) {
  char key[ANIM_STREAM_NAME_SIZE];
  if (!key_name(key, sizeof key, name, ".anim")) return false;
  const int index = anim_find(key);
  if (index < 0) {
    report("streamed animation %s: no animation table names it", key);
    return false;
  }
  if (anim_is_loaded(index)) return true;
  if (anim_bind(index, data, size, false) < 0) {
    report_with_reason("streamed animation", key);
    return false;
  }
  return true;
}

void anim_stream_unloaded(const char* name) {
  char key[ANIM_STREAM_NAME_SIZE];
  if (!key_name(key, sizeof key, name, ".anim")) return;
  const int index = anim_find(key);
  if (index >= 0 && !anim_is_resident(index)) anim_unbind(index);
}

bool anim_file_stream_register() {
  static const stream2_ext_pair pairs[] = {{".anim_pc", nullptr}};
  return stream_type_register(ANIM_FILE_STREAM_TYPE, "Anim file", 16, 16, stream_load, stream_unload, pairs, 1);
}

packfile* anim_package_load(const char* package) {
  packfile* archive = nullptr;
  if (!package || !packfile_load_preloaded(package, &archive, 0)) {
    report_with_reason("animation package", package ? package : "");
    return nullptr;
  }
  for (uint32_t i = 0; i < packfile_entry_count(archive); i++) {
    const packfile_entry* entry = packfile_entry_at(archive, i);
    if (entry_has_extension(entry->name, ".anim")) {
      load_package_anim(archive, entry);
    } else if (entry_has_extension(entry->name, ".rig")) {
      load_package_rig(archive, entry);
    }
  }
  return archive;
}

void anim_file_release_all() {
  anim_lib_unload_all();
  if (g_static_pool.size()) g_static_pool.reset();
}
