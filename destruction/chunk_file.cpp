/*
 * Parses a chunk's CPU and GPU blocks into a chunk_record and frees what was parsed. chunk_read
 * tests size, magic and version, then runs one reader per section in file order; the readers share
 * one cursor, so each starts where the one before stopped and their order is fixed. Counts are
 * tested against the bytes left before an array is made for them. The first refusal ends the chain
 * and chunk_record_free takes the half-filled record apart. Names, raw records and the collision
 * block stay pointers into the CPU block, which must outlive the record.
 */
#include "destruction/chunk_file.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/stream2_file.h"
#include "base/byte_stream.h"
#include "base/message.h"
#include "base/text.h"
#include "destruction/destroyable_base.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"

namespace {

// The false result lets a reader leave with "return refuse(...)" or end a test with "||
// refuse(...)". For tags in a.cchk_pc the text is "Bad tags in chunk a.cchk_pc. Please fix chunk".
bool refuse(const char* file_name, const char* what) {
  msg_set("Bad %s in chunk %s. Please fix chunk", what, file_name);
  return false;
}

// `count` zero-terminated strings one after another; each one's start into `out[i]`.
template <typename T>
bool read_names(byte_reader& in, T* records, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    // The search for the zero stops at the end of the block, so a last name without its terminator
    // fails instead of being read past the end. For the bytes "ab", 0, "c", 0 the cursor moves by
    // 3 and then by 2.
    const size_t left = in.left();
    const uint8_t* at = in.data + in.pos;
    const void* end = left ? memchr(at, 0, left) : nullptr;
    if (!end) return false;
    records[i].name = reinterpret_cast<const char*>(at);
    in.skip(static_cast<const uint8_t*>(end) - at + 1);
  }
  return in.ok;
}

// Copies a fixed-width text field that may lack its terminator.
void copy_field(char* out, size_t out_size, const uint8_t* field, size_t width) {
  // The copy ends at the field's width, at the room left for the terminator or at the first zero,
  // whichever comes first. A tag name that fills all 32 bytes goes into a 33-byte array, with the
  // terminator at index 32.
  size_t n = 0;
  while (n < width && n + 1 < out_size && field[n]) ++n;
  memcpy(out, field, n);
  out[n] = '\0';
}

// The state the section readers pass along: the record being filled, the file name for messages
// and the cursor `in` over the CPU block. The GPU block has no cursor here, as only read_mesh uses
// it.
struct chunk_reader {
  chunk_record* r;
  const char* file;
  byte_reader in;
  const uint8_t* gpu;
  size_t gpu_size;
};

// Reads at fixed offsets without moving the cursor. chunk_read must have made sure of the 500
// header bytes first; the last field read ends at 428. The counts are taken as they stand, and
// each section's reader tests its own against the bytes left.
bool read_header(chunk_reader& c) {
  byte_reader& in = c.in;
  chunk_record* r = c.r;
  const uint8_t* h = in.data;
  r->magic = load_le32(h);
  r->version = load_le32(h + CHUNK_AT_VERSION);
  r->content_stamp = load_le32(h + CHUNK_AT_CONTENT_STAMP);
  r->collision_skip = load_le32(h + CHUNK_AT_COLLISION_SKIP);
  r->general_object_count = load_le32(h + CHUNK_AT_GENERAL_OBJECT_COUNT);
  r->tag_count = load_le32(h + CHUNK_AT_TAG_COUNT);
  r->instance_count = load_le32(h + CHUNK_AT_INSTANCE_COUNT);
  r->group_count = load_le32(h + CHUNK_AT_GROUP_COUNT);
  // Kept signed so that the file word 0xFFFFFFFF becomes -1, which read_collision accepts as no
  // static shape.
  r->static_shape = static_cast<int32_t>(load_le32(h + CHUNK_AT_STATIC_SHAPE));
  r->light_count = load_le32(h + CHUNK_AT_LIGHT_COUNT);
  return true;
}

// The mesh starts at byte 512, not right behind the 500-byte header. The GPU part is tested before
// the pair is loaded, and the position the loader leaves in cpu_pos is where the next section's
// reader goes on.
bool read_mesh(chunk_reader& c) {
  size_t cpu_pos = CHUNK_MESH_OFFSET, gpu_pos = 0;
  char gpu_name[STREAM2_NAME_SIZE + 16];
  // The partner's name serves only the message of the fit test, so a name that cannot be derived
  // is replaced by a plain phrase and does not fail the chunk.
  if (!stream2_gpu_partner_name(c.file, gpu_name, sizeof gpu_name)) snprintf(gpu_name, sizeof gpu_name, "its GPU file");
  if (!rl_mesh_gpu_part_fits(c.in.data, c.in.size, cpu_pos, c.gpu_size, gpu_pos, gpu_name)) {
    char what[320];
    // The reason is copied into `what` first, because refuse writes its own text over the thread's
    // message.
    snprintf(what, sizeof(what), "render mesh (%s)", thread_scratch_text());
    return refuse(c.file, what);
  }
  c.r->mesh_data = rl_mesh_load_pair(c.in.data, c.in.size, c.gpu, c.gpu_size, &cpu_pos, &gpu_pos);
  if (!c.r->mesh_data) {
    char what[320];
    snprintf(what, sizeof(what), "render mesh (%s)", thread_scratch_text());
    return refuse(c.file, what);
  }
  c.in.seek(cpu_pos);
  return true;
}

// Must run before read_materials, which hands this block and its size to rl_material_read for each
// record. The block is a view, not a copy.
bool read_material_params(chunk_reader& c) {
  byte_reader& in = c.in;
  in.align(16);
  c.r->material_param_size = in.u32();
  c.r->material_params = in.span(c.r->material_param_size);
  return in.align(16) || refuse(c.file, "material parameter block");
}

// Section 3: the material records, parsed (the build makes the materials).
bool read_materials(chunk_reader& c) {
  byte_reader& in = c.in;
  chunk_record* r = c.r;
  in.u32();
  const uint32_t count = in.u32();
  // A material needs at least a 4-byte handle and a 4-byte pointer word, hence the 8. Dividing the
  // bytes left avoids a product that could overflow: with 80 bytes left, 10 materials pass and 11
  // are refused.
  if (!in.ok || in.left() / 8 < count) return refuse(c.file, "material count");
  r->material_handles = destroyable_new_array<uint32_t>(count);
  // Only the room for the materials is made here; the entries are not filled by the reader.
  r->materials = destroyable_new_array<rl_material*>(count);
  r->material_records = destroyable_new_array<rl_material_params*>(count);
  if (!r->material_handles || !r->materials || !r->material_records) return refuse(c.file, "materials (no memory)");
  for (uint32_t i = 0; i < count; ++i) r->material_handles[i] = in.u32();
  in.align(16);
  // Steps over one placeholder pointer word per material.
  in.skip(4 * size_t{count});
  for (uint32_t i = 0; i < count; ++i) {
    if (!in.align(16)) return refuse(c.file, "material record");
    size_t pos = in.pos;
    rl_material_params* params = rl_material_read(in.data, in.size, &pos, r->material_params, r->material_param_size);
    if (!params) return refuse(c.file, "material record");
    in.seek(pos);
    // The count grows with each parsed record, so after a refusal at the third record
    // chunk_record_free frees exactly the two that exist.
    r->material_records[r->material_record_count++] = params;
  }
  return true;
}

// Fixed records of 88 bytes come first, then all their names in the same order. The shape indices
// are stored unchecked here, since the collision block that bounds them comes later in the file.
bool read_general_objects(chunk_reader& c) {
  byte_reader& in = c.in;
  chunk_record* r = c.r;
  if (!in.align(64) || in.left() / CHUNK_GENERAL_OBJECT_SIZE < r->general_object_count)
    return refuse(c.file, "general objects");
  r->general_objects = destroyable_new_array<chunk_general_object>(r->general_object_count);
  if (!r->general_objects) return refuse(c.file, "general objects (no memory)");
  for (uint32_t i = 0; i < r->general_object_count; ++i) {
    chunk_general_object& g = r->general_objects[i];
    g.raw = in.span(CHUNK_GENERAL_OBJECT_SIZE);
    // A second reader over the one record lets the seeks below use offsets within it, while the
    // main cursor already stands at the next record.
    byte_reader rec(g.raw, CHUNK_GENERAL_OBJECT_SIZE);
    rec.seek(4);
    g.body_a = read_xyz<vector3>(rec);
    g.body_b = read_xyz<vector3>(rec);
    // From here the fields are two bytes each: shape at 76, second shape at 78, a value at 80 that
    // is passed over, then the sub-meshes at 82 and 84.
    rec.seek(76);
    g.shape = rec.u16();
    g.second_shape = rec.u16();
    rec.u16();
    g.submesh = rec.i16();
    g.second_submesh = rec.i16();
    // A missing second shape takes the first when the object has a second sub-mesh.
    if (g.second_shape == CHUNK_NO_SHAPE && g.shape != CHUNK_NO_SHAPE && g.second_submesh != -1)
      g.second_shape = g.shape;
  }
  return read_names(in, r->general_objects, r->general_object_count) || refuse(c.file, "general object names");
}

bool read_destroyables(chunk_reader& c) {
  byte_reader& in = c.in;
  chunk_record* r = c.r;
  in.align(64);
  in.align(128);
  const uint32_t count = in.u32();
  if (!in.ok || in.left() / 4 < count) return refuse(c.file, "destroyable count");
  r->destroyables = destroyable_new_array<destroyable_base*>(count);
  if (!r->destroyables) return refuse(c.file, "destroyables (no memory)");
  // Steps over one placeholder pointer word per destroyable; the destroyables themselves follow
  // one after another.
  in.skip(4 * size_t{count});
  for (uint32_t i = 0; i < count; ++i) {
    size_t pos = in.pos;
    destroyable_base* base = destroyable_base_read(in.data, in.size, &pos, c.file);
    // No refuse here, so a reason left by destroyable_base_read, which is given the file name, is
    // not overwritten.
    if (!base) return false;
    // Counted only once read, so that freeing, the shape check and the extras never meet an entry
    // without its destroyable.
    r->destroyables[r->destroyable_count++] = base;
    in.seek(pos);
  }
  // Without destroyables the collision block lies the header's word 44 further on.
  if (count == 0 && !in.skip(r->collision_skip)) return refuse(c.file, "collision block position");
  return true;
}

// A shape index of the record names a shape of the collision block (or none).
bool shape_index_ok(const chunk_record* r, uint16_t shape) {
  // With three shapes, 0 to 2 and 0xFFFF pass. read_collision allows at most 32767 shapes, so the
  // "none" mark can never be a real index.
  return shape == CHUNK_NO_SHAPE || shape < r->collision_count;
}

// Section 6 stays in the CPU block: its header gives its size and shape count, against which
// every shape index of the record is checked.
bool read_collision(chunk_reader& c) {
  byte_reader& in = c.in;
  chunk_record* r = c.r;
  if (!in.align(64) || !in.can_read(CHUNK_COLLISION_HEAD_SIZE)) return refuse(c.file, "collision block");
  const uint8_t* block = in.data + in.pos;
  const uint32_t total = load_le32(block + 8);
  const uint32_t count = load_le32(block + 12);
  if (count > CHUNK_SHAPE_REMAP_SIZE) return refuse(c.file, "collision block shape count");
  // The total includes the 16-byte head and counts from the start of the block, so it can be
  // neither smaller than the head nor larger than what is left.
  if (total < CHUNK_COLLISION_HEAD_SIZE || total > in.left()) return refuse(c.file, "collision block");
  r->collision_offset = static_cast<uint32_t>(in.pos);
  r->collision_size = total;
  r->collision_block = block;
  // Must be set before the checks below, because shape_index_ok compares against it.
  r->collision_count = count;
  in.skip(total);
  // The indices can be checked only now: the objects and destroyables were read before the shape
  // count was known.
  for (uint32_t i = 0; i < r->general_object_count; ++i) {
    const chunk_general_object& g = r->general_objects[i];
    if (!shape_index_ok(r, g.shape) || !shape_index_ok(r, g.second_shape))
      return refuse(c.file, "general object shape index");
  }
  for (uint32_t d = 0; d < r->destroyable_count; ++d) {
    const destroyable_base* base = r->destroyables[d];
    for (uint32_t p = 0; p < base->piece_count; ++p)
      if (!shape_index_ok(r, base->piece_shapes[p].shape)) return refuse(c.file, "piece shape index");
  }
  // With five shapes, -1 and 0 to 4 pass, while -2 and 5 are refused.
  if (r->static_shape != -1 && (r->static_shape < 0 || static_cast<uint32_t>(r->static_shape) >= count))
    return refuse(c.file, "static shape index");
  return true;
}

bool read_tags(chunk_reader& c) {
  byte_reader& in = c.in;
  chunk_record* r = c.r;
  if (!in.align(64) || in.left() / CHUNK_TAG_SIZE < r->tag_count) return refuse(c.file, "tags");
  r->tags = destroyable_new_array<chunk_tag>(r->tag_count);
  if (!r->tags) return refuse(c.file, "tags (no memory)");
  for (uint32_t i = 0; i < r->tag_count; ++i) {
    chunk_tag& t = r->tags[i];
    const uint8_t* raw = in.span(CHUNK_TAG_SIZE);
    byte_reader rec(raw, CHUNK_TAG_SIZE);
    // Four vectors of 12 bytes fill the first 48 bytes of the record; the name follows at 48 and
    // the parent's name takes the last 36 bytes from 80 on.
    t.transform.orientation.right = read_xyz<vector3>(rec);
    t.transform.orientation.up = read_xyz<vector3>(rec);
    t.transform.orientation.forward = read_xyz<vector3>(rec);
    t.transform.position = read_xyz<vector3>(rec);
    copy_field(t.name, sizeof t.name, raw + 48, CHUNK_TAG_NAME_SIZE);
    copy_field(t.parent, sizeof t.parent, raw + 80, CHUNK_TAG_SIZE - 80);
  }
  return true;
}

// Of each 520-byte record only the first 36 bytes are parsed. The index is not tested here; the
// registry's lookups by key test it against the general objects or the destroyables, as the
// `destroyable` word decides.
bool read_instances(chunk_reader& c) {
  byte_reader& in = c.in;
  chunk_record* r = c.r;
  if (!in.align(64) || in.left() / CHUNK_INSTANCE_SIZE < r->instance_count) return refuse(c.file, "object instances");
  r->instances = destroyable_new_array<chunk_object_instance>(r->instance_count);
  if (!r->instances) return refuse(c.file, "object instances (no memory)");
  for (uint32_t i = 0; i < r->instance_count; ++i) {
    chunk_object_instance& o = r->instances[i];
    const uint8_t* raw = in.span(CHUNK_INSTANCE_SIZE);
    o.key = load_le32(raw);
    copy_field(o.name, sizeof o.name, raw + 4, CHUNK_INSTANCE_NAME_SIZE);
    o.index = static_cast<int32_t>(load_le32(raw + 28));
    o.destroyable = load_le32(raw + 32);
  }
  return true;
}

bool read_groups(chunk_reader& c) {
  byte_reader& in = c.in;
  chunk_record* r = c.r;
  if (!in.align(64) || in.left() / CHUNK_GROUP_SIZE < r->group_count) return refuse(c.file, "groups");
  r->groups = destroyable_new_array<chunk_group>(r->group_count);
  if (!r->groups) return refuse(c.file, "groups (no memory)");
  for (uint32_t i = 0; i < r->group_count; ++i) {
    r->groups[i].word0 = in.u32();
    r->groups[i].entry_count = in.u32();
    in.u32();
  }
  // The entries lie behind all the group heads, in group order, so a second pass is needed. Each
  // group is tested against what the groups before it left over.
  for (uint32_t i = 0; i < r->group_count; ++i) {
    const uint32_t n = r->groups[i].entry_count;
    if (in.left() / CHUNK_GROUP_ENTRY_SIZE < n) return refuse(c.file, "group entries");
    r->groups[i].entries = in.span(size_t{n} * CHUNK_GROUP_ENTRY_SIZE);
  }
  return in.ok;
}

bool read_lights(chunk_reader& c) {
  byte_reader& in = c.in;
  chunk_record* r = c.r;
  if (!in.align(64) || in.left() / CHUNK_LIGHT_SIZE < r->light_count) return refuse(c.file, "lights");
  r->lights = destroyable_new_array<chunk_light>(r->light_count);
  if (!r->lights) return refuse(c.file, "lights (no memory)");
  for (uint32_t i = 0; i < r->light_count; ++i) r->lights[i].raw = in.span(CHUNK_LIGHT_SIZE);
  return read_names(in, r->lights, r->light_count) || refuse(c.file, "light names");
}

// One word per destroyable says whether a block follows for it: zero means none. The count is the
// one read_destroyables reached, so that section must have been read.
bool read_extras(chunk_reader& c) {
  byte_reader& in = c.in;
  chunk_record* r = c.r;
  in.align(64);
  if (!in.ok || in.left() / 4 < r->destroyable_count) return refuse(c.file, "destroyable extras");
  r->destroyable_extras = destroyable_new_array<chunk_destroyable_extra*>(r->destroyable_count);
  if (!r->destroyable_extras) return refuse(c.file, "destroyable extras (no memory)");
  // Remembered because the cursor moves on through the blocks while the words are still being
  // looked up.
  const size_t words = in.pos;
  in.skip(4 * size_t{r->destroyable_count});
  for (uint32_t i = 0; i < r->destroyable_count; ++i) {
    if (load_le32(in.data + words + 4 * i) == 0) continue;
    chunk_destroyable_extra* e = new (std::nothrow) chunk_destroyable_extra();
    if (!e) return refuse(c.file, "destroyable extras (no memory)");
    // Stored before its fields are read, so that a refusal further down leaves it to
    // chunk_record_free.
    r->destroyable_extras[i] = e;
    e->a_count = in.u32();
    in.u32();
    e->b_count = in.u32();
    in.u32();
    in.u32();
    in.align(16);
    if (!in.ok || in.left() / CHUNK_EXTRA_ENTRY_SIZE < e->a_count) return refuse(c.file, "destroyable extra block");
    e->a = in.span(size_t{e->a_count} * CHUNK_EXTRA_ENTRY_SIZE);
    in.align(16);
    // Each b entry takes 16 bytes in `b` and 2 more in `c`, so three entries need 48 + 6 = 54
    // bytes.
    if (!in.ok || in.left() / (CHUNK_EXTRA_ENTRY_SIZE + 2) < e->b_count)
      return refuse(c.file, "destroyable extra block");
    e->b = in.span(size_t{e->b_count} * CHUNK_EXTRA_ENTRY_SIZE);
    e->c = in.span(size_t{e->b_count} * 2);
    if (!in.ok) return refuse(c.file, "destroyable extra block");
  }
  return true;
}

}  // namespace

bool chunk_read(chunk_record* record, const char* file_name, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu,
                size_t gpu_size) {
  if (!record || !cpu || !gpu) {
    msg_set("Chunk %s is missing a block", file_name ? file_name : "");
    return false;
  }
  const char* file = file_name ? file_name : "";
  *record = chunk_record();
  // The size test stands first, so the magic is not read from a block too short for the header.
  if (cpu_size < CHUNK_HEADER_SIZE || load_le32(cpu) != CHUNK_MAGIC) {
    msg_set("Chunk %s is not a chunk file", file);
    return false;
  }
  if (load_le32(cpu + CHUNK_AT_VERSION) != CHUNK_VERSION) {
    msg_set("ZVKCHUNK_VERSION version does not match for chunk %s.  This chunk likely needs to be recrunched.\n", file);
    return false;
  }
  // Clears an older reason, since read_mesh puts the thread's text into its own message.
  msg_clear();
  chunk_reader c{record, file, byte_reader(cpu, cpu_size), gpu, gpu_size};
  read_header(c);
  // Added in 64 bits and capped, so a pair of 4 GiB or more reports the largest 32-bit value
  // instead of wrapping to a small one.
  const uint64_t total = uint64_t{cpu_size} + gpu_size;
  record->data_size = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
  str_ncopy(record->file_name, file, sizeof record->file_name);
  const bool ok = read_mesh(c) && read_material_params(c) && read_materials(c) && read_general_objects(c) &&
                  read_destroyables(c) && read_collision(c) && read_tags(c) && read_instances(c) && read_groups(c) &&
                  read_lights(c) && read_extras(c);
  if (!ok) {
    // Frees whatever the readers finished; the reason set by the failing one is what the caller
    // finds.
    chunk_record_free(record);
    return false;
  }
  return true;
}

// Works on a record at any stage of reading, since the counts of destroyables and material records
// cover only what was read. The record is emptied at the end, so a second call finds nothing left
// to free.
void chunk_record_free(chunk_record* r) {
  if (!r) return;
  for (uint32_t d = 0; d < r->destroyable_count; ++d) destroyable_base_free(r->destroyables[d]);
  rl_mesh_data_free(r->mesh_data);
  for (uint32_t i = 0; i < r->material_record_count; ++i) rl_material_params_free(r->material_records[i]);
  // The destroyables are counted long before this array is made, so a refusal in between leaves a
  // count without an array.
  if (r->destroyable_extras)
    for (uint32_t i = 0; i < r->destroyable_count; ++i) delete r->destroyable_extras[i];
  delete[] r->destroyable_extras;
  delete[] r->destroyables;
  delete[] r->materials;
  delete[] r->material_records;
  delete[] r->material_handles;
  delete[] r->general_objects;
  delete[] r->tags;
  delete[] r->instances;
  delete[] r->groups;
  delete[] r->lights;
  delete[] r->shape_slots;
  *r = chunk_record();
}
