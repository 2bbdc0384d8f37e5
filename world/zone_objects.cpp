/*
 * Turns the records of zone files, saved zone states and layers into world objects in two steps: a
 * batch of objects is created first, then added so that parents come before their children. Zone
 * loads, restores by handle and layer loads fill a creation_arrays in the thread's scratch pool,
 * hand it to object_add_batch and then release the pool to its mark. While a batch is open, an
 * object's array_index is its slot there, which ties the object to its record. A reserve-only load
 * also goes through load_objects, but creates no object and only registers records and serials.
 */
#include "world/zone_objects.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "app/match_state.h"
#include "base/compress.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/thread.h"
#include "world/object_attach.h"
#include "world/object_hierarchy.h"
#include "world/object_load_source.h"
#include "world/zone_files.h"
#include "world/zone_left_out.h"
#include "world/zone_placed.h"
#include "world/zone_state.h"
#include "world/zone_stream.h"

namespace {

// Created objects and their records, taken from a scratch pool.
struct creation_arrays {
  object** objects = nullptr;
  zone_object_record* records = nullptr;
  int capacity = 0;
  int count = 0;

  // At least one element is requested even when `wanted` is 0, so a null from the pool means
  // failure and not an empty batch. The capacity is set last: after a failure it is still 0, and
  // the destructor touches no record.
  bool allocate(mempool_base* pool, int wanted) {
    objects = static_cast<object**>(pool->allocate(sizeof(object*) * (wanted > 0 ? wanted : 1), alignof(object*)));
    void* raw = pool->allocate(sizeof(zone_object_record) * (wanted > 0 ? wanted : 1), alignof(zone_object_record));
    if (!objects || !raw) return false;
    records = static_cast<zone_object_record*>(raw);
    for (int i = 0; i < wanted; ++i) new (&records[i]) zone_object_record();
    capacity = wanted;
    return true;
  }
  // Has to run before the pool is released to its mark, because the records live in that memory
  // and are destroyed by hand. The last pending warning is printed here too, while the load source
  // is still named.
  ~creation_arrays() {
    report_refusals();
    for (int i = 0; i < capacity; ++i) records[i].~zone_object_record();
  }

  // Objects refused one after another for the same reason (a full pool) make one warning.
  char refused_reason[THREAD_MESSAGE_SIZE] = {};
  object_handle refused_first = OBJECT_HANDLE_NONE;
  int refused_count = 0;

  void report_refusals() {
    const char* file = object_load_source_file();
    const char* comma = file ? ", " : "";
    if (refused_count == 1)
      debug_printf("*** Warning: %s%sobject 0x%08x not created: %s ***\n", file ? file : "", comma, refused_first,
                   refused_reason);
    else if (refused_count > 1)
      debug_printf("*** Warning: %s%s%d objects not created (the first 0x%08x): %s ***\n", file ? file : "", comma,
                   refused_count, refused_first, refused_reason);
    refused_count = 0;
  }

  // Refusals with the reasons A, A, B give one warning for two objects when B arrives, and a
  // second one for B at the next change of reason or in the destructor.
  void refused(object_handle handle, const char* reason) {
    if (refused_count > 0 && std::strcmp(reason, refused_reason) == 0) {
      ++refused_count;
      return;
    }
    report_refusals();
    std::snprintf(refused_reason, sizeof refused_reason, "%s", reason);
    refused_first = handle;
    refused_count = 1;
  }

  // Creates the record's object and keeps it with a copy of the record; its array index field
  // holds its position until the batch adds it.
  void create(world* w, const zone_stream_view* source, zone_object_record* record) {
    if (zone_left_out(record->handle)) return;  // the run was asked to leave it out
    if (!zone_record_values_finite(source, record)) {
      debug_printf("*** Warning: %s; the object is skipped ***\n", thread_scratch_text());
      return;
    }
    if (count >= capacity) {
      debug_printf("*** Warning: object 0x%08x not created: the batch holds %d objects ***\n", record->handle,
                   capacity);
      return;
    }
    object_load_source_set_object(record->handle);
    object* obj = object_create_from_record(record, w);
    object_load_source_set_object(OBJECT_HANDLE_NONE);
    if (!obj) {
      // A record flagged never created also comes back as null, but that is no refusal and gets no
      // warning.
      if (!(record->flags & ZONE_RECORD_NEVER_CREATED)) refused(record->handle, thread_scratch_text());
      return;
    }
    obj->array_index = static_cast<uint16_t>(count);
    objects[count] = obj;
    records[count] = std::move(*record);
    ++count;
  }
};

// A 7280-slot handle set in a scratch pool.
struct scratch_handle_set {
  zone_handle_set* set = nullptr;
  bool allocate(mempool_base* pool) {
    void* raw = pool->allocate(sizeof(zone_handle_set), alignof(zone_handle_set));
    if (raw) set = new (raw) zone_handle_set();
    return set != nullptr;
  }
  ~scratch_handle_set() {
    if (set) set->~zone_handle_set();
  }
};

bool match_limits_modes() { return multi_match_active() && !multi_party_mode_active(); }

// Both tests are needed: an object outside the batch may have an array_index below `count` too,
// and only the pointer in that slot shows whether it belongs here.
bool in_batch(const object* obj, object* const* objects, int count) {
  return obj->array_index < count && objects[obj->array_index] == obj;
}

// Takes an object that was not added out of the batch and gives back its handle and pool slot.
void release_from_batch(world* w, object** objects, int count, object* obj) {
  // The slot is cleared before the discard, while the index can still be read, so later loops over
  // the batch skip it and do not follow a dead pointer.
  if (in_batch(obj, objects, count)) objects[obj->array_index] = nullptr;
  obj->array_index = OBJECT_INDEX_NONE;
  object_discard(w, obj);
}

// Adds the object after its ancestors that are still not valid (at most 16 in all, topmost first).
void add_chain(world* w, int count, object** objects, zone_object_record* records, object* obj) {
  object* chain[ZONE_BATCH_CHAIN];
  int length = 0;
  chain[length++] = obj;
  const char* refused = nullptr;
  object_handle parent = obj->parent_handle;
  // The step limit ends a walk through a loop of valid parents. The check on the chain cannot see
  // such a loop, because only objects not yet valid enter the chain.
  for (int steps = 0; parent != OBJECT_HANDLE_NONE && steps <= w->object_capacity; ++steps) {
    object* above = object_from_handle_any(w, parent);
    if (!above) break;
    if (above->has_flag_b(OBJECT_B_NOT_VALID)) {
      if (!in_batch(above, objects, count)) break;  // not one of ours: it is not added here
      bool seen = false;
      for (int i = 0; i < length; ++i) seen = seen || chain[i] == above;
      if (seen) {
        refused = "its parents form a loop";
        break;
      }
      // The 16 places include the object itself: a line of 16 objects not yet valid is added, and
      // a seventeenth makes the line refused.
      if (length == ZONE_BATCH_CHAIN) {
        refused = "more than 16 of its ancestors are not added yet";
        break;
      }
      chain[length++] = above;
    }
    parent = above->parent_handle;
  }
  if (refused) {
    debug_printf("*** Warning: object 0x%08x and its ancestors not added yet are released: %s ***\n", obj->handle,
                 refused);
    // `parent` still names the ancestor at which the walk stopped, so the loop below goes on from
    // there with those the chain had no room for.
    for (int i = 0; i < length; ++i) release_from_batch(w, objects, count, chain[i]);
    // The rest of a deep line goes too, so that no part of it is added without the rest. Each step
    // releases one object of the batch, so a loop ends as well.
    for (object* above = object_from_handle_any(w, parent);
         above && above->has_flag_b(OBJECT_B_NOT_VALID) && in_batch(above, objects, count);) {
      object_handle next = above->parent_handle;
      release_from_batch(w, objects, count, above);
      above = object_from_handle_any(w, next);
    }
    return;
  }
  const bool match = multi_match_active() || multi_party_mode_active();
  // The chain was gathered from the object upward and is walked backwards: for a child C, parent B
  // and grandparent A it holds C, B, A and adds A, B, C.
  for (int i = length - 1; i >= 0; --i) {
    object* o = chain[i];
    // In a match a failed ancestor takes its line along: if A could not be added, its handle no
    // longer resolves and B is released here, then C because B is gone. Outside a match B and C
    // are still tried.
    if (match && o->parent_handle != OBJECT_HANDLE_NONE && !object_from_handle_any(w, o->parent_handle)) {
      release_from_batch(w, objects, count, o);
      continue;
    }
    zone_object_record& record = records[o->array_index];
    const uint16_t at = o->array_index;
    o->array_index = OBJECT_INDEX_NONE;
    object_load_source_set_object(o->handle);
    const bool added = object_add_from_record(&record, o, w);
    object_load_source_set_object(OBJECT_HANDLE_NONE);
    if (!added) {
      const char* file = object_load_source_file();
      debug_printf("*** Warning: %s%sobject 0x%08x not added: %s ***\n", file ? file : "", file ? ", " : "", o->handle,
                   thread_scratch_text());
      // The slot number is put back so that release_from_batch can match the object to its slot
      // and null it. Otherwise the batch would keep a pointer to a discarded object.
      o->array_index = at;
      release_from_batch(w, objects, count, o);
      continue;
    }
    if (record.flags & ZONE_RECORD_WORLD_LEVEL) object_set_world_level(o, true);
  }
}

// Inflates a saved state into `out` (512 KB); false with a reason when it is damaged or larger.
bool inflate_state(const world_zone* zone, uint8_t* out, uint32_t* size) {
  static std::unique_ptr<zlib_inflater> inflater(new (std::nothrow) zlib_inflater);
  if (zone->state_bytes > zone->state_capacity || zone->state_bytes < 0) {
    msg_set("zone \"%s\": its saved state says %d bytes in a buffer of %d", zone->name, zone->state_bytes,
            zone->state_capacity);
    return false;
  }
  if (!inflater || !zlib_inflater_init(inflater.get())) {
    msg_set("zone \"%s\": no decompress stream for its saved state", zone->name);
    return false;
  }
  const size_t in_size = static_cast<size_t>(zone->state_bytes);
  size_t in_done = 0, out_done = 0;
  zlib_status status = ZLIB_MORE;
  while (status == ZLIB_MORE) {
    size_t used = 0, made = 0;
    status = zlib_inflater_run(inflater.get(), out + out_done, ZONE_STATE_IMAGE_MAX - out_done,
                               zone->state_buffer + in_done, in_size - in_done, &used, &made);
    in_done += used;
    out_done += made;
    // A pass that takes and makes nothing would repeat forever, so it ends as an error: with the
    // output full the state is too large, otherwise the input ran out before the end of the
    // stream.
    if (status == ZLIB_MORE && used == 0 && made == 0) {
      msg_set(out_done == ZONE_STATE_IMAGE_MAX ? "zone \"%s\": its saved state inflates past 512 KB"
                                               : "zone \"%s\": its saved state ends early",
              zone->name);
      status = ZLIB_ERROR;
    } else if (status == ZLIB_ERROR) {
      char reason[256];
      // The reason is copied first, because msg_set writes the text that thread_scratch_text
      // returns.
      snprintf(reason, sizeof reason, "%s", thread_scratch_text());
      msg_set("zone \"%s\": its saved state is damaged (%s)", zone->name, reason);
    }
  }
  zlib_inflater_end(inflater.get());
  *size = static_cast<uint32_t>(out_done);
  return status == ZLIB_END;
}

// With a saved state, the file supplies the objects whose handles are in the wanted set (those
// collected for the restore and the state's handle list), and the state supplies its records whose
// handles are not in it. Other filters aside, a wanted set of 5 and 7, file records 5, 6, 7 and a
// state record 9 create 5 and 7 from the file and 9 from the state, while 6 is not created.
// Without a state the set does not limit the file's records.
bool load_objects(world* w, world_zone* zone, const zone_stream_view* file, bool reserve_only, mempool_base* scratch) {
  scratch_handle_set wanted;
  if (!wanted.allocate(scratch)) {
    msg_set("zone \"%s\": no scratch memory for its handle set", zone->name);
    return false;
  }
  const bool has_state = zone->state_buffer && zone->state_bytes > 0;
  if (!reserve_only) hierarchy_collect_restore(wanted.set, nullptr, zone->zone_id, has_state);

  zone_stream_view state;
  if (has_state) {
    auto* image = static_cast<uint8_t*>(scratch->allocate(ZONE_STATE_IMAGE_MAX, 16));
    uint32_t image_size = 0;
    if (!image) {
      msg_set("zone \"%s\": no scratch memory to inflate its saved state", zone->name);
      return false;
    }
    char state_name[96];
    snprintf(state_name, sizeof state_name, "%s (saved state)", zone->name);
    if (!inflate_state(zone, image, &image_size) || !zone_stream_read(&state, image, image_size, state_name))
      return false;
    for (uint32_t i = 0; i < state.handle_count; ++i) {
      if (wanted.set->insert(zone_stream_handle(&state, i)) == zone_handle_set::NONE) {
        msg_set("zone \"%s\": its saved state lists more than %u handles", zone->name, zone_handle_set::CAPACITY);
        return false;
      }
    }
  }

  // Reserving creates nothing: its arrays stay empty.
  uint64_t records = reserve_only ? 0 : uint64_t{file->record_count} + state.record_count;
  // The record counts are summed in 64 bits so that the total cannot wrap, and the batch is capped
  // at the world's object capacity: 3000 + 500 records with a capacity of 2000 give 2000 slots.
  int room = w->object_capacity > 0 ? w->object_capacity : 1;
  creation_arrays made;
  if (!made.allocate(scratch, records < static_cast<uint64_t>(room) ? static_cast<int>(records) : room)) {
    msg_set("zone \"%s\": no scratch memory for %llu records", zone->name, static_cast<unsigned long long>(records));
    return false;
  }
  // A capacity of 0 marks a zone without a state buffer. It is allocated in a reserve-only load
  // too, and a failure ends the call before any object is created.
  if (zone->state_capacity == 0 && !zone_state_buffer_allocate(zone, zone_state_capacity(file))) return false;

  const bool limit_modes = match_limits_modes();
  const int mode = multi_mode_current();
  uint32_t offset = 0, index = 0;
  zone_object_record record;
  while (zone_stream_next(file, &offset, &index, &record)) {
    if (zone_left_out(record.handle)) continue;
    // A placement that cannot be applied only warns, and the record goes on with its own
    // transform. This comes before the reserve branch, so a registered record has the new place as
    // well.
    if (!zone_placed_apply(&record)) debug_printf("*** Warning: %s ***\n", thread_scratch_text());
    if (reserve_only) {
      if (file->has_index) hierarchy_register_record(&record);
      continue;
    }
    // An object of the zone class is exempt from the saved-state and mode filters below, but not
    // from the world-level one.
    const bool zone_object = record.class_id == w->zone_class_id;
    if ((record.flags & ZONE_RECORD_WORLD_LEVEL) && !(file->flags & ZONE_FLAG_CREATE_WORLD_LEVEL)) continue;
    if (has_state && !zone_object && !wanted.set->contains(record.handle)) continue;
    // Modes 0 to 7 have one bit each from ZONE_RECORD_MODE_SHIFT upward, so mode 2 tests the bit
    // at the shift plus 2. A mode outside that range leaves only zone objects.
    if (limit_modes && !zone_object &&
        (mode < 0 || mode > 7 || !(record.flags & (1u << (ZONE_RECORD_MODE_SHIFT + mode)))))
      continue;
    if (record.flags & ZONE_RECORD_NEVER_CREATED) continue;
    made.create(w, file, &record);
  }

  offset = index = 0;
  while (has_state && zone_stream_next(&state, &offset, &index, &record)) {
    if (reserve_only) {
      if (record.handle == OBJECT_HANDLE_NONE || !handle_is_runtime(record.handle)) continue;
      // The serial is reserved in the zone that the handle resolves to, which need not be the one
      // being loaded. A handle that resolves to no zone is passed over.
      if (world_zone* owner = zone_from_handle(record.handle, w)) zone_serial_reserve(owner, record.handle);
      continue;
    }
    if (wanted.set->contains(record.handle) || (record.flags & ZONE_RECORD_NEVER_CREATED)) continue;
    made.create(w, &state, &record);
  }

  if (!reserve_only) {
    object_add_batch(w, made.count, made.objects, made.records);
    hierarchy_restored_pass(zone->zone_id);
  }
  return true;
}

}  // namespace

object* object_create_from_record(const zone_object_record* record, world* w) {
  if (record->flags & ZONE_RECORD_NEVER_CREATED) return nullptr;
  object* obj = object_create_with_handle(w, record->class_id, record->handle, record->parent);
  if (!obj) return nullptr;
  if (!handle_is_runtime(record->handle)) obj->flags_b |= OBJECT_B_FIXED_HANDLE;
  if (record->flags & ZONE_RECORD_SPATIAL) obj->flags_d |= OBJECT_D_ATTACHES;
  if (record->flags & ZONE_RECORD_FLAG_A6) obj->flags_a |= OBJECT_A_RECORD_FLAG_20;
  return obj;
}

void object_add_batch(world* w, int count, object** objects, zone_object_record* records) {
  // The earlier value is put back at the end, so a batch added while streaming is already deferred
  // does not end that deferral.
  const uint8_t defer = w->defer_stream;
  w->defer_stream = 1;
  int constraints[ZONE_BATCH_CONSTRAINTS];  // positions in the batch
  int constraint_count = 0;
  for (int i = 0; i < count; ++i) {
    object* obj = objects[i];
    if (!obj || obj->type != OBJECT_TYPE_CONSTRAINT) continue;
    if (constraint_count < ZONE_BATCH_CONSTRAINTS) {
      // Positions are kept instead of pointers, because a constraint may be released as another
      // object's ancestor before the last loop, and its slot then reads null.
      constraints[constraint_count++] = i;
      continue;
    }
    debug_printf("*** Warning: constraint 0x%08x released: a batch adds at most %d constraints ***\n", obj->handle,
                 ZONE_BATCH_CONSTRAINTS);
    release_from_batch(w, objects, count, obj);
  }
  for (int i = 0; i < count; ++i) {
    object* obj = objects[i];
    if (obj && obj->type != OBJECT_TYPE_CONSTRAINT && obj->has_flag_b(OBJECT_B_NOT_VALID))
      add_chain(w, count, objects, records, obj);
  }
  for (int i = 0; i < constraint_count; ++i) {
    // A constraint added or released as another object's ancestor is valid or gone by now.
    object* obj = objects[constraints[i]];
    if (obj && obj->has_flag_b(OBJECT_B_NOT_VALID)) add_chain(w, count, objects, records, obj);
  }
  w->defer_stream = defer;
}

bool zone_load_objects(world* w, world_zone* zone, const zone_file* file, bool reserve_only) {
  mempool_base* scratch = thread_scratch_pool();
  if (!scratch || !zone || !file) {
    msg_set("zone load: no scratch pool, zone or file");
    return false;
  }
  const size_t mark = scratch->get_mark();
  char source[ZONE_NAME_SIZE + 32];
  std::snprintf(source, sizeof source, "zone file \"%s%s\"", zone->name, ZONE_EXTENSION);
  const object_load_source_scope named(source);
  const bool ok = load_objects(w, zone, &file->view, reserve_only, scratch);
  // The arrays and the handle set were destroyed when load_objects returned, so nothing in use
  // remains above the mark.
  scratch->release_to_mark(mark);
  return ok;
}

bool zone_create_from_handles(world* w, const zone_file* file, const object_handle* handles, int count) {
  mempool_base* scratch = thread_scratch_pool();
  if (!scratch || !file) {
    msg_set("restoring objects: no scratch pool or file");
    return false;
  }
  const size_t mark = scratch->get_mark();
  bool ok = true;
  char source[sizeof file->view.name + 32];
  std::snprintf(source, sizeof source, "zone \"%s\"", file->view.name);
  const object_load_source_scope named(source);
  {
    creation_arrays made;
    if (!made.allocate(scratch, count)) {
      msg_set("restoring %d objects: no scratch memory", count);
      ok = false;
    } else {
      zone_object_record record;
      for (int i = 0; i < count; ++i) {
        const int64_t offset = zone_stream_index_find(&file->view, handles[i]);
        if (offset < 0 || !zone_stream_record_at(&file->view, static_cast<uint32_t>(offset), &record)) continue;
        made.create(w, &file->view, &record);
      }
      object_add_batch(w, made.count, made.objects, made.records);
    }
  }
  scratch->release_to_mark(mark);
  return ok;
}

bool zone_reserve_from_file(world* w, const char* zone_file_name, const zone_file* file) {
  int column, row, sub;
  if (!zone_name_parse(zone_file_name, nullptr, 0, &column, &row, &sub)) {
    msg_set("\"%s\" is not a zone name", zone_file_name);
    return false;
  }
  // The table goes row by row with 16 columns: column 3, row 5 is entry 5 * 16 + 3 = 83.
  world_zone* zone = w->zone_table[row * 16 + column];
  if (!zone) {
    msg_set("zone file \"%s\": its zone is not in the level's list", zone_file_name);
    return false;
  }
  zone->kind = static_cast<uint8_t>(file->view.flags & ZONE_FLAG_SMALL);
  return zone_load_objects(w, zone, file, true);
}

bool layer_load(world* w, const char* name, object_handle* out, int* out_count) {
  *out_count = 0;
  char file_name[ZONE_NAME_SIZE];
  // snprintf returns the length the whole name would need, so 64 or more means that it was cut.
  if (snprintf(file_name, sizeof file_name, "%s%s", name ? name : "", LAYER_EXTENSION) >=
      static_cast<int>(sizeof file_name)) {
    msg_set("layer \"%s\": the name is too long", name);
    return false;
  }
  const zone_file* file = zone_file_find(file_name);
  if (!file) {
    msg_set("layer \"%s\" is not loaded", file_name);
    return false;
  }
  // At most 511 records pass, so the handles written to `out` stay within its 512 places.
  if (file->view.record_count >= LAYER_RECORDS_MAX) {
    msg_set("layer \"%s\" holds %u records, at most %d are loaded", file_name, file->view.record_count,
            LAYER_RECORDS_MAX - 1);
    return false;
  }
  mempool_base* scratch = thread_scratch_pool();
  if (!scratch) {
    msg_set("layer \"%s\": no scratch pool", file_name);
    return false;
  }
  const size_t mark = scratch->get_mark();
  char source[ZONE_NAME_SIZE + 32];
  std::snprintf(source, sizeof source, "layer file \"%s\"", file_name);
  const object_load_source_scope named(source);
  {
    creation_arrays made;
    if (!made.allocate(scratch, static_cast<int>(file->view.record_count))) {
      // `made` is still alive here, but its capacity is 0 after the failed allocation, so its
      // destructor leaves the released memory alone.
      scratch->release_to_mark(mark);
      msg_set("layer \"%s\": no scratch memory", file_name);
      return false;
    }
    uint32_t offset = 0, index = 0;
    zone_object_record record;
    while (zone_stream_next(&file->view, &offset, &index, &record)) {
      // The flag is set before create moves the record into the batch, where add_chain reads it to
      // make the object world-level.
      record.flags |= ZONE_RECORD_WORLD_LEVEL;  // layer objects are world-level
      made.create(w, &file->view, &record);
    }
    object_add_batch(w, made.count, made.objects, made.records);
    for (int i = 0; i < made.count; ++i) {
      object* obj = made.objects[i];
      if (!obj || obj->has_flag_b(OBJECT_B_NOT_VALID)) continue;
      obj->flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
      out[(*out_count)++] = obj->handle;
    }
  }
  scratch->release_to_mark(mark);
  return true;
}
