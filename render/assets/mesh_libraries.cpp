/*
 * Loads character, static and foliage mesh files along one common path, files them in three hash
 * tables and finds them again by name. load_mesh checks the header, block_read builds the mesh and
 * its materials, a function of the mesh's kind reads the remaining blocks, and file_entry files
 * the result; mesh_kind holds what differs. A mesh refused before filing goes to `release`, a
 * filed one to `unfile`, which for static meshes runs the collision hook first. Load, unload and
 * find must hash the full name, extension included, with the same function. The rim list borrows
 * pointers from the character table.
 */
#include "render/assets/mesh_libraries.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/stream2.h"
#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/hash_table.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/path.h"
#include "render/core/rl_shader_library.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"

namespace {

using character_table = uint64_data_hash_table<character_mesh*, CHARACTER_MESH_TABLE_SIZE>;
using static_table = hash_uint64_data_table<static_mesh*, STATIC_MESH_TABLE_SIZE>;
using foliage_table = hash_uint_data_table<foliage_mesh*, FOLIAGE_MESH_TABLE_SIZE>;

// Characters are keyed by name_crc and static meshes by stri_hash, both joined with the
// container's identity. Foliage is keyed by stri_hash alone.
character_table g_characters;
static_table g_statics;
foliage_table g_foliage;
// The first g_rim_count entries are valid. They are borrowed, so a character must leave the list
// before it is deleted.
character_mesh* g_rim_list[RIM_COLOR_LIST_SIZE];
int g_rim_count = 0;
const static_mesh_collision_hooks DEFAULT_HOOKS{static_mesh_no_collision, static_mesh_no_collision};
// Both members are called without a null test, which is why the defaults are functions that do
// nothing and the installer skips null members.
static_mesh_collision_hooks g_collision = DEFAULT_HOOKS;

// Has no range check of its own; callers rely on the header size check or on an asset_range call
// made before.
uint32_t word(const uint8_t* image, size_t at) { return load_le32(image + at); }

void block_release(mesh_block* b) {
  rl_mesh_release(b->mesh);
  b->mesh = nullptr;
  asset_material_set_release(&b->materials);
}

// The mesh record (split against the GPU image, or the single-block form when `gpu` is null),
// then the materials.
bool block_read(const uint8_t* cpu, uint32_t cpu_size, const uint8_t* gpu, uint32_t gpu_size, mesh_block* out) {
  size_t pos = word(cpu, 8);
  if (pos >= cpu_size) {
    msg_set("mesh record outside the image");
    return false;
  }
  rl_mesh_data* data = nullptr;
  // A null `gpu` selects the single-block form, which is how foliage gets here.
  if (gpu) {
    size_t gpu_pos = 0;
    data = rl_mesh_read_both(cpu, cpu_size, &pos, gpu, gpu_size, &gpu_pos);
  } else {
    data = rl_mesh_read_single(cpu, cpu_size, &pos);
  }
  if (!data) return false;
  out->mesh = rl_mesh_new();
  if (!out->mesh) {
    // Until the mesh object exists nothing else holds the data, so it is freed by hand. After
    // rl_mesh_create_buffers the failure path releases just the mesh.
    rl_mesh_data_free(data);
    return false;
  }
  rl_mesh_create_buffers(out->mesh, data);
  if (!asset_material_set_read(cpu, cpu_size, word(cpu, 12), word(cpu, 16), word(cpu, 20), word(cpu, 24),
                               &out->materials)) {
    // Leaves the block empty again, so the caller may simply delete the entry after any failure
    // here.
    block_release(out);
    return false;
  }
  return true;
}

// A user block: from its offset to the end of the image; false when the offset is past the end.
bool user_block_read(const uint8_t* image, uint32_t size, size_t at, asset_user_block* out) {
  uint32_t offset = word(image, at);
  if (offset == ASSET_OFFSET_NONE) return true;
  if (offset > size) return false;
  // The block is not copied: the pointer leads into the loaded image, which must therefore outlive
  // the mesh. An offset of 900 in a 1000-byte image gives 100 bytes, including whatever is stored
  // after the block. An offset equal to the size gives an empty block.
  out->data = image + offset;
  out->size = size - offset;
  return true;
}

// Copies `count` records and turns the floats at the given bytes from inches into metres.
bool records_read(const uint8_t* image, uint32_t size, uint32_t offset, int16_t count, size_t record_size,
                  std::initializer_list<size_t> lengths, std::vector<uint8_t>* out) {
  if (count < 0) return false;
  // Without records the offset is not looked at, so it may hold anything.
  if (count == 0) return true;
  if (offset == ASSET_OFFSET_NONE || !asset_range(size, offset, static_cast<uint64_t>(count), record_size))
    return false;
  out->assign(image + offset, image + offset + record_size * static_cast<size_t>(count));
  for (int16_t i = 0; i < count; ++i) {
    for (size_t at : lengths) {
      // For record 2 of the 24-byte kind with a length at byte 20, this is byte 2 * 24 + 20 = 68
      // of the copy.
      uint8_t* p = out->data() + record_size * static_cast<size_t>(i) + at;
      float f;
      // Goes through memcpy because the records are raw bytes, which may not be read as a float
      // through a cast pointer. The image keeps its inches.
      memcpy(&f, p, 4);
      f *= INCHES_TO_METRES;
      memcpy(p, &f, 4);
    }
  }
  return true;
}

bool character_blocks_read(const uint8_t* image, uint32_t size, character_mesh* m) {
  if (!user_block_read(image, size, 32, &m->user)) return false;
  uint32_t bones = word(image, 36), map = word(image, 40);
  if (map != ASSET_OFFSET_NONE) {
    // Checked before the resize, so a damaged count is refused instead of causing a huge
    // allocation. When the map is absent bone_map stays empty, whatever the bone count says.
    if (!asset_range(size, map, bones, 4)) return false;
    m->bone_map.resize(bones);
    for (uint32_t i = 0; i < bones; ++i) m->bone_map[i] = word(image, map + 4 * size_t{i});
  }
  // The counts are signed: a stored 0xFFFF becomes -1, which records_read refuses.
  m->record24_count = static_cast<int16_t>(load_le16(image + 44));
  m->record40_count = static_cast<int16_t>(load_le16(image + 46));
  return records_read(image, size, word(image, 48), m->record24_count, 24, {20}, &m->records24) &&
         records_read(image, size, word(image, 52), m->record40_count, 40, {32, 36}, &m->records40);
}

bool static_blocks_read(const uint8_t* image, uint32_t size, static_mesh* m) {
  if (!user_block_read(image, size, 32, &m->user)) return false;
  // The first word of the user block is also kept by value; a block shorter than four bytes leaves
  // user_word as it was.
  if (m->user.data && m->user.size >= 4) m->user_word = load_le32(m->user.data);
  uint32_t tags = word(image, 36);
  if (tags != ASSET_OFFSET_NONE) {
    uint32_t count = 0;
    // The count word was readable, so tags + 4 is at most the image size and cannot wrap.
    if (!asset_u32(image, size, tags, &count) || !asset_range(size, tags + 4, count, STATIC_MESH_TAG_SIZE))
      return false;
    byte_reader in(image + tags + 4, size_t{count} * STATIC_MESH_TAG_SIZE);
    m->tags.resize(count);
    // The fields are read in file order: checksum, right, up, forward, position. Reordering these
    // lines would mix up the axes.
    for (static_mesh_tag& t : m->tags) {
      t.name_crc = in.u32();
      t.transform.orientation.right = read_xyz<vector3>(in);
      t.transform.orientation.up = read_xyz<vector3>(in);
      t.transform.orientation.forward = read_xyz<vector3>(in);
      t.transform.position = read_xyz<vector3>(in);
    }
    // The list points into the vector's storage, so `tags` must not be resized after this.
    m->tag_list = {count, m->tags.data()};
  }
  // The collision block runs to the end of the image (its own header tells its size).
  const uint32_t collision = word(image, 44);
  // Stricter than user_block_read, which accepts an offset equal to the size: a collision block
  // that is present has at least one byte.
  if (collision != ASSET_OFFSET_NONE && collision >= size) return false;
  return user_block_read(image, size, 44, &m->collision_block);
}

void character_release(character_mesh* m) {
  for (int i = 0; i < g_rim_count; ++i) {
    if (g_rim_list[i] != m) continue;
    // Closes the gap and keeps the order: removing entry 1 of 5 moves three pointers down. The
    // search can stop there because character_mesh_set_rim_color lists a mesh once at most.
    memmove(&g_rim_list[i], &g_rim_list[i + 1], sizeof(g_rim_list[0]) * static_cast<size_t>(g_rim_count - i - 1));
    --g_rim_count;
    break;
  }
  block_release(&m->block);
  delete m;
}

// For a mesh that was not filed yet. The build hook runs after filing, so there is no collision to
// undo.
void static_release(static_mesh* m) {
  block_release(&m->block);
  delete m;
}

// A filed static mesh leaves: what the collision hooks built from it first.
void static_unfile(static_mesh* m) {
  g_collision.release(m);
  static_release(m);
}

void foliage_release(foliage_mesh* m) {
  block_release(&m->block);
  delete m;
}

template <typename M>
M* entry_new(const char* name) {
  // Null for a missing name, for one of 64 characters or more, and when memory runs out.
  if (!name || strlen(name) >= ASSET_NAME_SIZE) return nullptr;
  M* m = new (std::nothrow) M();
  if (m) snprintf(m->name, sizeof m->name, "%s", name);
  return m;
}

// Files the entry; a key already filed or a full table refuses it (the caller releases).
template <typename Table, typename Key, typename M>
bool file_entry(Table& table, Key key, M* m, int capacity, const char* kind) {
  // Looked up separately so that a duplicate and a full table give different messages. Both are
  // complete messages, so the caller does not pass them through asset_load_failed.
  if (table.contains(key)) {
    msg_set("Failed to load rl data for %s: the %s mesh is loaded already", m->name, kind);
    return false;
  }
  if (table.insert(key, m) == Table::NONE) {
    msg_set("Failed to load rl data for %s: the %s mesh table of %d is full", m->name, kind, capacity);
    return false;
  }
  return true;
}

}  // namespace

HOOK_TABLE_DEFINE(static_mesh_collision_hooks, g_collision, DEFAULT_HOOKS);

// Stands in for both hooks, so static meshes load and unload normally when no collision code is
// installed.
void static_mesh_no_collision(static_mesh*) {}

// Null restores the defaults. Otherwise a null member leaves the current hook in place: a table
// with just `build` set keeps the old `release`. Hooks installed while meshes are filed will be
// asked to release meshes that they did not build.
void static_mesh_collision_hooks_install(const static_mesh_collision_hooks* hooks) {
  if (!hooks) {
    g_collision = {static_mesh_no_collision, static_mesh_no_collision};
    return;
  }
  if (hooks->build) g_collision.build = hooks->build;
  if (hooks->release) g_collision.release = hooks->release;
}

bool mesh_stream_types_register() {
  // Registering starts from empty libraries, so meshes loaded earlier are released here.
  mesh_libraries_clear();
  const stream2_ext_pair character[] = {{".ccmesh_pc", ".gcmesh_pc"}};
  const stream2_ext_pair statics[] = {{".csmesh_pc", ".gsmesh_pc"}};
  const stream2_ext_pair foliage[] = {{".cfmesh_pc", nullptr}};
  // The chain stops at the first refusal, and the types registered before it stay registered.
  return stream_type_register(CHARACTER_MESH_STREAM_TYPE, "Character mesh", 16, 16, character_mesh_load,
                              character_mesh_unload, character, 1) &&
         stream_type_register(STATIC_MESH_STREAM_TYPE, "Static mesh", 16, 16, static_mesh_load, static_mesh_unload,
                              statics, 1) &&
         stream_type_register(FOLIAGE_MESH_STREAM_TYPE, "Foliage mesh", 16, 16, foliage_mesh_load, foliage_mesh_unload,
                              foliage, 1) &&
         material_stream_type_register();
}

namespace {

// What loading one kind of mesh file checks and reads beyond the mesh block.
template <typename M>
struct mesh_kind {
  const char* name;
  const char* file_kind;  // as a refusal names it
  // The smallest image accepted. It must cover the highest header word the kind reads, since those
  // reads are unchecked.
  size_t header_size;
  uint32_t magic;
  uint32_t version;
  bool split;  // the mesh record has a GPU half
  // Used for the text of the refusal; the limit itself comes from the table type.
  int capacity;
  // May fail with the mesh half filled; load_mesh then hands it to `release`.
  bool (*blocks)(const uint8_t* image, uint32_t size, M* mesh);
  void (*release)(M* mesh);
  void (*unfile)(M* mesh);  // releases a filed entry
};

bool foliage_blocks_read(const uint8_t* image, uint32_t size, foliage_mesh* m) {
  return user_block_read(image, size, 32, &m->user);
}

// The last header word read is at byte 52, hence 56 bytes.
const mesh_kind<character_mesh> CHARACTER_KIND = {"character",
                                                  "character mesh",
                                                  56,
                                                  CHARACTER_MESH_MAGIC,
                                                  CHARACTER_MESH_VERSION,
                                                  true,
                                                  CHARACTER_MESH_TABLE_SIZE,
                                                  character_blocks_read,
                                                  character_release,
                                                  character_release};
// The last header word read is at byte 44, hence 48 bytes. This is the one kind whose `unfile`
// differs from its `release`.
const mesh_kind<static_mesh> STATIC_KIND = {"static",
                                            "static mesh",
                                            48,
                                            STATIC_MESH_MAGIC,
                                            STATIC_MESH_VERSION,
                                            true,
                                            STATIC_MESH_TABLE_SIZE,
                                            static_blocks_read,
                                            static_release,
                                            static_unfile};
// The last header word read is at byte 32, hence 36 bytes. The kind is not split, so its mesh
// record is read from the single image.
const mesh_kind<foliage_mesh> FOLIAGE_KIND = {"foliage",
                                              "foliage mesh",
                                              36,
                                              FOLIAGE_MESH_MAGIC,
                                              FOLIAGE_MESH_VERSION,
                                              false,
                                              FOLIAGE_MESH_TABLE_SIZE,
                                              foliage_blocks_read,
                                              foliage_release,
                                              foliage_release};

template <typename M, typename Table, typename Key>
bool load_mesh(const mesh_kind<M>& kind, Table& table, Key key, const char* name, void* cpu, uint32_t cpu_size,
               void* gpu, uint32_t gpu_size) {
  const uint8_t* image = static_cast<const uint8_t*>(cpu);
  // Clears older text, which asset_load_failed would otherwise report as the reason for this
  // failure.
  msg_clear();
  if (!asset_header_check(image, cpu_size, kind.header_size, kind.magic, kind.version, kind.file_kind))
    return asset_load_failed(name, "");
  if (kind.split && !gpu) return asset_load_failed(name, "its GPU half is missing");
  M* m = entry_new<M>(name);
  if (!m) return asset_load_failed(name, "out of memory");
  const uint8_t* gpu_image = kind.split ? static_cast<const uint8_t*>(gpu) : nullptr;
  // A failed block_read has already released what it made, so a plain delete follows. From the
  // next step on the entry owns a mesh and materials and must go through `release`.
  if (!block_read(image, cpu_size, gpu_image, kind.split ? gpu_size : 0, &m->block)) {
    delete m;
    return asset_load_failed(name, "damaged mesh or material records");
  }
  m->key = key;
  if (!kind.blocks(image, cpu_size, m)) {
    kind.release(m);
    return asset_load_failed(name, "damaged records after the mesh");
  }
  if (!file_entry(table, key, m, kind.capacity, kind.name)) {
    kind.release(m);
    return false;
  }
  return true;
}

template <typename M, typename Table, typename Key>
void unload_mesh(const mesh_kind<M>& kind, Table& table, Key key) {
  M** found = table.find(key);
  if (!found) return;
  // Copied before the erase, because `found` points into the table.
  M* m = *found;
  table.erase(key);
  kind.unfile(m);
}

}  // namespace

bool character_mesh_load(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size, void* gpu,
                         uint32_t gpu_size) {
  // The key 0 for a null name is a placeholder that is not filed: entry_new refuses a null name
  // first.
  const asset_key key = asset_key_make(name ? name_crc(name) : 0, container);
  return load_mesh(CHARACTER_KIND, g_characters, key, name, cpu, cpu_size, gpu, gpu_size);
}

void character_mesh_unload(const char* name, stream2_container* container) {
  if (name) unload_mesh(CHARACTER_KIND, g_characters, asset_key_make(name_crc(name), container));
}

bool static_mesh_load(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size, void* gpu,
                      uint32_t gpu_size) {
  const asset_key key = asset_key_make(name ? stri_hash(name) : 0, container);
  // Success means the mesh is filed under this key, so the look-up below can be dereferenced
  // without a test. The build hook has no way to make the load fail.
  if (!load_mesh(STATIC_KIND, g_statics, key, name, cpu, cpu_size, gpu, gpu_size)) return false;
  // The filed record's collision block becomes shapes in a step of its own.
  g_collision.build(*g_statics.find(key));
  return true;
}

void static_mesh_unload(const char* name, stream2_container* container) {
  if (name) unload_mesh(STATIC_KIND, g_statics, asset_key_make(stri_hash(name), container));
}

// The container plays no part in the key, so a foliage file of the same name is refused while the
// first is loaded, whichever container brings it.
bool foliage_mesh_load(const char* name, stream2_container*, void* cpu, uint32_t cpu_size, void* gpu,
                       uint32_t gpu_size) {
  return load_mesh(FOLIAGE_KIND, g_foliage, name ? stri_hash(name) : 0, name, cpu, cpu_size, gpu, gpu_size);
}

void foliage_mesh_unload(const char* name, stream2_container*) {
  if (name) unload_mesh(FOLIAGE_KIND, g_foliage, stri_hash(name));
}

character_mesh* character_mesh_lookup(const char* prim_name, const stream2_container* container) {
  // A container is required here, even where the key would not depend on it.
  if (!prim_name || !container) return nullptr;
  character_mesh** found = g_characters.find(asset_key_make(name_crc(prim_name), container));
  return found ? *found : nullptr;
}

character_mesh* character_mesh_find(const char* base, const stream2_container* container) {
  char name[ASSET_NAME_SIZE];
  if (!base || !path_set_extension(name, sizeof name, base, ".ccmesh_pc", false)) return nullptr;
  return character_mesh_lookup(name, container);
}

static_mesh* static_mesh_find(const char* base, const stream2_container* container) {
  char name[ASSET_NAME_SIZE];
  if (!base || !path_set_extension(name, sizeof name, base, ".csmesh_pc", false)) return nullptr;
  // Unlike the character look-up this accepts a null container, which gives the key of a shared
  // category.
  static_mesh** found = g_statics.find(asset_key_make(stri_hash(name), container));
  return found ? *found : nullptr;
}

foliage_mesh* foliage_mesh_find(const char* base) {
  char name[ASSET_NAME_SIZE];
  if (!base || !path_set_extension(name, sizeof name, base, ".cfmesh_pc", false)) return nullptr;
  return foliage_mesh_find_by_checksum(stri_hash(name));
}

// The checksum is the stri_hash of the name with its ".cfmesh_pc" extension, not of the bare name.
foliage_mesh* foliage_mesh_find_by_checksum(uint32_t checksum) {
  foliage_mesh** found = g_foliage.find(checksum);
  return found ? *found : nullptr;
}

// Gives the mesh's materials that have the rim parameter this colour and registers them again.
// False means a null argument or a full list. True does not prove a change: a mesh without such a
// material also returns true and is not listed.
bool character_mesh_set_rim_color(character_mesh* mesh, const float colour[4]) {
  if (!mesh || !colour) return false;
  for (int i = 0; i < g_rim_count; ++i)
    if (g_rim_list[i] == mesh) return true;
  // Tested before any material is touched, so a refused mesh is left unchanged and the append at
  // the end has room.
  if (g_rim_count >= RIM_COLOR_LIST_SIZE) return false;
  static const uint32_t rim = name_crc("MP_rim_color");
  asset_material_set& set = mesh->block.materials;
  bool changed = false;
  for (uint32_t i = 0; i < set.count; ++i) {
    rl_material* m = set.materials[i];
    if (!m) continue;
    int32_t param = m->params ? rl_shader_find_param(m->params->shader, rim) : -1;
    // Materials whose shader lacks the parameter are skipped. Those without a parameter block are
    // not coloured but are still registered again.
    if (m->params && param < 0) continue;
    // The order matters: the material leaves the library, gets its colour, loses its registered
    // flag and is added again.
    rl_material_library_remove(m);
    if (m->params) rl_material_set_vector(m, param & 0xff, colour);
    m->flags &= static_cast<uint8_t>(~RL_MATERIAL_REGISTERED);
    int32_t handle = rl_material_library_add(m);
    // Registering again may give another handle, so it is written into the array that the material
    // map reads. If the library refuses, the entry gets the same mark as an absent material, while
    // the set still owns the object.
    set.handles[i] = handle < 0 ? ASSET_OFFSET_NONE : static_cast<uint32_t>(handle);
    changed = true;
  }
  if (changed) g_rim_list[g_rim_count++] = mesh;
  return true;
}

int rim_color_mesh_count() { return g_rim_count; }
const character_mesh* rim_color_mesh(int index) {
  return index >= 0 && index < g_rim_count ? g_rim_list[index] : nullptr;
}

int static_mesh_tag_find(const char* name, const static_mesh_tag_list* list) {
  return static_mesh_tag_find_nth(name, list, 1);
}

// Counts matches from 1. With checksums A, B, A and n = 2, index 0 lowers n to 1, index 1 leaves
// it alone, and index 2 lowers it to 0 and is returned.
int static_mesh_tag_find_nth(const char* name, const static_mesh_tag_list* list, int n) {
  if (!name || !list || n < 1) return -1;
  const uint32_t crc = name_crc(name);
  for (uint32_t i = 0; i < list->count; ++i) {
    // n is lowered just on a match, because && skips the decrement otherwise.
    if (list->tags[i].name_crc == crc && --n == 0) return static_cast<int>(i);
  }
  return -1;
}

matrix43 static_mesh_tag_transform(int index, const static_mesh_tag_list* list) {
  // The negative test comes before the cast, which would turn -1 into a huge index. A bad index
  // gives a default matrix43, so the -1 of a failed search may be passed straight in.
  if (!list || index < 0 || static_cast<uint32_t>(index) >= list->count) return matrix43{};
  return list->tags[index].transform;
}

matrix43 static_mesh_tag_world_transform(int index, const static_mesh_tag_list* list, const matrix43& parent) {
  matrix43 out;
  // The tag's own transform goes first and the parent second; swapping them would give a different
  // result.
  transform_concat(out, static_mesh_tag_transform(index, list), parent);
  return out;
}

int character_mesh_count() { return static_cast<int>(g_characters.count()); }
int static_mesh_count() { return static_cast<int>(g_statics.count()); }
int foliage_mesh_count() { return static_cast<int>(g_foliage.count()); }

// Entries are released during the walk and the tables emptied afterwards. Meanwhile earlier slots
// still hold deleted pointers, so a collision release hook must not look up other meshes from
// here.
void mesh_libraries_clear() {
  for (uint32_t s = g_characters.first(); s != character_table::NONE; s = g_characters.next(s))
    character_release(g_characters.value(s));
  for (uint32_t s = g_statics.first(); s != static_table::NONE; s = g_statics.next(s))
    static_unfile(g_statics.value(s));
  for (uint32_t s = g_foliage.first(); s != foliage_table::NONE; s = g_foliage.next(s))
    foliage_release(g_foliage.value(s));
  g_characters.clear();
  g_statics.clear();
  g_foliage.clear();
  g_rim_count = 0;
}
