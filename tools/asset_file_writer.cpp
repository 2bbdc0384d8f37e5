/*
 * Lays out mesh, material and rig descriptions as the bytes of their files. In mesh and material
 * files the header goes out first with its fields zeroed, the blocks are appended behind it, and
 * patch() goes back to store their offsets, which are known only once each block has its place.
 * Both use write_materials, after which a mesh file appends the blocks of its own kind. Rig images
 * need no patching: their tables follow one another in a fixed order, with the strings last.
 */
#include "tools/asset_file_writer.h"

#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/message.h"

namespace {

// Marks an absent block, or a bone or tag without a name. Zero would not do, as it is the offset
// of the first string in a rig.
constexpr uint32_t NO_OFFSET = 0xFFFFFFFFu;

uint32_t here(const byte_writer& out) { return static_cast<uint32_t>(out.tell()); }

// Writes a u32 (or u16) at `at`, leaving the sink where it was.
template <typename T = uint32_t>
void patch(memory_sink& sink, uint32_t at, T value) {
  // Every writer on a sink moves the same position, so it has to be restored or the next append
  // would overwrite the header.
  const int64_t back = sink.tell();
  sink.seek(at);
  byte_writer out(sink);
  if constexpr (sizeof(T) == 2)
    out.u16(value);
  else
    out.u32(value);
  sink.seek(back);
}

void write_matrix43(byte_writer& out, const matrix43& m) {
  write_xyz(out, m.orientation.right);
  write_xyz(out, m.orientation.up);
  write_xyz(out, m.orientation.forward);
  write_xyz(out, m.position);
}

// Offsets of the material blocks, as the mesh block and the material file store them.
struct material_blocks {
  uint32_t key_block = NO_OFFSET;
  uint32_t offsets = NO_OFFSET;
  uint32_t shared = NO_OFFSET;
};

// The key block (a word, the count, a handle per material), the offsets array, the records and
// the shared parameter data they name.
bool write_materials(memory_sink& sink, const std::vector<material_record_desc>& materials, material_blocks* out) {
  byte_writer w(sink);
  const uint32_t count = static_cast<uint32_t>(materials.size());
  w.align(4);
  // With the key block at 0x100 and three materials, the two words and three handles take 20
  // bytes, the offsets array starts at 0x114 and the first record at 0x120.
  out->key_block = here(w);
  w.u32(0);
  w.u32(count);
  for (uint32_t i = 0; i < count; ++i) w.u32(0);
  w.align(4);
  out->offsets = here(w);
  for (uint32_t i = 0; i < count; ++i) w.u32(NO_OFFSET);
  // Collects the shared parameters of all the records, so it can be written only after the last of
  // them.
  material_param_block names;
  for (uint32_t i = 0; i < count; ++i) {
    w.align(16);
    patch(sink, out->offsets + 4 * i, here(w));
    if (!material_record_write(w, materials[i], names)) return false;
  }
  if (!names.bytes().empty()) {
    w.align(16);
    out->shared = here(w);
    w.bytes(names.bytes().data(), names.bytes().size());
  }
  return w.ok;
}

uint32_t write_block(byte_writer& w, const std::vector<uint8_t>& bytes, size_t alignment) {
  // An empty block adds nothing to the file, not even alignment padding.
  if (bytes.empty()) return NO_OFFSET;
  w.align(alignment);
  uint32_t at = here(w);
  w.bytes(bytes.data(), bytes.size());
  return at;
}

// The kinds share the fields below byte 32; from there on each has its own, which the block
// writers below patch by fixed position. A size changed here must still cover those positions.
size_t header_size(mesh_file_kind kind) {
  switch (kind) {
    case MESH_FILE_CHARACTER: return 56;
    case MESH_FILE_FOLIAGE: return 36;
    default: return 48;
  }
}

void write_static_blocks(memory_sink& sink, const mesh_file_desc& d) {
  byte_writer w(sink);
  // The block is appended while the arguments are evaluated, before patch() saves the position, so
  // the sink ends up behind the block.
  patch(sink, 32, write_block(w, d.user_block, 4));
  uint32_t tags = NO_OFFSET;
  // An empty list that was asked for is stored as a count of 0, which differs from no list at all
  // (NO_OFFSET).
  if (d.tag_list || !d.tags.empty()) {
    w.align(4);
    tags = here(w);
    w.u32(static_cast<uint32_t>(d.tags.size()));
    for (const mesh_file_tag_desc& t : d.tags) {
      w.u32(name_crc(t.name.c_str()));
      write_matrix43(w, t.transform);
    }
  }
  patch(sink, 36, tags);
  patch(sink, 40, 0);
  patch(sink, 44, write_block(w, d.collision, 16));
}

// A hit-shape record: its part id and bone index are whole words, the rest floats.
void write_hit_record(byte_writer& w, const float* r, size_t count) {
  // The step through int32_t keeps negative values defined: -1.0 is stored as 0xFFFFFFFF.
  w.u32(static_cast<uint32_t>(static_cast<int32_t>(r[0])));
  w.u32(static_cast<uint32_t>(static_cast<int32_t>(r[1])));
  for (size_t i = 2; i < count; ++i) w.f32(r[i]);
}

void write_character_blocks(memory_sink& sink, const mesh_file_desc& d) {
  byte_writer w(sink);
  patch(sink, 32, write_block(w, d.user_block, 4));
  patch(sink, 36, static_cast<uint32_t>(d.bone_map.size()));
  uint32_t map = NO_OFFSET;
  if (!d.bone_map.empty()) {
    w.align(4);
    map = here(w);
    for (uint32_t b : d.bone_map) w.u32(b);
  }
  patch(sink, 40, map);
  // The two counts are halves of one header word, hence the 16-bit patches; mesh_file_write has
  // already limited them.
  patch<uint16_t>(sink, 44, static_cast<uint16_t>(d.records24.size()));
  patch<uint16_t>(sink, 46, static_cast<uint16_t>(d.records40.size()));
  uint32_t at24 = NO_OFFSET, at40 = NO_OFFSET;
  w.align(4);
  if (!d.records24.empty()) at24 = here(w);
  for (const auto& r : d.records24) write_hit_record(w, r.data(), r.size());
  if (!d.records40.empty()) at40 = here(w);
  for (const auto& r : d.records40) write_hit_record(w, r.data(), r.size());
  patch(sink, 48, at24);
  patch(sink, 52, at40);
}

}  // namespace

uint32_t mesh_file_magic(mesh_file_kind kind) {
  return kind == MESH_FILE_CHARACTER ? 0xFAC351A9u : kind == MESH_FILE_FOLIAGE ? 0x0FF1C1A1u : 0xC0FFEE11u;
}
uint32_t mesh_file_version(mesh_file_kind kind) { return kind == MESH_FILE_CHARACTER ? 3 : 4; }
const char* mesh_file_cpu_extension(mesh_file_kind kind) {
  return kind == MESH_FILE_CHARACTER ? ".ccmesh_pc" : kind == MESH_FILE_FOLIAGE ? ".cfmesh_pc" : ".csmesh_pc";
}
const char* mesh_file_gpu_extension(mesh_file_kind kind) {
  return kind == MESH_FILE_CHARACTER ? ".gcmesh_pc" : kind == MESH_FILE_FOLIAGE ? nullptr : ".gsmesh_pc";
}

bool mesh_file_write(const mesh_file_desc& d, std::vector<uint8_t>* cpu, std::vector<uint8_t>* gpu) {
  if (d.records24.size() > 0x7fff || d.records40.size() > 0x7fff) {
    msg_set("mesh file: more than 32767 records");
    return false;
  }
  memory_sink cs, gs;
  byte_writer c(cs), g(gs);
  c.u32(mesh_file_magic(d.kind));
  c.u32(mesh_file_version(d.kind));
  // Magic and version took the first 8 bytes. Fields that are not patched later, such as the word
  // at 28, stay zero.
  c.zeros(header_size(d.kind) - 8);
  // The mesh record starts on a 16-byte boundary: at 64 after the 56-byte character header, at 48
  // for the other two kinds.
  c.align(16);
  const uint32_t mesh_at = here(c);
  bool ok = d.kind == MESH_FILE_FOLIAGE ? mesh_record_write_single(c, d.mesh) : mesh_record_write(c, g, d.mesh);
  if (!ok) return false;
  material_blocks m;
  if (!write_materials(cs, d.materials, &m)) return false;
  patch(cs, 8, mesh_at);
  patch(cs, 12, m.key_block);
  patch(cs, 16, m.offsets);
  patch(cs, 20, static_cast<uint32_t>(d.materials.size()));
  patch(cs, 24, m.shared);
  // The blocks of each kind are appended, so writing must go on from the end of the image.
  cs.seek(static_cast<int64_t>(cs.bytes().size()));
  if (d.kind == MESH_FILE_STATIC) write_static_blocks(cs, d);
  if (d.kind == MESH_FILE_CHARACTER) write_character_blocks(cs, d);
  if (d.kind == MESH_FILE_FOLIAGE) {
    byte_writer w(cs);
    patch(cs, 32, write_block(w, d.user_block, 4));
  }
  *cpu = cs.bytes();
  // A caller without use for the GPU half may pass null; for foliage the image is empty, as
  // nothing is written to it.
  if (gpu) *gpu = gs.bytes();
  return true;
}

bool material_file_write(const std::vector<material_record_desc>& materials, std::vector<uint8_t>* out) {
  memory_sink s;
  byte_writer w(s);
  w.u32(0xB01DFACEu);
  w.u32(1);
  // Four words for the patches below, which makes a 24-byte header with the key block right behind
  // it.
  w.zeros(16);
  material_blocks m;
  if (!write_materials(s, materials, &m)) return false;
  patch(s, 8, m.key_block);
  patch(s, 12, m.offsets);
  patch(s, 16, static_cast<uint32_t>(materials.size()));
  patch(s, 20, m.shared);
  *out = s.bytes();
  return true;
}

bool rig_image_write(const rig_desc& d, std::vector<uint8_t>* out) {
  if (d.name.size() >= 32) {
    msg_set("rig name longer than 31 characters: %s", d.name.c_str());
    return false;
  }
  // The string area: every bone and tag name, zero-terminated.
  std::vector<uint8_t> strings;
  // Returns the offset within the string area, not within the file: "a" and then "bc" give 0 and
  // 2. Equal names are stored once for each use.
  auto add_string = [&](const std::string& s) {
    uint32_t at = static_cast<uint32_t>(strings.size());
    strings.insert(strings.end(), s.begin(), s.end());
    strings.push_back(0);
    return at;
  };
  memory_sink sink;
  byte_writer w(sink);
  char name[32] = {};
  d.name.copy(name, sizeof name - 1);
  w.bytes(name, sizeof name);
  w.u32(0);
  // The bone count is stored twice, ahead of the two tables that have one entry a bone: the words
  // and the bones themselves.
  w.u32(static_cast<uint32_t>(d.bones.size()));
  w.u32(static_cast<uint32_t>(d.bones.size()));
  w.u32(0);
  w.u32(static_cast<uint32_t>(d.tags.size()));
  w.u32(0);  // each table follows the one before it
  w.u32(0);
  w.u32(0);
  // Each bone's word is its own index.
  for (size_t i = 0; i < d.bones.size(); ++i) w.u32(static_cast<uint32_t>(i));
  for (const rig_bone_desc& b : d.bones) {
    w.u32(b.name.empty() ? NO_OFFSET : add_string(b.name));
    write_xyz(w, b.bind);
    write_xyz(w, b.from_parent);
    w.i32(b.parent);
    w.u32(0);
  }
  for (const rig_tag_desc& t : d.tags) {
    w.u32(t.name.empty() ? NO_OFFSET : add_string(t.name));
    write_matrix43(w, t.transform);
    w.i32(t.bone);
    w.u32(0);
  }
  // The names were gathered while the tables were written, so the area is complete only now.
  w.bytes(strings.data(), strings.size());
  *out = sink.bytes();
  return w.ok;
}
