/*
 * Keeps the pool of rig-instance records and the bone maps that the animation library holds under
 * their keys. Adding a record draws a key and makes the map; removing, rebuilding and clearing
 * free that map before the record or its key is given up. Adding and finding shorten names in the
 * same way, so a mesh name matches with or without its extension.
 */
#include "characters/anim/rig_instances.h"

#include <strings.h>

#include <cstring>

#include "base/hash.h"
#include "base/locked_pool.h"
#include "base/message.h"
#include "base/path.h"
#include "base/sync.h"
#include "base/text.h"
#include "characters/anim_rig_registry.h"
#include "render/assets/mesh_libraries.h"

namespace {

struct registry {
  locked_pool_of<rig_instance, RIG_INSTANCE_CAPACITY> pool{"rig instances"};
  critical_section section;
  int32_t next_key = 0;
  registry() { critical_section_init(&section); }
};

// Built on the first call, so the section is initialised before anyone can enter it.
registry& reg() {
  static registry instance;
  return instance;
}

// `name` without the extension of its last path part, into `out`; false when it does not fit.
bool name_stem(char* out, size_t size, const char* name) {
  return name && name[0] && path_strip_extension(out, size, name);
}

void make_map(rig_instance* record) {
  // Cleared first, so that each early exit or failure leaves it false. An existing map is not
  // freed here; the caller must do that beforehand.
  record->has_map = false;
  if (!record->rig) return;
  const uint32_t* bones = record->mesh && !record->mesh->bone_map.empty() ? record->mesh->bone_map.data() : nullptr;
  record->has_map = anim_rig_instance_map_create(record->rig, record->map_key, record->bone_count, bones) >= 0;
  if (!record->has_map) debug_printf("Rig instance %s has no bone map: %s\n", record->name, thread_scratch_text());
}

}  // namespace

rig_instance* rig_instance_add(const character_mesh* mesh, const char* name, const void* owner, const anim_rig* rig,
                               const char* second_name) {
  char stem[RIG_INSTANCE_NAME_SIZE];
  // Checked before the pool is touched, so a bad name uses up no record and no key.
  if (!name_stem(stem, sizeof stem, name)) {
    msg_set("Rig instance name \"%.80s\" is missing or longer than %zu characters", name ? name : "",
            RIG_INSTANCE_NAME_SIZE - 1);
    return nullptr;
  }
  registry& r = reg();
  rig_instance* record;
  {
    critical_section_guard guard(&r.section);
    record = r.pool.take();
    if (!record) {
      msg_set("All %d rig instances are in use (adding %s)", RIG_INSTANCE_CAPACITY, stem);
      return nullptr;
    }
    *record = rig_instance{};
    record->map_key = r.next_key;
    // Keys wrap from INT32_MAX to 0 and so never become negative; -1 stays the mark of a record
    // without a key.
    r.next_key = r.next_key == INT32_MAX ? 0 : r.next_key + 1;
  }
  str_ncopy(record->name, stem, sizeof record->name);
  record->rig = rig;
  if (rig) str_ncopy(record->rig_name, rig->name, sizeof record->rig_name);
  record->mesh = mesh;
  record->owner = owner;
  record->second_name_crc = second_name && second_name[0] ? name_crc(second_name, 0) : 0;
  record->base_bone_count = rig ? rig->base_bone_count : 0;
  // A mesh with a 40-entry bone map counts 40 bones whatever the rig has; without a map the rig's
  // base count is used, and 0 without a rig.
  record->bone_count =
      mesh && !mesh->bone_map.empty() ? static_cast<uint32_t>(mesh->bone_map.size()) : record->base_bone_count;
  make_map(record);
  return record;
}

void rig_instance_remove(rig_instance* record) {
  if (!record) return;
  registry& r = reg();
  critical_section_guard guard(&r.section);
  // A record already returned is ignored, so its map is not freed twice.
  if (!r.pool.is_used(record)) return;
  if (record->has_map) anim_rig_instance_map_free(record->map_key);
  record->has_map = false;
  r.pool.free(record);
}

rig_instance* rig_instance_find(const char* name, const void* owner) {
  char stem[RIG_INSTANCE_NAME_SIZE];
  if (!name_stem(stem, sizeof stem, name)) return nullptr;
  registry& r = reg();
  critical_section_guard guard(&r.section);
  // The owner is compared by address, so meshes of the same name in two containers stay apart.
  for (rig_instance* record = r.pool.first(); record; record = r.pool.next(record))
    if (record->owner == owner && strcasecmp(record->name, stem) == 0) return record;
  return nullptr;
}

void rig_instances_rebuild() {
  registry& r = reg();
  critical_section_guard guard(&r.section);
  for (rig_instance* record = r.pool.first(); record; record = r.pool.next(record)) {
    if (record->has_map) anim_rig_instance_map_free(record->map_key);
    // The old rig pointer may be stale, so the rig is looked up by its stored name; a record added
    // without a rig has an empty name and stays without one.
    record->rig = record->rig_name[0] ? anim_rig_get(record->rig_name) : nullptr;
    make_map(record);
  }
}

int rig_instance_count() { return reg().pool.used_count(); }

void rig_instances_clear() {
  registry& r = reg();
  critical_section_guard guard(&r.section);
  for (rig_instance* record = r.pool.first(); record;) {
    if (record->has_map) anim_rig_instance_map_free(record->map_key);
    // The pool returns the next used record from the free call, which is why the loop has no step
    // of its own.
    record = r.pool.free(record);
  }
  r.next_key = 0;
}
