#include "world/zone_state.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "app/stream2.h"
#include "base/cfile.h"
#include "base/compress.h"
#include "base/mempool_virtual.h"
#include "base/message.h"
#include "base/path.h"
#include "base/thread.h"
#include "world/object_attach.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/zone_stream.h"

namespace {

constexpr int K_PERSISTENT_ZONE_INDEX = 15;

// An object to destroy once the state is safely compressed.
struct doomed_object {
  object* obj;  // compared again, so that a handle given to another object meanwhile is left alone
  object_handle handle;
  bool keep_handle;
};

// A step of the children-first walk of zone_state_write_object.
struct write_frame {
  object* obj;
  int kind;
  object* next_child;
  int children_left;
};

// One collect and its compress.
struct state_session {
  virtual_mempool* pool = nullptr;
  cfile* head = nullptr;     // header and handle list
  cfile* records = nullptr;  // record stream
  uint8_t* head_bytes = nullptr;
  uint8_t* record_bytes = nullptr;
  world_zone* zone = nullptr;
  uint32_t record_count = 0;
  uint32_t handle_count = 0;
  std::unique_ptr<doomed_object[]> doomed;
  std::unique_ptr<write_frame[]> frames;
  int32_t capacity = 0;  // entries of both arrays
  int32_t doomed_count = 0;
};

state_session g_session;

virtual_mempool_manager& state_pools() {
  static virtual_mempool_manager manager("zone state pools", ZONE_STATE_POOL_SIZE);
  return manager;
}

// Room for one entry per object of the world in both arrays.
bool session_arrays(int32_t objects) {
  if (g_session.capacity >= objects && g_session.doomed) return true;
  g_session.doomed.reset(new (std::nothrow) doomed_object[objects]);
  g_session.frames.reset(new (std::nothrow) write_frame[objects]);
  g_session.capacity = g_session.doomed && g_session.frames ? objects : 0;
  if (!g_session.capacity) msg_set("zone state: no memory for the lists of %d objects", objects);
  return g_session.capacity > 0;
}

// The "deserialize_pool" and its two memory areas. The pool is taken once and keeps its pages, so
// an unload does not fault them in again; a session holds it from the collect to the compress.
bool pool_ready() {
  if (g_session.pool) return true;
  g_session.pool = state_pools().acquire_pool("deserialize_pool", ZONE_STATE_POOL_SIZE);
  if (!g_session.pool) return false;
  g_session.pool->set_keep_pages(true);
  g_session.head_bytes = static_cast<uint8_t*>(g_session.pool->allocate(ZONE_STATE_HEAD_BYTES, 16));
  g_session.record_bytes = static_cast<uint8_t*>(g_session.pool->allocate(ZONE_STATE_RECORD_BYTES, 16));
  if (g_session.head_bytes && g_session.record_bytes) return true;
  state_pools().release_pool(g_session.pool);
  g_session.pool = nullptr;
  msg_set("zone state: the deserialize pool cannot be had");
  return false;
}

bool session_open(world* w, world_zone* zone) {
  zone_state_abandon();
  if (!session_arrays(w->object_capacity > 0 ? w->object_capacity : 1) || !pool_ready()) return false;
  g_session.head = cf_open_memory(g_session.head_bytes, ZONE_STATE_HEAD_BYTES, "wb");
  g_session.records = cf_open_memory(g_session.record_bytes, ZONE_STATE_RECORD_BYTES, "wb");
  if (!g_session.head || !g_session.records) {
    msg_set("zone \"%s\": no memory files for its state", zone->name);
    zone_state_abandon();
    return false;
  }
  g_session.zone = zone;
  return true;
}

// Kind 1 of an object without a fixed level handle becomes 2; objects being destroyed, kept out of
// zone states, removed at stream-out or suppressed get 0.
int save_kind(object* obj, bool suppress) {
  if (suppress || obj->is_being_destroyed() ||
      obj->has_flag_a(OBJECT_A_NOT_IN_ZONE_STATE | OBJECT_A_REMOVE_ON_STREAM_OUT))
    return SAVE_KIND_NONE;
  int kind = obj->get_save_kind();
  if (kind == SAVE_KIND_KEEP && !obj->has_flag_b(OBJECT_B_FIXED_HANDLE)) kind = SAVE_KIND_PROPERTIES;
  return kind;
}

void doom(object* obj, bool keep_handle) {
  if (g_session.doomed_count < g_session.capacity)
    g_session.doomed[g_session.doomed_count++] = {obj, obj->handle, keep_handle};
}

// What writing one record came to.
enum class written { record, refused, full };

written write_record(object* obj) {
  prop_block block;
  if (!obj->serialize_prop_block(&block, false)) {
    // An object that refuses to write itself (a mover about to be removed) is left out of the state.
    debug_printf("zone state: \"%s\" 0x%08x wrote no properties; it is not kept\n", obj->get_class_name(), obj->handle);
    return written::refused;
  }
  zone_object_record record;
  record.class_id = object_type_id(obj->get_class_name());
  record.handle = obj->handle;
  obj->get_world_bbox(&record.box.min, &record.box.max);
  record.flags = static_cast<uint16_t>((obj->has_flag_b(OBJECT_B_WORLD_LEVEL) ? ZONE_RECORD_WORLD_LEVEL : 0) |
                                       (obj->has_flag_d(OBJECT_D_ATTACHES) ? ZONE_RECORD_SPATIAL : 0) |
                                       (obj->has_flag_a(OBJECT_A_RECORD_FLAG_20) ? ZONE_RECORD_FLAG_A6 : 0));
  record.parent = obj->parent_handle;
  record.next_sibling = record.first_child = 0;
  record.properties = std::move(block);
  if (!zone_record_write(*g_session.records, record) || cf_get_error(g_session.records)) {
    if (cf_get_error(g_session.records))
      msg_set("zone \"%s\": the state's records pass %u bytes", g_session.zone->name, ZONE_STATE_RECORD_BYTES);
    return written::full;
  }
  ++g_session.record_count;
  return written::record;
}

// Writes one object after its children; false when the pool is full.
bool emit(world* w, object* obj, int kind, bool world_level_pass) {
  if (obj->has_flag_b(OBJECT_B_WORLD_LEVEL) != world_level_pass) return true;  // the other pass takes it
  if (kind == SAVE_KIND_PROPERTIES) {
    const written result = write_record(obj);
    if (result == written::full) return false;
    if (result == written::refused) kind = SAVE_KIND_NONE;
  } else if (kind == SAVE_KIND_KEEP) {
    if (!cf_write_int(static_cast<int32_t>(obj->handle), g_session.head)) {
      msg_set("zone \"%s\": the state's handle list passes %u entries", g_session.zone->name,
              (ZONE_STATE_HEAD_BYTES - ZONE_HEADER_SIZE) / 4);
      return false;
    }
    ++g_session.handle_count;
  }
  if (!w->keep_objects) doom(obj, kind != SAVE_KIND_NONE);
  return true;
}

// `size` bytes from the thread's scratch pool, or from the heap when it has no room.
class scratch_block {
 public:
  explicit scratch_block(size_t size) : pool_(thread_scratch_pool()) {
    if (pool_) {
      mark_ = pool_->get_mark();
      bytes_ = static_cast<uint8_t*>(pool_->allocate(size ? size : 1, 16));
    }
    if (!bytes_) {
      heap_.reset(new (std::nothrow) uint8_t[size ? size : 1]);
      bytes_ = heap_.get();
    }
  }
  ~scratch_block() {
    if (pool_) pool_->release_to_mark(mark_);
  }
  scratch_block(const scratch_block&) = delete;
  scratch_block& operator=(const scratch_block&) = delete;
  explicit operator bool() const { return bytes_ != nullptr; }
  uint8_t* get() const { return bytes_; }

 private:
  mempool_base* pool_;
  size_t mark_ = 0;
  uint8_t* bytes_ = nullptr;
  std::unique_ptr<uint8_t[]> heap_;
};

// Run-time objects the zone made after its state was collected (the debris of a building that
// broke meanwhile) are not in the state: they go with the zone, so that the state and the world
// agree when the zone comes back (no piece is claimed by a restored object and a stray one).
// Objects that came over from another zone keep their own zone's handle and are left alone.
void destroy_late_arrivals(world* w, world_zone* zone) {
  if (w->keep_objects || zone == zone_from_index(K_PERSISTENT_ZONE_INDEX, w)) return;
  std::unique_ptr<object_handle[]> collected(new (std::nothrow) object_handle[g_session.doomed_count + 1]);
  if (!collected) return;
  for (int32_t i = 0; i < g_session.doomed_count; ++i) collected[i] = g_session.doomed[i].handle;
  std::sort(collected.get(), collected.get() + g_session.doomed_count);
  for (int i = 0; i < w->object_count; ++i) {
    object* obj = w->objects[i];
    if (obj->is_being_destroyed() || obj->has_flag_c(OBJECT_C_NEVER_COLLECTED) ||
        obj->parent_handle != OBJECT_HANDLE_NONE || obj->has_flag_b(OBJECT_B_WORLD_LEVEL) ||
        !handle_is_runtime(obj->handle) || zone_from_handle(obj->handle, w) != zone ||
        zone_from_position(w, obj->position) != zone ||
        std::binary_search(collected.get(), collected.get() + g_session.doomed_count, obj->handle))
      continue;
    debug_printf("zone \"%s\": \"%s\" 0x%08x came after its state was collected; removed with it\n", zone->name,
                 obj->get_class_name(), obj->handle);
    object_destroy(obj, w, false);
  }
}

void close_files() {
  if (g_session.head) cf_close(g_session.head);
  if (g_session.records) cf_close(g_session.records);
  g_session.head = g_session.records = nullptr;
}

}  // namespace

int32_t zone_state_capacity(const zone_stream_view* file) {
  double base = (file->flags & ZONE_FLAG_SMALL) ? ZONE_STATE_SMALL_CAPACITY : ZONE_STATE_BASE_CAPACITY;
  double share = 0.2 * file->size;
  double capacity = std::trunc(base > share ? base : share);
  if (file->flags & ZONE_FLAG_CREATE_WORLD_LEVEL) return static_cast<int32_t>(capacity + ZONE_STATE_WORLD_LEVEL_EXTRA);
  const uint32_t mover_id = object_type_id("zvk_mover");
  double chunk_bytes = 0.0;
  uint32_t offset = 0, index = 0;
  zone_object_record record;
  while (zone_stream_next(file, &offset, &index, &record)) {
    if (record.class_id != mover_id || (record.flags & ZONE_RECORD_WORLD_LEVEL)) continue;
    const char* chunk = prop_block_get_text(pk_chunk_name, &record.properties);
    char container_name[STREAM2_NAME_SIZE], entry_name[STREAM2_NAME_SIZE];
    if (!chunk || !path_set_extension(container_name, sizeof container_name, chunk, ".zvkchunkx", false) ||
        !path_set_extension(entry_name, sizeof entry_name, chunk, ".cchk_pc", false))
      continue;
    const stream2_container* container = stream2_container_find(container_name);
    for (const stream2_prim* p = stream2_container_first_prim(container); p; p = stream2_container_next_prim(p)) {
      if (strcasecmp(p->name, entry_name) != 0) continue;
      chunk_bytes += p->cpu_size;
      break;
    }
  }
  double fraction = chunk_bytes / ZONE_STATE_CHUNK_BYTES_FULL;
  double extra = std::trunc((fraction < 1.0 ? fraction : 1.0) * ZONE_STATE_CHUNK_EXTRA_MAX);
  double total = capacity + extra;
  return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

bool zone_state_buffer_allocate(world_zone* zone, int32_t capacity) {
  zone_state_buffer_free(zone);
  if (capacity <= 0) {
    msg_set("zone \"%s\": state capacity %d", zone->name, capacity);
    return false;
  }
  zone->state_buffer = new (std::nothrow) uint8_t[static_cast<size_t>(capacity)];
  if (!zone->state_buffer) {
    msg_set("zone \"%s\": no memory for a state of %d bytes", zone->name, capacity);
    return false;
  }
  zone->state_capacity = capacity;
  return true;
}

void zone_state_buffer_free(world_zone* zone) {
  delete[] zone->state_buffer;
  zone->state_buffer = nullptr;
  zone->state_bytes = zone->state_capacity = 0;
}

bool zone_state_collect(world* w, world_zone* zone) {
  if (!session_open(w, zone)) return false;
  bool ok = zone_header_write(*g_session.head, 0, 0, 0, ZONE_FLAG_NO_INDEX);
  const bool persistent = zone == zone_from_index(K_PERSISTENT_ZONE_INDEX, w);
  for (int i = 0; ok && i < w->object_count; ++i) {
    object* obj = w->objects[i];
    if (obj->is_being_destroyed() || obj->has_flag_c(OBJECT_C_NEVER_COLLECTED) ||
        obj->parent_handle != OBJECT_HANDLE_NONE)
      continue;
    if (persistent || zone_from_position(w, obj->position) == zone)
      ok = zone_state_write_object(w, zone, obj, false, persistent);
  }
  ok = ok && !cf_get_error(g_session.head) && !cf_get_error(g_session.records);
  if (!ok) zone_state_abandon();
  return ok;
}

bool zone_state_write_object(world* w, world_zone* zone, object* obj, bool suppress, bool world_level_pass) {
  if (!g_session.head || g_session.zone != zone) {
    msg_set("zone \"%s\": no state is being collected", zone->name);
    return false;
  }
  // Children first, without recursion: zone files can nest objects deeply.
  write_frame* stack = g_session.frames.get();
  int depth = 0;
  stack[depth++] = {obj, save_kind(obj, suppress), obj->first_child, object_child_count(obj)};
  obj->flags_c |= OBJECT_C_WRITING_STATE;
  bool ok = true;
  while (depth > 0) {
    write_frame& top = stack[depth - 1];
    if (top.children_left > 0 && top.next_child && depth < g_session.capacity) {
      object* child = top.next_child;
      top.next_child = child->next_sibling;
      --top.children_left;
      if (child->has_flag_c(OBJECT_C_WRITING_STATE)) continue;  // already on the way down
      child->flags_c |= OBJECT_C_WRITING_STATE;
      stack[depth++] = {child, save_kind(child, top.kind == SAVE_KIND_NONE), child->first_child,
                        object_child_count(child)};
      continue;
    }
    top.obj->flags_c = static_cast<uint8_t>(top.obj->flags_c & ~OBJECT_C_WRITING_STATE);
    if (ok) ok = emit(w, top.obj, top.kind, world_level_pass);
    --depth;
  }
  return ok;
}

bool zone_state_compress(world_zone* zone, world* w) {
  if (!g_session.head || g_session.zone != zone) {
    msg_set("zone \"%s\": no collected state to compress", zone->name);
    zone_state_abandon();
    return false;
  }
  // The counts go into the header now that they are known.
  cf_seek(g_session.head, 8, 0);
  cf_write_int(static_cast<int32_t>(g_session.record_count), g_session.head);
  cf_write_int(static_cast<int32_t>(g_session.handle_count), g_session.head);
  const size_t head_size = ZONE_HEADER_SIZE + size_t{g_session.handle_count} * 4;
  const size_t record_size = static_cast<size_t>(cf_tell(g_session.records));

  static std::unique_ptr<zlib_deflater> deflater(new (std::nothrow) zlib_deflater);
  const size_t capacity = zone->state_buffer ? static_cast<size_t>(zone->state_capacity) : 0;
  // Compressed into a scratch copy first, so a state that does not fit leaves the old one whole.
  scratch_block out(capacity);
  bool ok = deflater && out && capacity > 0 && zlib_deflater_init(deflater.get(), 1);
  size_t produced_total = 0;
  const struct {
    const uint8_t* bytes;
    size_t size;
    bool finish;
  } parts[2] = {{g_session.head_bytes, head_size, false}, {g_session.record_bytes, record_size, true}};
  for (const auto& part : parts) {
    size_t done = 0;
    zlib_status status = ZLIB_MORE;
    while (ok) {
      size_t used = 0, made = 0;
      status = zlib_deflater_run(deflater.get(), part.bytes + done, part.size - done, out.get() + produced_total,
                                 capacity - produced_total, part.finish, &used, &made);
      done += used;
      produced_total += made;
      if (status == ZLIB_ERROR) ok = false;
      if (status == ZLIB_END || (!part.finish && done == part.size)) break;
      if (status == ZLIB_MORE && produced_total == capacity) {
        msg_set("zone \"%s\": the compressed state passes its %zu bytes", zone->name, capacity);
        ok = false;
      } else if (used == 0 && made == 0) {
        msg_set("zone \"%s\": the state compressor stopped", zone->name);
        ok = false;
      }
    }
  }
  if (!deflater || !out || capacity == 0)
    msg_set("zone \"%s\": no state buffer or no memory to compress its state", zone->name);
  if (deflater) zlib_deflater_end(deflater.get());
  if (ok) {
    memcpy(zone->state_buffer, out.get(), produced_total);
    zone->state_bytes = static_cast<int32_t>(produced_total);
    destroy_late_arrivals(w, zone);
    for (int32_t i = 0; i < g_session.doomed_count; ++i) {
      const doomed_object& d = g_session.doomed[i];
      if (object_from_handle(w, d.handle) == d.obj) object_destroy(d.obj, w, d.keep_handle);
    }
  }
  g_session.doomed_count = 0;
  zone_state_abandon();
  return ok;
}

void zone_state_abandon() {
  close_files();
  g_session.zone = nullptr;
  g_session.record_count = g_session.handle_count = 0;
  g_session.doomed_count = 0;
}

bool zone_state_session_open() { return g_session.head != nullptr; }
