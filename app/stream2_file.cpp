/*
 * Reads and writes the directory of stream containers and maps asset file extensions to stream
 * types. The writer works out every offset before it emits a byte, then writes header, entries,
 * names and padded parts in that order. The reader accepts that layout only: each check makes the
 * next step possible, from the header sizes to the names table to the position of each part. The
 * extension calls are separate from both and share one table, which pairs CPU-side and GPU-side
 * extensions.
 */
#include "app/stream2_file.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "base/cfile.h"
#include "base/mempool.h"
#include "base/message.h"

namespace {

// `cpu` is set in every row and is compared without a null test, unlike `gpu`.
struct extension_pair {
  const char* cpu;
  const char* gpu;  // null when the kind has no GPU side
  uint8_t type;
};

// Several rows may share a type, so a type alone does not name an extension: 1 stands for both
// ".cpeg_pc" and ".cqbm_pc". The row order is what stream2_extension_at hands out.
constexpr extension_pair KNOWN[] = {
    {".cpeg_pc", ".gpeg_pc", 1},         {".cqbm_pc", ".gqbm_pc", 1},      {".cchk_pc", ".gchk_pc", 2},
    {".cstch_pc", ".gstch_pc", 2},       {".zvkzone_pc", nullptr, 3},      {".layer_pc", nullptr, 3},
    {".cterrain_pc", ".gterrain_pc", 4}, {".cfmesh_pc", nullptr, 7},       {".ccar_pc", ".gcar_pc", 10},
    {".cefct_pc", ".gefct_pc", 12},      {".qfdvp_pc", nullptr, 14},       {".zvkvp_pc", nullptr, 16},
    {".le_strings", nullptr, 20},        {".ctmesh_pc", ".gtmesh_pc", 21}, {".clandmark_pc", ".glandmark_pc", 22},
    {".csmesh_pc", ".gsmesh_pc", 5},     {".ccmesh_pc", ".gcmesh_pc", 6},  {".mat_pc", nullptr, 8},
    {".anim_pc", nullptr, 17},           {".cmorph_pc", ".gmorph_pc", 15},
};

const char* extension_of(const char* name) {
  const char* dot = strrchr(name, '.');
  const char* slash = strrchr(name, '/');
  const char* back = strrchr(name, '\\');
  // A dot before the last separator belongs to a directory: "a.b/c" has no extension. The result
  // points into `name`, so its distance from the start is the length of the stem.
  if (!dot || (slash && slash > dot) || (back && back > dot)) return nullptr;
  return dot;
}

// Returns false so that a check can set the reason and leave in one statement.
bool refuse(const char* file_name, const char* what) {
  msg_set("%s: %s", file_name, what);
  return false;
}

// Checks a part against the writer's layout: an empty part has offset 0; any other starts aligned,
// at or after `*end` (where the previous part ended, at first the data offset) and ends inside the
// file. So the parts never overlap and together never exceed the file. Null when the part fits
// (and `*end` moves past it), else the reason.
const char* part_fault(uint32_t offset, uint32_t size, uint64_t* end, uint64_t file_size) {
  if (size == 0) return offset == 0 ? nullptr : "empty prim part has an offset";
  if (offset % STREAM2_FILE_PART_ALIGN != 0) return "prim part is misaligned";
  // With data at 4096, a part of 5000 bytes there moves the end to 9096, so the next part can
  // start at 12288 at the earliest.
  if (offset < *end) return "prim part overlaps the directory or an earlier part";
  // Summed in 64 bits, as 0xFFFFF000 + 0x2000 would wrap to 0x1000 in 32 and pass.
  if (uint64_t{offset} + size > file_size) return "prim part runs past the end of the file";
  *end = uint64_t{offset} + size;
  return nullptr;
}

}  // namespace

bool stream2_file_read_directory(cfile* file, const char* file_name, std::vector<stream2_file_entry>* out) {
  out->clear();
  uint8_t header[STREAM2_FILE_HEADER_SIZE];
  // Seeks to the start, whatever the file's position was; the directory read below carries on from
  // the byte after the header.
  if (!cf_seek(file, 0, 0) || cf_read(header, sizeof header, file) != sizeof header) {
    return refuse(file_name, "shorter than a stream container header");
  }
  byte_reader in(header, sizeof header);
  uint32_t magic = in.u32();
  uint16_t version = in.u16();
  uint16_t count = in.u16();
  uint32_t names_size = in.u32();
  uint32_t data_offset = in.u32();
  uint32_t file_size = in.u32();
  uint32_t reserved = in.u32();
  if (magic != STREAM2_FILE_MAGIC) return refuse(file_name, "not a stream container (wrong magic)");
  if (version != STREAM2_FILE_VERSION) return refuse(file_name, "unsupported stream container version");
  if (reserved != 0) return refuse(file_name, "reserved header word is not zero");
  if (count == 0 || count > STREAM2_FILE_MAX_PRIMS) return refuse(file_name, "prim count out of range");
  if (file_size != cf_get_size(file)) return refuse(file_name, "file size differs from its header (truncated?)");
  // 64-bit arithmetic, so a huge names_size cannot wrap the sum into a plausible small one.
  uint64_t directory_end = STREAM2_FILE_HEADER_SIZE + uint64_t{count} * STREAM2_FILE_ENTRY_SIZE + names_size;
  if (names_size == 0 || data_offset != align_up(directory_end, STREAM2_FILE_PART_ALIGN) || data_offset > file_size) {
    return refuse(file_name, "directory and data offsets do not match the layout");
  }
  // The checks above put directory_end at or before data_offset and that inside the real file, so
  // a bad header cannot ask for more memory than the file's size.
  std::vector<uint8_t> directory(directory_end - STREAM2_FILE_HEADER_SIZE);
  if (cf_read(directory.data(), directory.size(), file) != directory.size()) {
    return refuse(file_name, "directory runs past the end of the file");
  }
  const char* names = reinterpret_cast<const char*>(directory.data()) + size_t{count} * STREAM2_FILE_ENTRY_SIZE;
  // With a NUL in the last byte, strlen from any offset inside the table stops within it.
  if (names[names_size - 1] != 0) return refuse(file_name, "names table does not end with a NUL");
  byte_reader entries(directory.data(), size_t{count} * STREAM2_FILE_ENTRY_SIZE);
  // From here on a refusal leaves entries in `out`, some of them not filled in, so use it only
  // after a true return.
  out->resize(count);
  // Carried through all entries, CPU part before GPU part, which is how directory order is
  // enforced.
  uint64_t parts_end = data_offset;
  for (stream2_file_entry& e : *out) {
    uint32_t name_offset = entries.u32();
    e.stream_type = entries.u8();
    uint8_t pad8 = entries.u8();
    uint16_t pad16 = entries.u16();
    e.cpu_offset = entries.u32();
    e.cpu_size = entries.u32();
    e.gpu_offset = entries.u32();
    e.gpu_size = entries.u32();
    if (pad8 || pad16) return refuse(file_name, "reserved entry bytes are not zero");
    if (name_offset >= names_size) return refuse(file_name, "prim name outside the names table");
    size_t length = strlen(names + name_offset);
    // At most 63 characters pass, so the copy with its NUL fits the 64-byte name.
    if (length == 0 || length >= STREAM2_NAME_SIZE) return refuse(file_name, "prim name empty or too long");
    memcpy(e.name, names + name_offset, length + 1);
    if (e.stream_type == 0 || e.stream_type == 255) return refuse(file_name, "prim stream type out of range");
    const char* fault = part_fault(e.cpu_offset, e.cpu_size, &parts_end, file_size);
    if (!fault) fault = part_fault(e.gpu_offset, e.gpu_size, &parts_end, file_size);
    if (fault) return refuse(file_name, fault);
  }
  return true;
}

bool stream2_file_write(data_sink& sink, const stream2_file_prim* prims, int count) {
  // The upper limit also keeps the count within its 16-bit header field.
  if (count <= 0 || count > STREAM2_FILE_MAX_PRIMS) {
    msg_set("stream container: %d prims (1 to %d allowed)", count, STREAM2_FILE_MAX_PRIMS);
    return false;
  }
  uint32_t names_size = 0;
  for (int i = 0; i < count; ++i) {
    const stream2_file_prim& p = prims[i];
    // A null name counts as empty and is refused, so the later loops can use the names freely.
    size_t length = p.name ? strlen(p.name) : 0;
    if (length == 0 || length >= STREAM2_NAME_SIZE || p.stream_type == 0 || p.stream_type == 255) {
      msg_set("stream container: prim %d has a bad name or stream type", i);
      return false;
    }
    names_size += static_cast<uint32_t>(length + 1);
  }
  uint64_t data_offset = align_up(STREAM2_FILE_HEADER_SIZE + size_t(count) * STREAM2_FILE_ENTRY_SIZE + names_size,
                                  STREAM2_FILE_PART_ALIGN);
  uint64_t end = data_offset;
  // Two offsets per prim: CPU at i * 2, GPU at i * 2 + 1.
  std::vector<uint32_t> offsets(size_t(count) * 2);
  for (int i = 0; i < count; ++i) {
    // An empty part gets offset 0, as part_fault demands, and takes no space because `end` is
    // already aligned. For a first prim with data at 4096, 5000 CPU bytes put the GPU part at
    // 12288.
    offsets[i * 2] = prims[i].cpu_size ? static_cast<uint32_t>(end) : 0;
    end = align_up(end + prims[i].cpu_size, STREAM2_FILE_PART_ALIGN);
    offsets[i * 2 + 1] = prims[i].gpu_size ? static_cast<uint32_t>(end) : 0;
    end = align_up(end + prims[i].gpu_size, STREAM2_FILE_PART_ALIGN);
    // Tested after each prim, before anything is written, so the offsets and sizes written below
    // fit their 32-bit fields.
    if (end > UINT32_MAX) {
      msg_set("stream container: larger than 4 GB");
      return false;
    }
  }
  byte_writer out(sink);
  out.u32(STREAM2_FILE_MAGIC);
  out.u16(STREAM2_FILE_VERSION);
  out.u16(static_cast<uint16_t>(count));
  out.u32(names_size);
  out.u32(static_cast<uint32_t>(data_offset));
  // `end` includes the padding after the last part, so it is the length of the finished file,
  // which the reader compares with the real one.
  out.u32(static_cast<uint32_t>(end));
  out.u32(0);
  uint32_t name_offset = 0;
  for (int i = 0; i < count; ++i) {
    out.u32(name_offset);
    out.u8(prims[i].stream_type);
    out.u8(0);
    out.u16(0);
    out.u32(offsets[i * 2]);
    out.u32(static_cast<uint32_t>(prims[i].cpu_size));
    out.u32(offsets[i * 2 + 1]);
    out.u32(static_cast<uint32_t>(prims[i].gpu_size));
    // Must advance just as the names are written below, NUL included: after "ab" the next name
    // starts 3 bytes on.
    name_offset += static_cast<uint32_t>(strlen(prims[i].name) + 1);
  }
  for (int i = 0; i < count; ++i) out.bytes(prims[i].name, strlen(prims[i].name) + 1);
  out.align(STREAM2_FILE_PART_ALIGN);
  for (int i = 0; i < count; ++i) {
    out.bytes(prims[i].cpu, prims[i].cpu_size);
    out.align(STREAM2_FILE_PART_ALIGN);
    out.bytes(prims[i].gpu, prims[i].gpu_size);
    out.align(STREAM2_FILE_PART_ALIGN);
  }
  // The refusals above come before the first byte goes out; a failure here may leave part of a
  // container in the sink.
  if (!out.ok) msg_set("stream container: write failed");
  return out.ok;
}

bool stream2_extension_type(const char* file_name, uint8_t* out_type, bool* out_gpu) {
  const char* ext = extension_of(file_name);
  if (!ext) return false;
  for (const extension_pair& pair : KNOWN) {
    // Rows without a GPU side must skip the comparison. Case is ignored, and the outputs stay
    // untouched when no row matches.
    bool gpu = pair.gpu && strcasecmp(ext, pair.gpu) == 0;
    if (gpu || strcasecmp(ext, pair.cpu) == 0) {
      *out_type = pair.type;
      *out_gpu = gpu;
      return true;
    }
  }
  return false;
}

bool stream2_cpu_partner_name(const char* gpu_name, char* out, size_t capacity) {
  const char* ext = extension_of(gpu_name);
  if (!ext) return false;
  for (const extension_pair& pair : KNOWN) {
    if (pair.gpu && strcasecmp(ext, pair.gpu) == 0) {
      // Keeps the stem and swaps the extension: for "a.gchk_pc" the stem is 1 character and the
      // result 9, so `out` needs 10 bytes. The new extension has the table's lower case whatever
      // the input had.
      int n = snprintf(out, capacity, "%.*s%s", static_cast<int>(ext - gpu_name), gpu_name, pair.cpu);
      // snprintf returns the length it wanted, so a result at or above `capacity` means the name
      // was cut short; `out` then holds the cut name.
      return n > 0 && static_cast<size_t>(n) < capacity;
    }
  }
  return false;
}

bool stream2_gpu_partner_name(const char* cpu_name, char* out, size_t capacity) {
  const char* ext = extension_of(cpu_name);
  if (!ext) return false;
  for (const extension_pair& pair : KNOWN) {
    // A CPU-side extension whose row has no GPU side, such as ".layer_pc", matches nothing and
    // ends in false.
    if (pair.gpu && strcasecmp(ext, pair.cpu) == 0) {
      int n = snprintf(out, capacity, "%.*s%s", static_cast<int>(ext - cpu_name), cpu_name, pair.gpu);
      return n > 0 && static_cast<size_t>(n) < capacity;
    }
  }
  return false;
}

bool stream2_extension_at(int index, const char** cpu, const char** gpu, uint8_t* type) {
  // Count up from 0 until this returns false to visit the whole table. The strings handed out are
  // literals and stay valid.
  if (index < 0 || static_cast<size_t>(index) >= sizeof KNOWN / sizeof KNOWN[0]) return false;
  *cpu = KNOWN[index].cpu;
  *gpu = KNOWN[index].gpu;
  *type = KNOWN[index].type;
  return true;
}
