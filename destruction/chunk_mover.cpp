/*
 * Loads a chunk by file name and turns its first object instance into a world object. The name is
 * cut to its stem, which finds a chunk that is already loaded; otherwise the container is
 * requested, waited for and looked up again. The mover is then created from a property block that
 * carries the transform, the chunk's name and the instance's key.
 */
#include "destruction/chunk_mover.h"

#include <cstdio>
#include <cstring>

#include "app/stream2.h"
#include "base/message.h"
#include "destruction/chunk_registry.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

// The name without folders' extension ("edfbarricade_vehicle_a.zvkchunkx" gives
// "edfbarricade_vehicle_a"); false when it does not fit.
bool chunk_stem(const char* file_name, char* out, size_t size) {
  if (!file_name || !*file_name) return false;
  const char* dot = strrchr(file_name, '.');
  // The last dot ends the stem, and a name without one is used whole. A stem must leave room for
  // its terminator, so one of exactly `size` characters is refused.
  const size_t length = dot ? static_cast<size_t>(dot - file_name) : strlen(file_name);
  if (length == 0 || length >= size) return false;
  memcpy(out, file_name, length);
  out[length] = '\0';
  return true;
}

}  // namespace

chunk_record* chunk_load_by_file_name(const char* chunk_file_name) {
  char stem[CHUNK_LOOKUP_NAME_SIZE];
  if (!chunk_stem(chunk_file_name, stem, sizeof stem)) {
    msg_set("chunk file name \"%s\" is not usable", chunk_file_name ? chunk_file_name : "");
    return nullptr;
  }
  if (chunk_record* loaded = chunk_find_by_name(stem)) return loaded;
  char file[CHUNK_LOOKUP_NAME_SIZE + 16], container[CHUNK_LOOKUP_NAME_SIZE + 16];
  snprintf(file, sizeof file, "%s.cchk_pc", stem);
  // Must be the name that chunk_container_load gives its container for a ".cchk_pc" file, or the
  // search below would not find it.
  snprintf(container, sizeof container, "%s.zvkchunkx", stem);
  // Kept once loaded: requested as a resident chunk and held by its reference.
  if (!chunk_container_load(file, 0, true, nullptr)) return nullptr;
  stream2_container* c = stream2_container_find(container);
  // The request only queues the load, so the registry knows the chunk only after this wait.
  if (!c || !stream2_container_wait(c)) {
    msg_set("chunk \"%s\" did not load", stem);
    return nullptr;
  }
  // Looked up again because the record comes from the load callback, not from the container.
  chunk_record* loaded = chunk_find_by_name(stem);
  if (!loaded) msg_set("chunk \"%s\" did not load", stem);
  return loaded;
}

object_handle mover_create_from_chunk(const char* chunk_file_name, const vector3& position, const matrix33& orientation,
                                      object_handle parent) {
  chunk_record* chunk = chunk_load_by_file_name(chunk_file_name);
  if (!chunk) return OBJECT_HANDLE_NONE;
  if (chunk->instance_count == 0 || !chunk->instances) {
    msg_set("chunk \"%s\" defines no object to make a mover of", chunk->name);
    return OBJECT_HANDLE_NONE;
  }
  const chunk_object_instance& first = chunk->instances[0];
  const char* class_name = first.destroyable ? "zvk_mover" : "general_mover";
  const int32_t key = static_cast<int32_t>(first.key);
  world& w = world_main();
  prop_block block;
  object* made = nullptr;
  // The first step that fails skips the rest and leaves `made` null; the block is freed either
  // way.
  if (prop_block_make_transform(position, &block, orientation, nullptr) &&
      prop_block_add_string(chunk->name, &block, pk_chunk_name) &&
      prop_block_set_value(&block, pk_uid.hash, &key, sizeof key))
    made = object_create(&w, object_type_id(class_name), &block, zone_from_handle(parent, &w), parent);
  prop_block_free(&block);
  return made ? made->handle : OBJECT_HANDLE_NONE;
}
