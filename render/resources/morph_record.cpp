// Reading a morph record into its native form: every count is checked against the bytes left in
// its image before anything is allocated, and every size is computed in 64 bits.
#include <cmath>
#include <cstring>
#include <new>

#include "base/message.h"
#include "render/resources/morph.h"

namespace {

// `alignment` must be a power of two for the mask to work: 20 aligned to 16 gives 35 & ~15 = 32.
size_t align_up(size_t at, size_t alignment) { return (at + alignment - 1) & ~(alignment - 1); }

// A bounds-checked read position in one image. `fits` needs `at` <= `size`, since its unsigned
// subtraction would otherwise wrap to a huge remainder; `rl_morph_read` therefore checks each
// starting position before its cursor is used.
struct image_cursor {
  const uint8_t* data;
  size_t size;
  size_t at;

  // Rounds the offset from the image start, not the address, and leaves `at` alone when the
  // padding would run past the end.
  bool align(size_t alignment) {
    const size_t next = align_up(at, alignment);
    if (next > size) return false;
    at = next;
    return true;
  }
  bool fits(uint64_t bytes) const { return bytes <= size - at; }
  bool u32(uint32_t* out) {
    if (!fits(4)) return false;
    memcpy(out, data + at, 4);
    at += 4;
    return true;
  }
  bool f32(float* out) {
    uint32_t bits;
    if (!u32(&bits)) return false;
    memcpy(out, &bits, 4);
    return true;
  }
  bool vec3(vector3* out) { return f32(&out->x) && f32(&out->y) && f32(&out->z); }
};

// Also frees a half-read record, so a failing path can return this result directly; a null record
// is fine because `delete` ignores it.
rl_morph_record* refuse(rl_morph_record* record, const char* why) {
  rl_morph_record_free(record);
  msg_set("Bad morph record: %s", why);
  return nullptr;
}

bool read_signature(image_cursor& c) {
  uint32_t signature = 0;
  return c.u32(&signature) && signature == RL_MORPH_SIGNATURE;
}

// Kind 0: the GPU part's offsets, target after target.
bool read_offsets(image_cursor& gpu, rl_morph_record* r) {
  uint64_t total = 0;
  for (const rl_morph_target& t : r->targets) total += uint64_t{t.count} * 3;
  // Offsets alone must fit the image, so a huge count is refused before `reserve` asks for memory.
  // Signatures and padding are left to the checks per target.
  if (total * 4 > gpu.size) return false;
  r->offsets.reserve(total);
  for (rl_morph_target& t : r->targets) {
    if (!gpu.align(4) || !read_signature(gpu) || !gpu.align(16) || !gpu.fits(uint64_t{t.count} * 12)) return false;
    // Counted in floats, not vertices: targets of 10 and 5 vertices start at 0 and 30.
    t.first = r->offsets.size();
    const size_t floats = size_t{t.count} * 3;
    r->offsets.resize(t.first + floats);
    // An empty target has nothing to copy and its vector data may be null, but both of its
    // signatures are still required.
    if (floats > 0) memcpy(r->offsets.data() + t.first, gpu.data + gpu.at, floats * 4);
    gpu.at += floats * 4;
    if (!gpu.align(4) || !read_signature(gpu)) return false;
  }
  return true;
}

// Kind 1: each target's entries in the CPU part.
bool read_entries(image_cursor& cpu, rl_morph_record* r) {
  uint64_t total = 0;
  for (const rl_morph_target& t : r->targets) total += t.count;
  if (total * RL_MORPH_ENTRY_SIZE > cpu.size) return false;
  r->entries.reserve(total);
  for (rl_morph_target& t : r->targets) {
    if (!cpu.align(16) || !cpu.fits(uint64_t{t.count} * RL_MORPH_ENTRY_SIZE)) return false;
    // Counted in entries here, unlike the float index of kind 0.
    t.first = r->entries.size();
    for (uint32_t e = 0; e < t.count; ++e) {
      const uint8_t* p = cpu.data + cpu.at + size_t{e} * RL_MORPH_ENTRY_SIZE;
      rl_morph_entry entry;
      memcpy(entry.delta, p, 6);
      memcpy(&entry.vertex, p + 6, 2);
      memcpy(entry.normal, p + 8, 3);
      entry.reserved = p[11];
      r->entries.push_back(entry);
    }
    // Moved once for the whole target; the `fits` ahead of the loop covered all its entries.
    cpu.at += size_t{t.count} * RL_MORPH_ENTRY_SIZE;
    if (!cpu.align(16)) return false;
  }
  return true;
}

}  // namespace

void rl_morph_record_free(rl_morph_record* record) { delete record; }

rl_morph_record* rl_morph_read(const uint8_t* cpu, size_t cpu_size, size_t* cpu_at, const uint8_t* gpu, size_t gpu_size,
                               size_t* gpu_at) {
  if (!cpu || !cpu_at || reinterpret_cast<uintptr_t>(cpu) % 4 != 0)
    return refuse(nullptr, "the CPU image is not on a 4-byte boundary");
  image_cursor c{cpu, cpu_size, *cpu_at};
  if (c.at > c.size || !c.align(4) || !c.fits(RL_MORPH_HEADER_SIZE)) return refuse(nullptr, "no room for its header");
  uint32_t signature = 0, version = 0, kind = 0, target_count = 0, ignored = 0;
  // The results of these reads can be ignored because `fits` has already covered all 20 header
  // bytes.
  c.u32(&signature);
  c.u32(&version);
  c.u32(&kind);
  c.u32(&target_count);
  c.u32(&ignored);
  // Tested ahead of the signature, so data with both wrong gets the version message.
  if (version != RL_MORPH_VERSION) {
    msg_set("Morph version is (%d).  Expecting current version is (%d).", static_cast<int>(version),
            static_cast<int>(RL_MORPH_VERSION));
    return nullptr;
  }
  if (signature != RL_MORPH_SIGNATURE) return refuse(nullptr, "wrong signature");
  if (kind != RL_MORPH_KIND_OFFSETS && kind != RL_MORPH_KIND_TARGETS) return refuse(nullptr, "unknown kind");
  image_cursor g{gpu, gpu_size, gpu_at ? *gpu_at : 0};
  if (kind == RL_MORPH_KIND_OFFSETS &&
      (!gpu || !gpu_at || gpu == cpu || reinterpret_cast<uintptr_t>(gpu) % 16 != 0 || g.at > g.size))
    return refuse(nullptr, "a static morph needs a GPU image of its own on a 16-byte boundary");

  const size_t target_size = kind == RL_MORPH_KIND_OFFSETS ? RL_MORPH_OFFSETS_TARGET_SIZE : RL_MORPH_SPARSE_TARGET_SIZE;
  // Bounds `target_count` before the `resize` below (100 sparse targets need 3600 bytes left) and
  // lets the table loop ignore the results of its reads.
  if (!c.align(4) || !c.fits(uint64_t{target_count} * target_size)) return refuse(nullptr, "truncated target table");
  rl_morph_record* r = new (std::nothrow) rl_morph_record;
  if (!r) return refuse(nullptr, "out of memory");
  r->kind = kind;
  r->targets.resize(target_count);
  for (rl_morph_target& t : r->targets) {
    c.u32(&t.name_checksum);
    c.u32(&t.count);
    if (kind == RL_MORPH_KIND_TARGETS) {
      c.vec3(&t.position_scale);
      c.vec3(&t.normal_scale);
    }
    // Steps over the last word of the row, which completes 12 bytes for kind 0 (4 + 4 + 4) and 36
    // for kind 1 (8 + 24 + 4).
    c.u32(&ignored);
  }
  const bool body = kind == RL_MORPH_KIND_OFFSETS ? read_offsets(g, r) : read_entries(c, r);
  if (!body) return refuse(r, kind == RL_MORPH_KIND_OFFSETS ? "offsets past the GPU image" : "entries past the image");
  // For kind 0 the CPU cursor still stands right behind the target table, as the body came from
  // the GPU image.
  if (!c.align(4) || !read_signature(c)) return refuse(r, "no closing signature");
  *cpu_at = c.at;
  // Cursors are handed back only on success, so a refused record leaves the caller's positions
  // unchanged. Kind 1 does not touch `gpu_at`, which may then be null.
  if (kind == RL_MORPH_KIND_OFFSETS) *gpu_at = g.at;
  return r;
}

void rl_morph_pack_offset(const float offset[3], uint8_t out[RL_MORPH_DELTA_SIZE]) {
  for (int a = 0; a < 3; ++a) {
    float words = offset[a] * RL_MORPH_DELTA_UNITS;
    // Without this test the clamp would turn NaN into 32767, because `fmin` returns its other
    // argument.
    if (!(words == words)) words = 0.0f;  // NaN moves nothing
    // Cut towards zero and clamped before the cast, since converting an out-of-range float to an
    // integer is undefined. An offset of 0.5 gives 4096; 5.0 gives 40960 and is stored as 32767.
    const int16_t w = static_cast<int16_t>(std::fmax(-32767.0f, std::fmin(32767.0f, std::trunc(words))));
    memcpy(out + 2 * a, &w, 2);
  }
  out[6] = out[7] = 0;
  out[8] = out[9] = out[10] = out[11] = RL_MORPH_NORMAL_REST;
}
