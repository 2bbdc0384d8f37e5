/*
 * Turns the CPU and GPU images of a terrain or a subzone into a filled record by reading them
 * front to back. A walker carries the CPU reader and the GPU position through the section readers,
 * so their order is the file layout: one that consumes too little or too much makes the next read
 * the wrong bytes. Counts found early are kept until the arrays they describe turn up. Materials,
 * meshes and collision shapes are created on the way, and a failed walk leaves in the record what
 * was stored so far. The header reader needs only the CPU image.
 */
#include "world/level/terrain_walk.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/stream2_file.h"
#include "base/byte_stream.h"
#include "base/message.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "world/level/level_physics_hooks.h"
#include "world/level/terrain.h"
#include "world/materials.h"
#include "world/nav_hooks.h"

namespace {

// A block claiming more shapes than this is stepped over without being loaded, which also bounds
// the index array allocated for it.
constexpr uint32_t MAX_COLLISION_SHAPES = 0x7ffe;
// Limit for one mesh record, tested before its instance array is allocated from the file's count.
constexpr uint32_t MAX_MESH_INSTANCES = 1024;

// The reading position in both images. The CPU side moves through `in`, whose `ok` flag lets a run
// of reads be checked once at its end. The GPU side has no offsets to seek by here: each mesh
// starts where the one before it stopped, so meshes have to be read in file order.
struct walker {
  const char* file;
  byte_reader in;
  const uint8_t* gpu;
  size_t gpu_size;
  size_t gpu_pos = 0;
  bool gpu_short = false;  // the GPU file ends early; its reason is left already
};

// Returns false in both cases, so a reader can report and fail in one statement. With `gpu_short`
// set the message is left alone, because the one about the GPU file is more exact than "damaged
// mesh".
bool damaged(const walker& w, const char* what) {
  if (w.gpu_short) return false;
  msg_set("terrain file '%s': damaged %s", w.file, what);
  return false;
}

// `count` records of `size` bytes fit in what is left.
bool fits(const walker& w, uint64_t count, uint64_t size) { return w.in.ok && count * size <= w.in.left(); }

// `count` zero-terminated names filling a block of `size` bytes (trailing zero padding allowed).
bool read_names(walker& w, uint32_t count, uint32_t size, std::vector<std::string>* out) {
  // The whole block is consumed first, so the reader ends up behind it however much of it the
  // names use.
  const uint8_t* block = w.in.span(size);
  if (!block) return false;
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The search stays inside the block. With count 2 and the bytes "ab", 0, "c", 0, 0 the names
    // start at 0 and 3 and the last zero is padding; with count 3 that zero would be read as an
    // empty third name.
    const void* end = at < size ? memchr(block + at, 0, size - at) : nullptr;
    if (!end) return false;
    const size_t length = static_cast<const uint8_t*>(end) - (block + at);
    out->emplace_back(reinterpret_cast<const char*>(block + at), length);
    at += length + 1;
  }
  return true;
}

// A view into the CPU image, not a copy, so it is valid only while that image is.
struct string_block {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

bool read_string_block(walker& w, string_block* out) {
  w.in.align(4);
  out->size = w.in.u32();
  out->data = w.in.span(out->size);
  return w.in.ok;
}

// A material record at the next 16-byte boundary; null (position unchanged) when it does not read.
rl_material* read_material(walker& w, const string_block& strings) {
  if (!w.in.align(16)) return nullptr;
  // The record is read through a copy of the position, and the reader is moved only after success.
  // On failure it stays at the aligned start of the record.
  size_t pos = w.in.pos;
  rl_material_params* params = rl_material_read(w.in.data, w.in.size, &pos, strings.data, strings.size);
  if (!params) return nullptr;
  rl_material* m = rl_material_new();
  if (!m) {
    rl_material_params_free(params);
    return nullptr;
  }
  // From here the params belong to the material; the failure path above has to free them itself.
  m->params = params;
  w.in.seek(pos);
  return m;
}

// Reads and registers a material into the set; false when it does not read or the library is full.
bool add_material(walker& w, const string_block& strings, terrain_material_set* set) {
  rl_material* m = read_material(w, strings);
  if (!m) return false;
  // Material and handle are both stored before the handle is tested. The two lists stay the same
  // length, and a material the library refused can still be reached through the set.
  set->materials.push_back(m);
  const int32_t handle = rl_material_library_add(m);
  set->handles.push_back(static_cast<uint32_t>(handle));
  return handle >= 0;
}

rl_mesh* read_mesh(walker& w) {
  size_t pos = w.in.pos;
  // The partner name is passed to the size check for its message; if none can be derived from the
  // file name, a general phrase stands in.
  char gpu_name[STREAM2_NAME_SIZE + 16];
  if (!stream2_gpu_partner_name(w.file, gpu_name, sizeof gpu_name))
    snprintf(gpu_name, sizeof gpu_name, "%s", "its GPU file");
  // Checked ahead of the load so that a truncated GPU file is told apart from a damaged mesh. The
  // flag set here keeps the caller's damaged() from replacing the message.
  if (!rl_mesh_gpu_part_fits(w.in.data, w.in.size, pos, w.gpu_size, w.gpu_pos, gpu_name)) {
    w.gpu_short = true;
    return nullptr;
  }
  // Moves the shared GPU position directly, but the CPU position only through the local copy,
  // which is committed by the seek below.
  rl_mesh_data* data = rl_mesh_load_pair(w.in.data, w.in.size, w.gpu, w.gpu_size, &pos, &w.gpu_pos);
  if (!data) return nullptr;
  rl_mesh* mesh = rl_mesh_new();
  if (!mesh) {
    rl_mesh_data_free(data);
    return nullptr;
  }
  rl_mesh_create_buffers(mesh, data);
  w.in.seek(pos);
  return mesh;
}

// A collision-model block at the position: its size read from its header (checked against the
// image), then loaded. The walk goes on past a block that does not load (`loaded` false).
bool read_packfile(walker& w, std::vector<int>* indices, bool* loaded) {
  *loaded = false;
  if (!w.in.can_read(LEVEL_COLLISION_BLOCK_HEADER_SIZE)) return false;
  // The header is peeked at without being consumed, because `total` counts from the start of the
  // block and the final skip uses it whole.
  const uint8_t* head = w.in.data + w.in.pos;
  const uint32_t total = load_le32(head + 8);
  const uint32_t count = load_le32(head + 12);
  if (total < LEVEL_COLLISION_BLOCK_HEADER_SIZE || !w.in.can_read(total)) return false;
  if (count <= MAX_COLLISION_SHAPES) {
    // Filled with -1, the value used here for no shape, then cut to the number the loader reports.
    // For a block that is not loaded `indices` is untouched, so callers passing an empty vector
    // see it still empty.
    std::vector<int> got(count, -1);
    uint32_t size = 0, read = 0;
    msg_clear();
    if (level_physics_hooks_get().collision_block_load(head, total, got.data(), static_cast<int>(count), &size,
                                                       &read)) {
      got.resize(read);
      *indices = std::move(got);
      *loaded = true;
    }
  }
  if (!*loaded) msg_set("terrain_load_terrain: Failed to load the collision models for %s!\n", w.file);
  // The result tells only whether the walk can go on. A block that was refused but has a valid
  // size still gives true, and the terrain is read without those shapes.
  return w.in.skip(total);
}

// Reads 12 bytes as three little-endian floats by their bit patterns. There is no bounds check, so
// the caller must already hold a span that covers them.
vector3 at_vector(const uint8_t* p) {
  return {std::bit_cast<float>(load_le32(p)), std::bit_cast<float>(load_le32(p + 4)),
          std::bit_cast<float>(load_le32(p + 8))};
}

// Reads 36 bytes: right at 0, up at 12, forward at 24.
matrix33 at_matrix(const uint8_t* p) {
  matrix33 m;
  m.right = at_vector(p);
  m.up = at_vector(p + 12);
  m.forward = at_vector(p + 24);
  return m;
}

// ---- terrain sections ----

struct terrain_header {
  uint32_t texture_count, texture_size, foliage_count, foliage_size, object_size, unused, stitch_count;
};

bool read_header_lists(walker& w, terrain_header* h, terrain_record* r) {
  byte_reader& in = w.in;
  // Steps over the magic and the version, which terrain_version_check() tests; they are not tested
  // again here.
  in.seek(8);
  h->texture_count = in.u32();
  h->texture_size = in.u32();
  h->foliage_count = in.u32();
  h->foliage_size = in.u32();
  h->object_size = in.u32();
  h->unused = in.u32();
  h->stitch_count = in.u32();
  if (!in.ok) return damaged(w, "header");
  if (!read_names(w, h->texture_count, h->texture_size, &r->texture_names)) return damaged(w, "texture names");
  in.align(4);
  const uint8_t* objects = in.span(h->object_size);
  // The block must end in a zero. That makes every index below its size the start of a terminated
  // string, so later name checks need to compare only the index.
  if (!in.ok || (h->object_size && objects[h->object_size - 1] != 0)) return damaged(w, "object name block");
  r->object_names.assign(objects, objects + h->object_size);
  if (!fits(w, h->stitch_count, TERRAIN_STITCH_RECORD_SIZE)) return damaged(w, "stitch records");
  r->stitches.resize(h->stitch_count);
  for (terrain_stitch_record& s : r->stitches) {
    for (uint32_t& v : s.values) v = in.u32();
    const uint32_t name = in.u32();
    if (name >= h->object_size) return damaged(w, "stitch record name");
    // Points into the record's own copy of the block. `object_names` must not be resized or
    // reassigned after this, or the stitch and static object names would dangle.
    s.name = &r->object_names[name];
  }
  in.align(4);
  if (!read_names(w, h->foliage_count, h->foliage_size, &r->foliage_mesh_names)) return damaged(w, "foliage names");
  return true;
}

// Values from the terrain record that later sections need, since their arrays lie far behind it.
// `patch_lists` is used only as zero or not zero, and a `ground` of -1 means that no ground
// collision block follows.
struct record_fields {
  uint32_t patch_lists;
  uint32_t occluder_count, subzone_slots, material_name_size, material_name_count, foliage_layers, foliage_patches,
      collision_entries, extra_materials, static_objects;
  int32_t ground;
};

bool read_record(walker& w, terrain_record* r, record_fields* f) {
  w.in.align(4);
  const uint8_t* p = w.in.span(TERRAIN_RECORD_SIZE);
  if (!p) return damaged(w, "terrain record");
  r->origin = at_vector(p + TERRAIN_REC_ORIGIN);
  // Infinity and NaN are refused on all three axes, but the range limit applies to x and z only:
  // 65536 passes and 65537 does not.
  if (!std::isfinite(r->origin.x) || !std::isfinite(r->origin.y) || !std::isfinite(r->origin.z) ||
      std::fabs(r->origin.x) > 65536.0f || std::fabs(r->origin.z) > 65536.0f)
    return damaged(w, "terrain origin");
  f->occluder_count = load_le32(p + TERRAIN_REC_OCCLUDER_COUNT);
  f->subzone_slots = load_le32(p + TERRAIN_REC_SUBZONE_SLOT_COUNT);
  f->material_name_size = load_le32(p + TERRAIN_REC_MATERIAL_NAME_SIZE);
  f->material_name_count = load_le32(p + TERRAIN_REC_MATERIAL_NAME_COUNT);
  f->foliage_layers = load_le32(p + TERRAIN_REC_FOLIAGE_LAYER_COUNT);
  f->foliage_patches = load_le32(p + TERRAIN_REC_FOLIAGE_PATCH_COUNT);
  f->patch_lists = load_le32(p + TERRAIN_REC_FOLIAGE_PATCH_LISTS);
  f->collision_entries = load_le32(p + TERRAIN_REC_COLLISION_ENTRY_COUNT);
  f->ground = static_cast<int32_t>(load_le32(p + TERRAIN_REC_GROUND_SHAPE));
  f->extra_materials = load_le32(p + TERRAIN_REC_EXTRA_MATERIAL_COUNT);
  f->static_objects = load_le32(p + TERRAIN_REC_STATIC_OBJECT_COUNT);
  if (f->subzone_slots > TERRAIN_PATCHES) return damaged(w, "subzone slot count");
  r->subzone_slot_count = f->subzone_slots;
  r->foliage_layer_count = f->foliage_layers;
  r->foliage_patch_count = f->foliage_patches;
  return true;
}

bool read_materials(walker& w, terrain_record* r) {
  byte_reader& in = w.in;
  string_block strings;
  if (!read_string_block(w, &strings)) return damaged(w, "material strings");
  in.align(4);
  // The handle list holds the appended handles as well as the file's own. With 2 appended and 3
  // own materials, 5 words are skipped, then 3 pointer words, and then 3 material records follow.
  // The stored words are not used, as the library gives out new handles.
  const uint32_t appended = in.u32();
  in.align(16);
  in.u32();
  const uint32_t count = in.u32();
  // Widened before adding, since the sum of two 32-bit counts could wrap and pass the check.
  if (!fits(w, uint64_t{appended} + count, 4)) return damaged(w, "material handle list");
  in.skip(4 * (uint64_t{appended} + count));
  in.align(16);
  if (!fits(w, count, 4)) return damaged(w, "material pointers");
  in.skip(4 * uint64_t{count});
  for (uint32_t i = 0; i < count; ++i) {
    if (!add_material(w, strings, &r->materials)) {
      msg_set("Failed to load all materials in %s ", w.file);
      return false;
    }
  }
  // Kept for terrain_walk(), which can add the handles only after the extra materials have been
  // read.
  r->appended_handles = appended;
  return true;
}

bool read_extra_materials(walker& w, terrain_record* r, uint32_t count) {
  if (count == 0) return true;
  // Skips 8 bytes plus 8 for each material, so 24 for two. Unlike the main list, where one string
  // block serves all materials, each extra material brings its own.
  if (!fits(w, count, 8) || !w.in.skip(8 + 8 * uint64_t{count})) return damaged(w, "extra material arrays");
  for (uint32_t i = 0; i < count; ++i) {
    string_block strings;
    if (!read_string_block(w, &strings)) return damaged(w, "extra material strings");
    if (!add_material(w, strings, &r->extra_materials)) {
      msg_set("Failed to load all materials in %s ", w.file);
      return false;
    }
  }
  return true;
}

bool read_navigation(walker& w, terrain_record* r) {
  byte_reader& in = w.in;
  in.align(4);
  if (!in.can_read(TERRAIN_NAV_BLOCK_MIN)) return damaged(w, "navigation block");
  // Header fields are read in place and the block is skipped as a whole at the end, so its inner
  // layout cannot shift the sections after it.
  const uint8_t* p = in.data + in.pos;
  r->nav.size = load_le32(p + 4);
  if (r->nav.size < TERRAIN_NAV_BLOCK_MIN || !in.can_read(r->nav.size)) return damaged(w, "navigation block size");
  // The offsets sit at 8, 16, 24 and 32, with the two prepare flags between them at 12 and 28.
  // Mesh 0 uses offsets 0 and 1, mesh 1 uses 2 and 3, and a zero flag leaves that mesh out.
  for (int i = 0; i < 4; ++i) r->nav.offsets[i] = load_le32(p + 8 + 8 * i);
  r->nav.prepare[0] = load_le32(p + 12);
  r->nav.prepare[1] = load_le32(p + 28);
  // A damaged mesh is refused by the navigation code (with a warning); the terrain loads without it.
  for (int i = 0; i < 2; ++i) {
    if (r->nav.prepare[i])
      r->nav_meshes[i].reset(
          nav_hooks_get().mesh_prepare(in.data, in.size, r->nav.offsets[2 * i], r->nav.offsets[2 * i + 1], i, w.file));
  }
  return in.skip(r->nav.size);
}

bool read_collision(walker& w, terrain_record* r, const record_fields& f) {
  byte_reader& in = w.in;
  in.align(4);
  in.u32();  // the model count the packfile repeats
  in.align(16);
  std::vector<int> models;
  bool loaded = false;
  if (!read_packfile(w, &models, &loaded)) return damaged(w, "collision models");
  // Stays -1 when the block held no shapes or was not loaded, which does not stop the walk.
  r->first_collision_model = models.empty() ? -1 : models[0];
  r->collision_models = models;
  in.align(4);
  if (!fits(w, f.collision_entries, 8)) return damaged(w, "collision entries");
  in.skip(8 * uint64_t{f.collision_entries});
  in.align(16);
  std::vector<int> entry_models;
  if (!read_packfile(w, &entry_models, &loaded)) return damaged(w, "collision entry models");
  r->collision_entries.resize(f.collision_entries);
  // Entries and models are matched by position. If 3 entries meet 2 loaded models, the third entry
  // gets -1.
  for (uint32_t i = 0; i < f.collision_entries; ++i)
    r->collision_entries[i].model = i < entry_models.size() ? entry_models[i] : -1;
  // The entry models join the first block's, so this one list names all shapes made here, even
  // those beyond the last entry.
  r->collision_models.insert(r->collision_models.end(), entry_models.begin(), entry_models.end());
  return true;
}

// The material name block: the name pointer words, the names, align 4, one index word per name.
bool read_material_names(walker& w, terrain_record* r, const record_fields& f) {
  byte_reader& in = w.in;
  in.align(4);
  // Compared as signed, so a size with the top bit set counts as no block, just like zero.
  if (static_cast<int32_t>(f.material_name_size) <= 0) return true;
  const uint8_t* block = in.span(f.material_name_size);
  if (!block) return damaged(w, "material name block");
  byte_reader b(block, f.material_name_size);
  // A second walker confined to the block keeps the names from running into the next section,
  // while the outer reader is already past it.
  walker inner{w.file, b, nullptr, 0};
  // Each name needs two words, its pointer and its index, hence 8 bytes. The pointers are skipped,
  // and the index words are left unread behind the names.
  if (!fits(inner, f.material_name_count, 8)) return damaged(w, "material name count");
  inner.in.skip(4 * uint64_t{f.material_name_count});
  if (!read_names(inner, f.material_name_count, static_cast<uint32_t>(inner.in.left()), &r->material_names))
    return damaged(w, "material names");
  // Filled in the same order as the names, so one index serves both lists.
  for (const std::string& name : r->material_names)
    r->destruction_materials.push_back(material_id_from_name(name.c_str()));
  return true;
}

bool read_foliage_layers(walker& w, terrain_foliage& fo, uint32_t count) {
  byte_reader& in = w.in;
  if (!fits(w, count, FOLIAGE_LAYER_SIZE)) return damaged(w, "foliage layers");
  fo.layers.resize(count);
  // The file stores all layer records, then all entries, then all entry names. The counts have to
  // be held until the second pass.
  std::vector<uint32_t> entry_counts;
  for (foliage_layer& l : fo.layers) {
    entry_counts.push_back(in.u32());
    in.u32();
    l.density = in.f32();
    l.radius = in.f32();
    in.u32();
    l.mode = in.u32();
    l.seed = in.u32();
    // Written as a negated range so that a NaN radius, for which both comparisons are false, is
    // refused too.
    if (!(l.radius >= 0.0f && l.radius <= FOLIAGE_CELLS * FOLIAGE_CELL_SIZE) || !std::isfinite(l.density))
      return damaged(w, "foliage layer radius or density");
  }
  for (size_t i = 0; i < count; ++i) {
    if (!fits(w, entry_counts[i], FOLIAGE_ENTRY_SIZE)) return damaged(w, "foliage entries");
    fo.layers[i].entries.resize(entry_counts[i]);
    for (foliage_entry& e : fo.layers[i].entries) {
      in.u32();
      e.weight = in.u16();
      e.flags = in.u8();
      e.scale_variation = in.u8();
      e.colour[0] = in.u32();
      e.colour[1] = in.u32();
    }
  }
  for (size_t i = 0; i < count; ++i) {
    std::vector<std::string> names;
    for (foliage_entry& e : fo.layers[i].entries) {
      const size_t left = in.left();
      const uint8_t* start = in.data + in.pos;
      const void* end = left ? memchr(start, 0, left) : nullptr;
      if (!end) return damaged(w, "foliage entry name");
      e.name.assign(reinterpret_cast<const char*>(start), static_cast<const uint8_t*>(end) - start);
      in.skip(e.name.size() + 1);
    }
    // Padding follows the names of a whole layer, not each name.
    in.align(4);
  }
  return in.ok;
}

// The cell map, the patches and their optional lists, every index checked.
bool read_foliage_patches(walker& w, terrain_foliage& fo, const record_fields& f) {
  byte_reader& in = w.in;
  if (!fits(w, 1, FOLIAGE_CELL_MAP_SIZE)) return damaged(w, "foliage cell map");
  fo.cell_first.resize(FOLIAGE_CELLS * FOLIAGE_CELLS);
  fo.cell_count.resize(FOLIAGE_CELLS * FOLIAGE_CELLS);
  for (size_t i = 0; i < fo.cell_first.size(); ++i) {
    fo.cell_first[i] = in.u16();
    fo.cell_count[i] = in.u16();
    // Added in 32 bits because two 16-bit values can exceed 65535. With 15 patches, first 10 and
    // count 5 pass, while first 11 and count 5 are refused.
    if (uint32_t{fo.cell_first[i]} + fo.cell_count[i] > f.foliage_patches) return damaged(w, "foliage cell map index");
  }
  if (!fits(w, f.foliage_patches, FOLIAGE_PATCH_SIZE)) return damaged(w, "foliage patches");
  fo.patches.resize(f.foliage_patches);
  for (foliage_patch& p : fo.patches) {
    p.layer = in.u8();
    p.density = in.u8();
    p.occupancy = in.u64();
    // The later passes index `layers` with this value without testing it again.
    if (p.layer >= fo.layers.size()) return damaged(w, "foliage patch layer");
  }
  in.align(4);
  if (!f.patch_lists) return in.ok;
  if (!fits(w, fo.patches.size(), FOLIAGE_PATCH_LIST_SIZE)) return damaged(w, "foliage patch lists");
  // Each list record is a count and 8 skipped bytes; the placements of all patches come after the
  // last record.
  std::vector<uint32_t> counts;
  for (size_t i = 0; i < fo.patches.size(); ++i) {
    counts.push_back(in.u32());
    in.skip(8);
  }
  for (size_t i = 0; i < fo.patches.size(); ++i) {
    foliage_patch& p = fo.patches[i];
    p.has_list = true;
    if (!fits(w, counts[i], FOLIAGE_PLACEMENT_SIZE)) return damaged(w, "foliage placements");
    p.placements.resize(counts[i]);
    for (foliage_placement& q : p.placements) {
      q.entry = in.u32();
      q.position = read_xyz<vector3>(in);
      q.scale = in.f32();
      q.blend = in.f32();
      // An entry index is relative to the layer of the patch, not to all entries of the terrain.
      if (q.entry >= fo.layers[p.layer].entries.size()) return damaged(w, "foliage placement entry");
    }
  }
  // A third pass: every patch has one 16-bit count for each entry of its layer, so a patch of a
  // 3-entry layer takes 6 bytes.
  for (foliage_patch& p : fo.patches) {
    const size_t n = fo.layers[p.layer].entries.size();
    if (!fits(w, n, 2)) return damaged(w, "foliage entry counts");
    for (size_t e = 0; e < n; ++e) p.entry_counts.push_back(in.u16());
  }
  in.align(4);
  return in.ok;
}

bool read_foliage(walker& w, terrain_record* r, const record_fields& f) {
  // Without layers nothing is consumed, not even the cell map.
  if (f.foliage_layers == 0) return true;
  w.in.align(4);
  return read_foliage_layers(w, r->foliage, f.foliage_layers) && read_foliage_patches(w, r->foliage, f);
}

bool read_patches(walker& w, terrain_record* r) {
  byte_reader& in = w.in;
  in.align(4);
  if (!fits(w, TERRAIN_PATCHES, TERRAIN_PATCH_RECORD_SIZE)) return damaged(w, "patch records");
  // All the records come before the first mesh, so boxes and positions are filled in one pass and
  // meshes in the next.
  for (terrain_patch& p : r->patches) {
    const uint8_t* q = in.span(TERRAIN_PATCH_RECORD_SIZE);
    p.box_min = at_vector(q + 12);
    p.box_max = at_vector(q + 24);
    p.position = at_vector(q + 36);
  }
  for (terrain_patch& p : r->patches) {
    p.mesh = read_mesh(w);
    if (!p.mesh) return damaged(w, "low-detail patch mesh");
  }
  // Set only when every patch has its mesh; an early return leaves it as it was.
  r->patches_loaded = true;
  return true;
}

bool read_terrain_materials(walker& w, terrain_record* r) {
  byte_reader& in = w.in;
  string_block strings;
  if (!read_string_block(w, &strings)) return damaged(w, "terrain material strings");
  r->terrain_material = read_material(w, strings);
  if (!r->terrain_material) return damaged(w, "terrain material");
  r->terrain_material_handle = rl_material_library_add(r->terrain_material);
  // The low-detail patches lie between the two terrain materials, so they have to be read here.
  // read_patches() has set its own message when it fails.
  if (!read_patches(w, r)) return false;
  if (!read_string_block(w, &strings)) return damaged(w, "second material strings");
  in.align(16);
  in.u32();
  const uint32_t k = in.u32();
  if (!fits(w, k, 4)) return damaged(w, "second material handle list");
  // Reading the first word also consumes it, so k - 1 words remain to skip: 8 bytes for a k of 3.
  // The value is replaced below by the handle from the library.
  r->second_handles[0] = k ? in.u32() : 0xffffffffu;
  in.skip(4 * uint64_t{k ? k - 1 : 0});
  r->second_material = read_material(w, strings);
  if (!r->second_material) return damaged(w, "second material");
  const int32_t handle = rl_material_library_add(r->second_material);
  r->second_handles[0] = static_cast<uint32_t>(handle);
  r->second_material_map = rl_material_map_new(r->second_handles, 1);
  return true;
}

bool read_objects(walker& w, terrain_record* r, const record_fields& f) {
  byte_reader& in = w.in;
  in.align(4);
  if (!fits(w, f.occluder_count, TERRAIN_OCCLUDER_SIZE)) return damaged(w, "occluders");
  // Six floats for each occluder, stored flat: occluder i starts at 6 * i.
  r->occluders.resize(6 * size_t{f.occluder_count});
  for (float& v : r->occluders) v = in.f32();
  in.align(4);
  if (!fits(w, f.static_objects, TERRAIN_STATIC_OBJECT_SIZE)) return damaged(w, "static objects");
  r->static_objects.resize(f.static_objects);
  for (terrain_static_object& s : r->static_objects) {
    const uint8_t* p = in.span(TERRAIN_STATIC_OBJECT_SIZE);
    s.position = at_vector(p);
    s.orientation = at_matrix(p + 12);
    s.body = BODY_NONE;
    const uint32_t name = load_le32(p + 52);
    // Static objects share the name block with the stitches, and its closing zero makes this test
    // enough.
    if (name >= r->object_names.size()) return damaged(w, "static object name");
    s.name = &r->object_names[name];
  }
  return in.ok;
}

}  // namespace

bool terrain_version_check(const char* name, const uint8_t* cpu, size_t cpu_size, uint32_t magic, const char* kind) {
  // A short file or another magic fails without a message, so the caller can word its own. Only
  // the exact version passes.
  if (cpu_size < 8 || load_le32(cpu) != magic) return false;
  const uint32_t version = load_le32(cpu + 4);
  if (version < TERRAIN_VERSION) {
    msg_set("%s '%s' is too old and needs to be re-saved", kind, name);
    return false;
  }
  if (version > TERRAIN_VERSION) {
    msg_set("%s '%s' is newer than the current version, which means you need to sync your code", kind, name);
    return false;
  }
  return true;
}

// Fills `r` from a complete terrain. The caller has to match magic and version beforehand and must
// expect a partly filled record when this returns false.
bool terrain_walk(const char* name, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size,
                  terrain_record* r) {
  walker w{name, byte_reader(cpu, cpu_size), gpu, gpu_size};
  terrain_header h;
  record_fields f;
  if (!read_header_lists(w, &h, r) || !read_record(w, r, &f) || !read_materials(w, r)) return false;
  if (f.ground != -1) {
    std::vector<int> ground;
    bool loaded = false;
    if (!read_packfile(w, &ground, &loaded)) return damaged(w, "ground collision");
    r->ground_shape = ground.empty() ? -1 : ground[0];
    // Only the first shape is kept as the ground, so the others are released here, where their
    // indices are last known.
    for (size_t i = 1; i < ground.size(); ++i) level_physics_hooks_get().shape_release(ground[i]);
  }
  w.in.align(4);
  if (!fits(w, f.subzone_slots, 4)) return damaged(w, "subzone slots");
  w.in.skip(4 * uint64_t{f.subzone_slots});
  if (!read_extra_materials(w, r, f.extra_materials) || !read_navigation(w, r) || !read_collision(w, r, f) ||
      !read_material_names(w, r, f))
    return false;
  if (!read_foliage(w, r, f) || !read_terrain_materials(w, r) || !read_objects(w, r, f)) return false;
  // The first A extra handles join the material handle list; the material map covers the list.
  for (uint32_t i = 0; i < r->appended_handles && i < r->extra_materials.handles.size(); ++i)
    r->materials.handles.push_back(r->extra_materials.handles[i]);
  r->material_map =
      rl_material_map_new(r->materials.handles.data(), static_cast<uint32_t>(r->materials.handles.size()));
  return true;
}

// ---- subzones ----

namespace {

bool read_subzone_record(walker& w, subzone_record* r, uint32_t* group_count) {
  byte_reader& in = w.in;
  in.seek(16);
  // The size word is read before the skip, so the skip counts from behind it: a value of 10 leads
  // from 20 to 30, and the alignment then to 32.
  in.skip(in.u32());
  in.align(4);
  const uint8_t* p = in.span(SUBZONE_RECORD_SIZE);
  if (!p) return damaged(w, "subzone record");
  r->number = load_le32(p);
  if (r->number >= TERRAIN_PATCHES) return damaged(w, "subzone number");
  r->position = at_vector(p + 4);
  const uint32_t placements = load_le32(p + 16);
  r->box_min = at_vector(p + 32);
  r->box_max = at_vector(p + 44);
  *group_count = load_le32(p + 72);
  const uint32_t stitches = load_le32(p + 88);
  const uint32_t meshes = load_le32(p + 96);
  if (!fits(w, *group_count, SUBZONE_GROUP_SIZE)) return damaged(w, "subzone groups");
  // Each group record carries the length of its own word list, and the lists follow the last
  // group. Only their total is needed to step over them, summed in 64 bits so that it cannot wrap.
  uint64_t words = 0;
  for (uint32_t g = 0; g < *group_count; ++g) {
    const uint8_t* q = in.span(SUBZONE_GROUP_SIZE);
    words += load_le32(q + 36);
  }
  if (!fits(w, words, 4)) return damaged(w, "subzone group words");
  in.skip(4 * words);
  if (!fits(w, placements, SUBZONE_PLACEMENT_SIZE)) return damaged(w, "placements");
  r->placements.resize(placements);
  for (subzone_placement& s : r->placements) {
    const uint8_t* q = in.span(SUBZONE_PLACEMENT_SIZE);
    s.position = at_vector(q + 4);
    s.orientation = at_matrix(q + 16);
    s.value = load_le32(q + 52);
    s.box_min = at_vector(q + 56);
    s.box_max = at_vector(q + 68);
  }
  // Counts are checked again where their records are read; here only against the image.
  if (!fits(w, stitches, SUBZONE_STITCH_SIZE) || !fits(w, meshes, SUBZONE_MESH_RECORD_SIZE))
    return damaged(w, "subzone counts");
  // The vector sizes carry both counts to the later readers, which take no separate count.
  r->stitches.resize(stitches);
  r->mesh_records.resize(meshes);
  return true;
}

bool read_subzone_stitches(walker& w, subzone_record* r) {
  byte_reader& in = w.in;
  in.align(4);
  if (!fits(w, r->stitches.size(), SUBZONE_STITCH_SIZE)) return damaged(w, "stitch instances");
  // The variable parts follow the last fixed record, so their counts are held in file order for
  // the second loop.
  std::vector<uint32_t> seam_counts, piece_counts;
  for (subzone_stitch& s : r->stitches) {
    const uint8_t* q = in.span(SUBZONE_STITCH_SIZE);
    seam_counts.push_back(load_le32(q + 4));
    piece_counts.push_back(load_le32(q + 12));
    s.position = at_vector(q + 20);
    s.orientation = at_matrix(q + 32);
    s.body = BODY_NONE;  // the file's word is never a body of ours
  }
  for (size_t i = 0; i < r->stitches.size(); ++i) {
    subzone_stitch& s = r->stitches[i];
    const size_t left = in.left();
    const uint8_t* start = in.data + in.pos;
    const void* end = left ? memchr(start, 0, left) : nullptr;
    if (!end) return damaged(w, "stitch instance name");
    const size_t length = static_cast<const uint8_t*>(end) - start;
    // A name as long as the field is refused, because it would leave no room for the closing zero.
    if (length >= sizeof(s.name)) return damaged(w, "stitch instance name length");
    memcpy(s.name, start, length);
    in.skip(length + 1);
    in.align(4);
    if (!fits(w, seam_counts[i], SUBZONE_SEAM_SIZE)) return damaged(w, "seam entries");
    s.seams.resize(seam_counts[i]);
    for (subzone_seam& seam : s.seams) {
      const uint8_t* q = in.span(SUBZONE_SEAM_SIZE);
      seam.submesh = load_le32(q + 8);
      seam.position = at_vector(q + 12);
    }
    if (!fits(w, piece_counts[i], 4)) return damaged(w, "piece words");
    in.skip(4 * uint64_t{piece_counts[i]});
    // One empty slot for each piece word; the words themselves are not used.
    s.pieces.assign(piece_counts[i], nullptr);
    in.align(4);
  }
  return in.ok;
}

bool read_subzone_meshes(walker& w, subzone_record* r) {
  byte_reader& in = w.in;
  in.align(4);
  if (!fits(w, r->mesh_records.size(), SUBZONE_MESH_RECORD_SIZE)) return damaged(w, "mesh records");
  for (subzone_mesh_record& m : r->mesh_records) {
    const uint8_t* q = in.span(SUBZONE_MESH_RECORD_SIZE);
    const uint32_t n = load_le32(q);
    if (n > MAX_MESH_INSTANCES) return damaged(w, "mesh record instance count");
    m.instances.assign(n, nullptr);
    m.position = at_vector(q + 28);
  }
  for (size_t i = 0; i < r->mesh_records.size(); ++i) {
    subzone_mesh_record& m = r->mesh_records[i];
    in.align(16);
    m.mesh = read_mesh(w);
    if (!m.mesh) return damaged(w, "mesh record mesh");
    if (!fits(w, m.instances.size(), 4)) return damaged(w, "mesh record words");
    in.skip(4 * m.instances.size());
    string_block strings;
    if (!read_string_block(w, &strings)) return damaged(w, "mesh record strings");
    in.align(16);
    in.u32();
    const uint32_t k = in.u32();
    if (!fits(w, k, 4)) return damaged(w, "mesh record handle list");
    in.skip(4 * uint64_t{k});
    // In the last record a material that does not read is tolerated: nothing has to be found
    // behind it, and `material` stays null.
    m.material = read_material(w, strings);
    if (m.material) {
      m.handle = static_cast<uint32_t>(rl_material_library_add(m.material));
    } else if (i + 1 < r->mesh_records.size()) {
      // The material's end is unknown, so the records after it cannot be found.
      return damaged(w, "mesh record material");
    }
    m.material_map = rl_material_map_new(&m.handle, 1);
  }
  return in.ok;
}

}  // namespace

// The GPU image is used in the order main mesh, second mesh if flagged, then the mesh records. As
// with terrain_walk(), magic and version are not tested here.
bool subzone_walk(const char* name, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size,
                  subzone_record* r) {
  walker w{name, byte_reader(cpu, cpu_size), gpu, gpu_size};
  uint32_t groups = 0;
  if (!read_subzone_record(w, r, &groups)) return false;
  w.in.align(16);
  r->main_mesh = read_mesh(w);
  if (!r->main_mesh) return damaged(w, "main mesh");
  if (!read_subzone_stitches(w, r)) return false;
  const uint32_t second = w.in.u32();
  if (!w.in.ok) return damaged(w, "second mesh flag");
  if (second) {
    w.in.align(16);
    r->second_mesh = read_mesh(w);
    if (!r->second_mesh) return damaged(w, "second mesh");
  }
  return read_subzone_meshes(w, r);
}

bool terrain_header_lists_read(const char* name, const uint8_t* cpu, size_t cpu_size, terrain_header_lists* out) {
  if (!cpu || cpu_size < TERRAIN_HEADER_SIZE) {
    msg_set("terrain file '%s': no header", name);
    return false;
  }
  if (!terrain_version_check(name, cpu, cpu_size, TERRAIN_MAGIC, "Terrain")) {
    if (!*thread_scratch_text()) msg_set("terrain file '%s': not a terrain", name);
    return false;
  }
  // No GPU image is needed, since no mesh is reached. The reader sees at most the first 65535
  // bytes, so lists that run past them fail as damaged.
  walker w{name, byte_reader(cpu, cpu_size < 65535 ? cpu_size : 65535), nullptr, 0};
  terrain_header h;
  terrain_record r;
  if (!read_header_lists(w, &h, &r)) return false;
  *out = terrain_header_lists{};
  for (const std::string& t : r.texture_names) out->textures.push_back(t + ".cqbm_pc");
  for (const std::string& f : r.foliage_mesh_names) out->foliage_meshes.push_back(f + ".fmeshx");
  for (const terrain_stitch_record& s : r.stitches) {
    // Four values for each stitch, stored flat, so the name at index i goes with the values from 4
    // * i on.
    out->stitch_values.insert(out->stitch_values.end(), s.values, s.values + 4);
    out->stitch_names.push_back(s.name);
  }
  return true;
}
