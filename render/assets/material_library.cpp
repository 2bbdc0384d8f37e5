/*
 * Checks asset headers, turns stored material records into registered materials and files the
 * result under an asset key. material_library_load runs the header check, then
 * asset_material_set_read, then the insert into g_table; look-up and unload rebuild the same key
 * from the name and the container. The set builders fill an empty set record by record and release
 * it whole at the first failure, so a caller gets a complete set or an empty one. Reasons for a
 * failure travel in the message buffer, so the loader clears it before it starts. g_table holds
 * plain pointers, so whoever erases an entry must also release the file.
 */
#include "render/assets/material_library.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/stream2.h"
#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/hash_table.h"
#include "base/message.h"
#include "base/path.h"
#include "base/text.h"
#include "render/resources/material.h"

// With checksum 0x12345678, a per-instance container whose address ends in 0xABCD0010 gives
// 0x12345678ABCD0010. A shared category, or a null container, gives 0x1234567800000000.
asset_key asset_key_make(uint32_t name_checksum, const stream2_container* container) {
  uint32_t low = 0;
  if (container && container->category && container->category->kind == STREAM2_CATEGORY_PER_INSTANCE)
    low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(container));
  return uint64_t{name_checksum} << 32 | low;
}

bool asset_u32(const uint8_t* image, size_t size, size_t at, uint32_t* out) {
  // Testing `at` against the size first keeps the subtraction from wrapping. In a 24-byte image 20
  // is the last offset that passes. On failure `*out` keeps its old value.
  if (!image || at > size || size - at < 4) return false;
  *out = load_le32(image + at);
  return true;
}

bool asset_load_failed(const char* name, const char* fallback) {
  char reason[THREAD_MESSAGE_SIZE];
  // The reason is copied out first because msg_set writes its result to the message buffer that
  // the reason is read from.
  str_ncopy(reason, *thread_scratch_text() ? thread_scratch_text() : fallback, sizeof reason);
  msg_set("Failed to load rl data for %s: %s", name ? name : "", reason);
  return false;
}

bool asset_header_check(const uint8_t* image, uint32_t size, size_t header_size, uint32_t magic, uint32_t version,
                        const char* kind) {
  uint32_t found = 0;
  if (!asset_u32(image, size, 0, &found) || found != magic) return msg_set("not a %s file", kind), false;
  // An image of 4 to 7 bytes has a magic but no readable version; it passes here and is refused by
  // the size test below, so the message names its length.
  if (asset_u32(image, size, 4, &found) && found != version)
    return msg_set("version %u, this game reads version %u", found, version), false;
  if (size < header_size) return msg_set("%u bytes, shorter than its %zu-byte header", size, header_size), false;
  return true;
}

bool asset_range(size_t size, uint32_t offset, uint64_t count, uint64_t record_size) {
  // The offset test comes first so that the subtraction cannot wrap. The product is taken in 64
  // bits, so a 32-bit count from a file cannot overflow it with these small record sizes. Zero
  // records fit even at the very end of the image.
  return offset <= size && count * record_size <= size - offset;
}

void asset_material_set_release(asset_material_set* set) {
  if (!set) return;
  rl_material_map_release(set->map);
  // The count is set before the arrays are allocated, so after a failed allocation it can be
  // non-zero while `materials` is null.
  for (uint32_t i = 0; set->materials && i < set->count; ++i) rl_material_release(set->materials[i]);
  delete[] set->materials;
  delete[] set->handles;
  *set = asset_material_set{};
}

namespace {

// Makes room for `count` materials in an empty set; false with a reason.
bool set_allocate(uint32_t count, asset_material_set* out) {
  out->count = count;
  // One element is allocated for a count of zero, and both arrays start zeroed, so a partly filled
  // set can be released at any point.
  out->handles = new (std::nothrow) uint32_t[count ? count : 1]();
  out->materials = new (std::nothrow) rl_material*[count ? count : 1]();
  if (out->handles && out->materials) return true;
  asset_material_set_release(out);
  msg_set("out of memory for %u materials", count);
  return false;
}

// Makes material `i` of the set from its read block (null: the read failed, its reason kept) and
// registers it; on failure releases the whole set.
bool set_add(asset_material_set* out, uint32_t i, rl_material_params* params) {
  rl_material* m = params ? rl_material_new() : nullptr;
  if (!m) {
    rl_material_params_free(params);
    asset_material_set_release(out);
    return false;
  }
  m->params = params;
  // The material is stored before it is registered, so the release on a full library covers it
  // too.
  out->materials[i] = m;
  const int32_t handle = rl_material_library_add(m);
  if (handle < 0) {
    asset_material_set_release(out);
    // Set after the release, so that nothing the release reports can replace it.
    msg_set("the material library is full");
    return false;
  }
  out->handles[i] = static_cast<uint32_t>(handle);
  return true;
}

bool set_finish(asset_material_set* out) {
  // The map works over the set's own handle array, so that array must stay in place as long as the
  // map does.
  out->map = rl_material_map_new(out->handles, out->count);
  if (out->map) return true;
  asset_material_set_release(out);
  return false;
}

}  // namespace

bool asset_material_set_read(const uint8_t* image, size_t size, uint32_t key_block, uint32_t offsets, uint32_t count,
                             uint32_t shared, asset_material_set* out) {
  *out = asset_material_set{};
  uint32_t stored_count = 0;
  // The second word of the key block must repeat the header's count. The block is two words plus
  // one per material, so three materials need 20 bytes; its stored handles are not read.
  if (key_block == ASSET_OFFSET_NONE || !asset_u32(image, size, key_block + size_t{4}, &stored_count) ||
      stored_count != count || !asset_range(size, key_block, 2 + uint64_t{count}, 4)) {
    msg_set("material key block missing, outside the image or not of %u materials", count);
    return false;
  }
  // A set without materials may leave the offsets out.
  if (count > 0 && (offsets == ASSET_OFFSET_NONE || !asset_range(size, offsets, count, 4))) {
    msg_set("material offsets outside the image");
    return false;
  }
  const uint8_t* shared_data = nullptr;
  size_t shared_size = 0;
  if (shared != ASSET_OFFSET_NONE) {
    if (shared > size) {
      msg_set("material parameter data outside the image");
      return false;
    }
    shared_data = image + shared;
    shared_size = size - shared;
  }
  if (!set_allocate(count, out)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = load_le32(image + offsets + 4 * size_t{i});
    // A record marked absent keeps this handle and a null material, so material numbers do not
    // shift; users of the set must expect null entries.
    out->handles[i] = ASSET_OFFSET_NONE;
    if (at == ASSET_OFFSET_NONE) continue;
    size_t pos = at;
    rl_material_params* params = at < size ? rl_material_read(image, size, &pos, shared_data, shared_size) : nullptr;
    if (at >= size) msg_set("material record %u starts past the image", i);
    if (!set_add(out, i, params)) return false;
  }
  return set_finish(out);
}

bool asset_material_set_read_run(const uint8_t* image, size_t size, size_t* pos, uint32_t count, const uint8_t* shared,
                                 size_t shared_size, asset_material_set* out) {
  *out = asset_material_set{};
  if (!set_allocate(count, out)) return false;
  // The position is rounded up as an offset into the image, not as an address: 37 becomes (37 +
  // 15) & ~15 = 48, and 48 stays 48.
  for (uint32_t i = 0; i < count; ++i) {
    *pos = (*pos + 15) & ~size_t{15};
    rl_material_params* params = *pos < size ? rl_material_read(image, size, pos, shared, shared_size) : nullptr;
    if (!params && *pos >= size) msg_set("material record %u starts past its data", i);
    if (!set_add(out, i, params)) return false;
  }
  return set_finish(out);
}

// ---- material files ----

namespace {

using material_table = uint64_data_hash_table<material_file*, MATERIAL_TABLE_SIZE>;
// Owns its files; erasing or clearing frees just the slots, so file_release has to be called as
// well.
material_table g_table;

void file_release(material_file* f) {
  asset_material_set_release(&f->set);
  delete f;
}

}  // namespace

bool material_stream_type_register() {
  const stream2_ext_pair pairs[] = {{".mat_pc", nullptr}};
  return stream_type_register(MATERIAL_STREAM_TYPE, "Material", 16, 16, material_library_load, material_library_unload,
                              pairs, 1);
}

bool material_library_load(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size, void*,
                           uint32_t) {
  const uint8_t* image = static_cast<const uint8_t*>(cpu);
  msg_clear();
  // The longest name is 63 characters, which leaves room for the terminator in `name`.
  if (!name || strlen(name) >= ASSET_NAME_SIZE) return asset_load_failed(name, "the name is too long");
  uint32_t key_block = 0, offsets = 0, count = 0, shared = 0;
  if (!asset_header_check(image, cpu_size, MATERIAL_FILE_HEADER_SIZE, MATERIAL_FILE_MAGIC, MATERIAL_FILE_VERSION,
                          "material"))
    return asset_load_failed(name, "");
  // These four results need no test: the header check has proved that all 24 bytes are there.
  asset_u32(image, cpu_size, 8, &key_block);
  asset_u32(image, cpu_size, 12, &offsets);
  asset_u32(image, cpu_size, 16, &count);
  asset_u32(image, cpu_size, 20, &shared);
  const asset_key key = asset_key_make(name_crc(name), container);
  if (g_table.contains(key)) {
    msg_set("Material file %s is loaded already", name);
    return false;
  }
  material_file* f = new (std::nothrow) material_file();
  if (!f) return asset_load_failed(name, "out of memory");
  snprintf(f->name, sizeof f->name, "%s", name);
  f->key = key;
  // A failed read leaves the set empty, so deleting the file is enough here. After a refused
  // insert the set is full and needs file_release.
  if (!asset_material_set_read(image, cpu_size, key_block, offsets, count, shared, &f->set)) {
    delete f;
    return asset_load_failed(name, "damaged material records");
  }
  if (g_table.insert(key, f) == material_table::NONE) {
    file_release(f);
    msg_set("Failed to load rl data for %s: the material table of %d files is full", name, MATERIAL_TABLE_SIZE);
    return false;
  }
  return true;
}

void material_library_unload(const char* name, stream2_container* container) {
  if (!name) return;
  const asset_key key = asset_key_make(name_crc(name), container);
  material_file** found = g_table.find(key);
  if (!found) return;
  // The pointer is copied out before the erase because `found` points into the table's storage.
  material_file* f = *found;
  g_table.erase(key);
  file_release(f);
}

const material_file* material_library_lookup(const char* prim_name, const stream2_container* container) {
  // A container is required even for shared categories, although their key does not depend on
  // which one is passed.
  if (!prim_name || !container) return nullptr;
  material_file** found = g_table.find(asset_key_make(name_crc(prim_name), container));
  return found ? *found : nullptr;
}

const material_file* material_library_find(const char* base, const stream2_container* container) {
  char name[ASSET_NAME_SIZE];
  if (!base || !path_set_extension(name, sizeof name, base, "mat_pc", false)) return nullptr;
  return material_library_lookup(name, container);
}

int material_library_count() { return static_cast<int>(g_table.count()); }

// Files are released while the table is still intact, since the walk needs its slots; they are
// emptied together afterwards.
void material_library_clear() {
  for (uint32_t slot = g_table.first(); slot != material_table::NONE; slot = g_table.next(slot))
    file_release(g_table.value(slot));
  g_table.clear();
}
