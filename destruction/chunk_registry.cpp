/*
 * Keeps the loaded chunks in a fixed pool of records, finds them by name or id, and requests their
 * containers from the streaming system. The stream type's load callback takes a slot, reads and
 * builds the chunk, gives it a generation and enters its name; the unload callback undoes this. An
 * id joins slot and generation, so an old id stops matching once its chunk is gone. At startup the
 * registry is emptied first, then the stream type is registered, and only then are the preloaded
 * chunks requested, because their loads come back through the callbacks.
 */
#include "destruction/chunk_registry.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/startup.h"
#include "app/stream2.h"
#include "app/stream2_package.h"
#include "app/table_check.h"
#include "base/cfile.h"
#include "base/hash_table.h"
#include "base/locked_pool.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/path.h"
#include "base/text.h"
#include "base/thread.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "destruction/chunk_build.h"
#include "destruction/destroyable_base.h"
#include "world/object.h"
#include "world/world.h"
#include "world/world_zone.h"

namespace {

constexpr const char* UNNAMED_ZONE = "unknown zone";
// Per platform (0 = "pc"): its name, stitch extension and bitmap container extension.
struct platform_names {
  const char* name;
  const char* stitch;
  const char* bitmaps;
};
// The platform number passed to chunk_container_load is an index into this table, and
// PLATFORM_COUNT bounds it.
constexpr platform_names PLATFORMS[] = {{"pc", ".cstch_pc", ".cqbm_pc"}};
constexpr int PLATFORM_COUNT = sizeof PLATFORMS / sizeof PLATFORMS[0];
constexpr uint16_t ALWAYS_LOADED_FLAG = 8;
constexpr const char* PRELOAD_TABLE = "preload_chunks.xtbl";

// The state shared by the whole file. `slots` hands out the entries of `records`, `names` leads
// from a stem to its record, and `generation` is the next value for a loaded chunk. The lock is
// held while slots are taken, given back or reset.
struct chunk_registry {
  chunk_registry() {
    critical_section_init(&lock);
    slots.attach(records, links, states, sizeof(chunk_record), CHUNK_REGISTRY_SIZE, "object pool");
  }
  critical_section lock;
  chunk_record records[CHUNK_REGISTRY_SIZE];
  index_link links[CHUNK_REGISTRY_SIZE];
  uint8_t states[CHUNK_REGISTRY_SIZE];
  locked_pool slots;
  uint16_t generation = 0;
  str_data_hash_table_cached<chunk_record*, CHUNK_REGISTRY_SIZE, CHUNK_LOOKUP_NAME_SIZE> names;
  bool preloaded = false;
};

chunk_registry& registry() {
  // Made on first use and never deleted, so it is still there for code that runs while the program
  // shuts down.
  static chunk_registry* r = new chunk_registry();
  return *r;
}

// The name without its extension, at most 127 characters.
void strip_extension(const char* name, char* out) {
  str_ncopy(out, name ? name : "", CHUNK_LOOKUP_NAME_SIZE);
  // Only the last extension goes: "a.cchk_pc" and "a.zvkchunkx" both give "a", while "a.b.cchk_pc"
  // gives "a.b".
  char* dot = strrchr(out, '.');
  if (dot) *dot = '\0';
}

chunk_record* slot_take(chunk_registry& r) {
  critical_section_guard hold(&r.lock);
  return static_cast<chunk_record*>(r.slots.take());
}

// The record is emptied before its slot is freed, under one lock, so the next taker gets the empty
// record that chunk_read asks for. What the record owned must have been released before, as the
// pointers are simply overwritten.
void slot_give(chunk_registry& r, chunk_record* record) {
  critical_section_guard hold(&r.lock);
  *record = chunk_record();
  r.slots.free(record);
}

uint16_t next_generation(chunk_registry& r) {
  // The mark for unloaded chunks is never handed out; the counter goes back to 0 instead. From 7
  // the call returns 7 and leaves 8.
  if (r.generation == CHUNK_GENERATION_UNLOADED) r.generation = 0;
  return r.generation++;
}

const char* zone_name_of(const object* obj) {
  const world_zone* zone = obj ? zone_from_handle(obj->handle, &world_main()) : nullptr;
  // No object, no zone and a zone without a name all give the same stand-by text.
  return zone && zone->name[0] ? zone->name : UNNAMED_ZONE;
}

// "...: zone\n" appended when an object is given.
void append_zone(const object* obj) {
  if (!obj) return;
  char* buffer = thread_message_buffer();
  const size_t used = strlen(buffer);
  // Writes behind the text already in the buffer and cuts the zone off where the buffer ends.
  snprintf(buffer + used, THREAD_MESSAGE_SIZE - used, ": %s\n", zone_name_of(obj));
}

// A plain search in file order, so the first of two equal keys wins. A null chunk gives null,
// which lets chunk_instance_name pass on the result of chunk_from_id unchecked.
const chunk_object_instance* instance_of(const chunk_record* chunk, uint32_t key) {
  if (!chunk || !chunk->instances) return nullptr;
  for (uint32_t i = 0; i < chunk->instance_count; ++i)
    if (chunk->instances[i].key == key) return &chunk->instances[i];
  return nullptr;
}

bool has_extension(const char* name, const char* extension) {
  // The extension is given with its dot and compared without regard to case, so "a.CSTCH_PC"
  // matches ".cstch_pc".
  const char* dot = name ? strrchr(name, '.') : nullptr;
  return dot && strcasecmp(dot, extension) == 0;
}

// Adds the bitmap containers of the platform that the chunk's ".tlist" names to the open set.
// Puts "what: " before the reason in the message buffer, so a reason from deep down names the
// chunk it was met for.
void prefix_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void prefix_message(const char* format, ...) {
  char what[256];
  va_list args;
  va_start(args, format);
  vsnprintf(what, sizeof what, format, args);
  va_end(args);
  char reason[THREAD_MESSAGE_SIZE];
  // Copied out first, because msg_set writes to the buffer the reason is in.
  str_ncopy(reason, *thread_scratch_text() ? thread_scratch_text() : "refused", sizeof reason);
  msg_set("%s: %s", what, reason);
}

// Adds to the set that chunk_container_load has open, so it must run between stream2_set_begin and
// stream2_set_end. A chunk without a list is fine; a list that does not parse or a source that
// cannot be added fails the load.
bool add_texture_lists(const char* stem, const platform_names& platform, int platform_index) {
  char list_name[CHUNK_LOOKUP_NAME_SIZE + 8];
  snprintf(list_name, sizeof list_name, "%s.tlist", stem);
  if (!cf_file_exists(list_name)) return true;
  mempool* pool = thread_scratch_pool();
  if (!pool) return false;
  mempool_mark mark;
  // The parsed tree lives in the thread's scratch pool. The mark is released after the loops, so
  // nothing from the tree may be used past that point.
  mempool_mark_init(&mark, pool);
  const stream2_name_list* always = stream_lists_get(platform_index);
  bool ok = true;
  xml_node* root = xml_load_file(list_name, pool);
  // A list that does not parse would silently drop the chunk's textures.
  if (!root) ok = false;
  // The rule may be the root itself or a child of it.
  const xml_node* rule = root && strcmp(root->name, "rule") == 0 ? root : xml_find_child(root, "rule");
  for (const xml_node* p = xml_find_child(rule, "platform"); ok && p; p = xml_find_next(rule, p, "platform")) {
    if (strcasecmp(xml_get_text(p, ""), platform.name) != 0) continue;
    for (const xml_node* s = xml_find_child(p, "source"); ok && s; s = xml_find_next(p, s, "source")) {
      const char* source = xml_get_text(s, "");
      if (!has_extension(source, platform.bitmaps)) continue;
      // A source that is no relative data path is passed over and does not fail the list.
      if (!path_is_safe_relative(source)) continue;
      // A container named in the always-loaded list is added with the flag for it, the others with
      // 0.
      const bool resident = always && name_table_find(always, source) != STREAM2_NAME_NONE;
      ok = stream2_set_add(source, 1, resident ? ALWAYS_LOADED_FLAG : 0);
    }
  }
  mempool_mark_release(&mark);
  if (!ok) prefix_message("chunk %s: texture list %s", stem, list_name);
  return ok;
}

}  // namespace

// Overwrites the records without releasing what they hold, so loaded chunks have to be unloaded
// with chunk_registry_unload_all first.
void chunk_registry_init() {
  chunk_registry& r = registry();
  critical_section_guard hold(&r.lock);
  r.slots.attach(r.records, r.links, r.states, sizeof(chunk_record), CHUNK_REGISTRY_SIZE, "object pool");
  for (chunk_record& record : r.records) record = chunk_record();
  r.generation = 0;
  r.names.clear();
  r.preloaded = false;
}

void chunk_registry_unload_all() {
  chunk_registry& r = registry();
  // Starts again from the first entry each time, because every unload erases one from the table
  // being walked.
  for (uint32_t slot = r.names.first(); slot != decltype(r.names)::NONE; slot = r.names.first()) {
    char name[CHUNK_LOOKUP_NAME_SIZE];
    // The name is copied, as the callback erases the table entry it comes from.
    str_ncopy(name, r.names.key(slot), sizeof name);
    chunk_unload_callback(name, nullptr);
  }
}

bool chunk_stream_register() {
  // Each pair names the extension of the CPU file and that of its GPU file.
  const stream2_ext_pair pairs[] = {{".cchk_pc", ".gchk_pc"}, {".cstch_pc", ".gstch_pc"}};
  return stream_type_register(CHUNK_STREAM_TYPE, "Chunks", 16, 16, chunk_load_callback, chunk_unload_callback, pairs,
                              2);
}

// Every way out with false gives the slot back, and the name is entered last, so a lookup by name
// never finds a chunk that is half loaded.
bool chunk_load_callback(const char* file_name, stream2_container*, void* cpu, uint32_t cpu_size, void* gpu,
                         uint32_t gpu_size) {
  chunk_registry& r = registry();
  chunk_record* record = slot_take(r);
  if (!record) {
    msg_set("No free chunk record for %s", file_name ? file_name : "");
    return false;
  }
  char name[CHUNK_LOOKUP_NAME_SIZE];
  strip_extension(file_name, name);
  if (r.names.find(name)) {
    slot_give(r, record);
    msg_set("Chunk %s is loaded already", name);
    return false;
  }
  if (!chunk_read(record, file_name, static_cast<const uint8_t*>(cpu), cpu_size, static_cast<const uint8_t*>(gpu),
                  gpu_size)) {
    // chunk_read has already freed what it parsed, so only the slot goes back. After chunk_build
    // fails, chunk_release is needed too, since both parsed and built parts are in the record.
    slot_give(r, record);
    return false;
  }
  if (!chunk_build(record)) {
    chunk_release(record);
    slot_give(r, record);
    return false;
  }
  str_ncopy(record->name, name, sizeof record->name);
  // The generation is set only once the build has succeeded; ids made from the record before this
  // would not match it later.
  record->generation = next_generation(r);
  if (r.names.insert(name, record) == decltype(r.names)::NONE) {
    chunk_release(record);
    slot_give(r, record);
    msg_set("Chunk name table is full (%s)", name);
    return false;
  }
  return true;
}

void chunk_unload_callback(const char* file_name, stream2_container*) {
  chunk_registry& r = registry();
  char name[CHUNK_LOOKUP_NAME_SIZE];
  strip_extension(file_name, name);
  chunk_record** found = r.names.find(name);
  // A name that is not in the table is ignored, for example that of a chunk whose load was
  // refused.
  if (!found) return;
  chunk_record* record = *found;
  // Marked before the release, so that ids handed out for the chunk stop resolving before its
  // contents go away.
  record->generation = CHUNK_GENERATION_UNLOADED;
  chunk_release(record);
  r.names.erase(name);
  slot_give(r, record);
}

// The low 16 bits of an id are the slot and the high 16 the generation: 0x00030005 is slot 5 with
// generation 3. If that slot holds a later chunk with generation 4, the old id gives null.
chunk_record* chunk_from_id(chunk_id id) {
  if (id == CHUNK_ID_NONE) return nullptr;
  const uint32_t slot = id & 0xFFFF;
  if (slot >= CHUNK_REGISTRY_SIZE) return nullptr;
  chunk_registry& r = registry();
  chunk_record* record = &r.records[slot];
  if (!r.slots.is_used(record) || record->generation != (id >> 16)) return nullptr;
  return record;
}

// The inverse of chunk_from_id. A record that is not one of the pool's has no slot and gives
// CHUNK_ID_NONE.
chunk_id chunk_id_of(const chunk_record* record) {
  if (!record) return CHUNK_ID_NONE;
  const int slot = registry().slots.index_of(record);
  if (slot < 0) return CHUNK_ID_NONE;
  return static_cast<uint32_t>(slot) | uint32_t{record->generation} << 16;
}

chunk_record* chunk_find_by_name(const char* name) {
  char stripped[CHUNK_LOOKUP_NAME_SIZE];
  strip_extension(name, stripped);
  chunk_record** found = registry().names.find(stripped);
  return found ? *found : nullptr;
}

int chunk_registry_used_count() { return registry().slots.used_count(); }

// Sets the value the next load receives; the unloaded mark makes that load receive 0.
void chunk_registry_set_generation_counter(uint16_t value) { registry().generation = value; }

// Returns -1 for an unknown key without touching the message, and with a reason when the key names
// a destroyable or its index is out of range.
int chunk_general_object_by_key(uint32_t key, const chunk_record* chunk, const object* obj) {
  const chunk_object_instance* o = instance_of(chunk, key);
  if (!o) return -1;
  if (o->destroyable) {
    msg_set("Found destroyable in %s while expecting a non-destroyable. Please resave zone", chunk->name);
    append_zone(obj);
    return -1;
  }
  // The sign is tested before the cast. With four general objects, 0 to 3 pass.
  if (o->index < 0 || static_cast<uint32_t>(o->index) >= chunk->general_object_count) {
    msg_set("Found non-destroyable object in chunk %s with a bad index: %d, num_general_objects: %d. Please fix chunk",
            chunk->name, o->index, static_cast<int>(chunk->general_object_count));
    return -1;
  }
  return o->index;
}

// The counterpart of chunk_general_object_by_key: the same search, but the `destroyable` word must
// be set and the index counts into the destroyables. The result belongs to the chunk and goes with
// it.
destroyable_base* chunk_destroyable_by_key(uint32_t key, const chunk_record* chunk, const object* obj) {
  const chunk_object_instance* o = instance_of(chunk, key);
  if (!o) return nullptr;
  if (!o->destroyable) {
    msg_set("Found non-destroyable object in chunk %s when we were expecting a destroyable. Please resave zone",
            chunk->name);
    append_zone(obj);
    return nullptr;
  }
  if (o->index < 0 || static_cast<uint32_t>(o->index) >= chunk->destroyable_count) {
    msg_set("Found destroyable object in chunk %s with a bad index: %d, num_base_destroyables: %d. Please fix chunk",
            chunk->name, o->index, static_cast<int>(chunk->destroyable_count));
    return nullptr;
  }
  return chunk->destroyables[o->index];
}

// The text lies in the chunk's own instance array, so it must not be kept beyond the unload.
const char* chunk_instance_name(chunk_id id, uint32_t key) {
  const chunk_object_instance* o = instance_of(chunk_from_id(id), key);
  return o ? o->name : nullptr;
}

// Requests one container made of the chunk file and its texture containers. True means it was
// requested or is already known, not that the chunk is loaded; whoever needs the chunk waits for
// the container.
bool chunk_container_load(const char* name, int platform, bool preload, stream2_allocator* allocator) {
  if (!name || platform < 0 || platform >= PLATFORM_COUNT) return false;
  // Names come from zone data and tables: they must stay inside the data folder.
  if (!path_is_safe_relative(name)) {
    msg_set("Chunk name \"%s\" is not a safe data name", name);
    return false;
  }
  const platform_names& p = PLATFORMS[platform];
  char stem[CHUNK_LOOKUP_NAME_SIZE];
  strip_extension(name, stem);
  char source[64];
  // "a.cchk_pc" becomes "a.zvkchunkx" and "a.cstch_pc" becomes "a.zvkstitchx". snprintf returns
  // the length it wanted, so 64 or more means the name was cut; a chunk's stem can have at most 53
  // characters.
  if (snprintf(source, sizeof source, "%s%s", stem, has_extension(name, p.stitch) ? ".zvkstitchx" : ".zvkchunkx") >=
      static_cast<int>(sizeof source)) {
    msg_set("Chunk name %s is too long", name);
    return false;
  }
  const uint32_t slot = stream2_name_table_find(source);
  // A container that exists already is left as it is, and no further reference is taken.
  if (slot != STREAM2_NAME_NONE && stream2_name_table_container(slot)) return true;
  if (!stream2_set_begin(source, allocator, preload ? CHUNK_CATEGORY_PRELOAD : CHUNK_CATEGORY_LOAD, 0)) return false;
  bool ok = stream2_set_add(name, CHUNK_STREAM_TYPE, 0);
  if (!ok) prefix_message("chunk %s", name);
  ok = ok && add_texture_lists(stem, p, platform);
  // Ends the set even when something could not be added, so that it does not stay open.
  stream2_container* c = stream2_set_end();
  if (!ok || !c) return false;
  return stream2_container_add_ref(c);
}

const char* chunk_preload_source() { return package_set_packaged_run() ? "chunk_containers.asm_pc" : PRELOAD_TABLE; }

// Requests every chunk first and waits for them afterwards. One refusal does not stop the other
// rows; it makes the result false, and the first reason is reported. A further call returns true
// at once until chunk_registry_init clears the mark.
bool chunk_preload() {
  chunk_registry& r = registry();
  if (r.preloaded) return true;
  r.preloaded = true;
  constexpr int MAX_PRELOAD = 256;
  stream2_container* requested[MAX_PRELOAD];
  // The first refusal's reason is the step's: later loads write the message buffer again.
  char first[THREAD_MESSAGE_SIZE] = {};
  auto keep_first = [&first] {
    if (!first[0]) str_ncopy(first, thread_scratch_text(), sizeof first);
  };
  // From here to container_collect_end the requested containers are gathered in the array, which
  // is how the wait loop knows them.
  bool ok = container_collect_begin(requested, MAX_PRELOAD);
  if (package_set_packaged_run()) {
    cfile* list = cf_open("chunk_containers.asm_pc", "rb");
    ok = ok && list && stream2_read_container_list(list, nullptr, "chunk_containers.asm_pc") >= 0;
    if (!ok) keep_first();
    if (list) cf_close(list);
  } else if (ok && cf_file_exists(PRELOAD_TABLE)) {
    xml_node* table = xtbl_open(PRELOAD_TABLE);
    if (!table) {
      char reason[THREAD_MESSAGE_SIZE];
      str_ncopy(reason, thread_scratch_text(), sizeof reason);
      msg_set("%s: %s", PRELOAD_TABLE, reason[0] ? reason : "does not read");
      keep_first();
      ok = false;
    }
    for (const xml_node* row = xml_find_child(table, "preload_chunks"); row;
         row = xml_find_next(table, row, "preload_chunks")) {
      const char* file = xtbl_get_filename(xtbl_find(row, "Chunk"));
      if (!file || !*file) continue;
      char name[CHUNK_LOOKUP_NAME_SIZE];
      strip_extension(file, name);
      char chunk_file[CHUNK_LOOKUP_NAME_SIZE + 16];
      snprintf(chunk_file, sizeof chunk_file, "%s.cchk_pc", name);
      if (!chunk_container_load(chunk_file, 0, true, nullptr)) {
        char reason[THREAD_MESSAGE_SIZE];
        str_ncopy(reason, thread_scratch_text(), sizeof reason);
        // The reason is copied above because it would otherwise be both source and target of this
        // message.
        msg_set("%s (listed in %s)", reason, PRELOAD_TABLE);
        keep_first();
        ok = false;
      }
      stream2_name_list* always = stream_lists_get(0);
      if (always) always->insert(chunk_file);
    }
    if (table) xtbl_close(table);
  }
  // Reached on every path, also after a table that did not open, so the gathering is closed.
  const int count = container_collect_end();
  for (int i = 0; i < count; ++i) {
    if (stream2_container_wait(requested[i])) continue;
    keep_first();
    ok = false;
  }
  // Written last, because the waits may have put other texts into the buffer.
  if (!ok) msg_set("%s", first[0] ? first : "the preloaded chunks did not load");
  return ok;
}

// The order matters: the reset would drop chunks loaded before it, and the preload needs the
// stream type to be registered.
bool chunk_startup_step() {
  chunk_registry_init();
  return chunk_stream_register() && chunk_preload();
}

bool chunk_startup_register() {
  return startup_hook_insert_before(STARTUP_SECOND_INIT, "weather", "chunks", chunk_startup_step);
}

// The check reads the list as the preload does: a row without its chunk, or one that names a
// path out of the data folder, is refused (the preload skips the one and cannot load the other).
bool chunk_preload_check_register() {
  return table_check_register(PRELOAD_TABLE, [](const xml_node* table, const char* label) {
    // Collects the problems of all rows, so one run of the check reports every bad row and not
    // just the first.
    table_problems problems{"chunk preload table", label};
    for (const xml_node* row = xml_find_child(table, "preload_chunks"); row;
         row = xml_find_next(table, row, "preload_chunks")) {
      const char* file = xtbl_get_filename(xtbl_find(row, "Chunk"));
      if (file && *file && path_is_safe_relative(file)) continue;
      if (file && *file)
        msg_set("the chunk \"%s\" is not a name inside the data folder", file);
      else
        msg_set("a row without its \"Chunk/Filename\" is skipped");
      problems.note(row);
    }
    return problems.report();
  });
}
