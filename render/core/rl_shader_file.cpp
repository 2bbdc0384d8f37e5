/*
 * Checks a shader file held in memory and parses it into tables that later code can index without
 * checking again. The parse walks one cursor through the header and the tables in file order, then
 * places the vertex programs and after them the pixel programs behind the tables. Counts are
 * checked before anything is sized by them, and technique indices against the program counts. Only
 * offsets are recorded for the sources, so the file's bytes must stay in memory until the device
 * objects are made.
 */
#include "render/core/rl_shader_file.h"

#include "base/byte_stream.h"
#include "base/message.h"

namespace {

// Rounds up to a multiple: 17 with alignment 16 gives 32, and 32 stays 32.
uint64_t align_up(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// The position of the first byte before the source's zero byte that GLSL does not allow, or -1.
int64_t bad_source_byte(const uint8_t* source, uint32_t size) {
  // The last byte is left out because it is the terminator; a zero byte any earlier is reported,
  // so the source has no hidden tail after its first zero.
  for (uint32_t i = 0; i + 1 < size; ++i) {
    if (!rl_shader_glsl_character(source[i])) return i;
  }
  return -1;
}

// Program records of one kind: each nonzero size at the next multiple of 16, ended by a zero
// byte, inside the file.
bool place_programs(std::vector<rl_shader_program>& programs, const uint8_t* data, size_t size, uint64_t* offset,
                    const char* kind) {
  for (size_t i = 0; i < programs.size(); ++i) {
    rl_shader_program& p = programs[i];
    // An absent program takes no room and keeps its place in the table, so technique indices still
    // match.
    if (p.size == 0) continue;
    // With tables of 116 bytes the first program starts at 128; if it is 50 bytes long it ends at
    // 178 and the next starts at 192.
    uint64_t start = align_up(*offset, 16);
    // The start is compared first, so the subtraction cannot wrap below zero.
    if (start > size || p.size > size - start) {
      msg_set("%s shader %zu (%u bytes) runs past the end of the file (%zu bytes).", kind, i, p.size, size);
      return false;
    }
    if (data[start + p.size - 1] != 0) {
      msg_set("%s shader %zu is not ended by a zero byte.", kind, i);
      return false;
    }
    if (int64_t at = bad_source_byte(data + start, p.size); at >= 0) {
      msg_set("%s shader %zu has byte 0x%02X at source offset %lld, which GLSL source cannot hold.", kind, i,
              data[start + uint64_t(at)], static_cast<long long>(at));
      return false;
    }
    p.offset = uint32_t(start);
    *offset = start + p.size;
  }
  return true;
}

}  // namespace

bool rl_shader_glsl_character(uint8_t c) { return (c >= 0x20 && c < 0x7F) || (c >= 0x09 && c <= 0x0D); }

uint32_t rl_shader_resident_size(uint32_t samplers, uint32_t floats, uint32_t bools, uint32_t vertex, uint32_t pixel,
                                 uint32_t techniques) {
  // One sampler, two floats, one boolean, one vertex shader, one pixel shader and one technique
  // give 52 + 16 + 24 = 92, then 104 with the program records and 116 with the technique. The sum
  // is made in 64 bits and capped at the end, so huge counts cannot wrap to a small size.
  uint64_t size = RL_SHADER_HEADER_SIZE + uint64_t(samplers) * RL_SHADER_SAMPLER_SIZE +
                  uint64_t(floats + bools) * RL_SHADER_PARAM_SIZE;
  size = align_up(size, 4) + uint64_t(vertex) * RL_SHADER_VERTEX_RECORD_SIZE +
         uint64_t(pixel) * RL_SHADER_PIXEL_RECORD_SIZE;
  size = align_up(size, 4) + uint64_t(techniques) * RL_SHADER_TECHNIQUE_SIZE;
  size = align_up(size, 4);
  return size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
}

rl_shader_file_status rl_shader_file_parse(const uint8_t* data, size_t size, rl_shader_file* out) {
  *out = {};
  byte_reader in(data, size);
  // The size test comes first so that the magic and version words are there to read.
  if (size < 8 || in.u32() != RL_SHADER_MAGIC) return rl_shader_file_status::not_shader;
  if (in.u32() != RL_SHADER_VERSION) return rl_shader_file_status::old_version;
  if (size < RL_SHADER_HEADER_SIZE) {
    msg_set("The file is %zu bytes, shorter than the %u-byte header.", size, RL_SHADER_HEADER_SIZE);
    return rl_shader_file_status::damaged;
  }
  in.skip(4);
  int32_t samplers = in.i16(), floats = in.i16(), bools = in.i16();
  int32_t vertex = in.i8(), pixel = in.i8();
  in.skip(20);  // table positions: filled at load
  for (int8_t& first : out->group_first) first = in.i8();
  in.skip(4);
  int32_t techniques = in.i32();
  // The counts are signed in the file; a negative one would turn into a huge size in the casts
  // below.
  if (samplers < 0 || floats < 0 || bools < 0 || vertex < 0 || pixel < 0 || techniques < 0) {
    msg_set("A table count is negative (samplers %d, floats %d, booleans %d, vertex %d, pixel %d, techniques %d).",
            samplers, floats, bools, vertex, pixel, techniques);
    return rl_shader_file_status::damaged;
  }
  uint64_t resident = rl_shader_resident_size(uint32_t(samplers), uint32_t(floats), uint32_t(bools), uint32_t(vertex),
                                              uint32_t(pixel), uint32_t(techniques));
  // Bounds every resize below by the real length of the file, so a forged or broken count cannot
  // ask for more records than the bytes could hold.
  if (resident > size) {
    msg_set("The tables need %llu bytes; the file has %zu.", static_cast<unsigned long long>(resident), size);
    return rl_shader_file_status::damaged;
  }
  out->resident_size = uint32_t(resident);
  out->samplers.resize(size_t(samplers));
  for (rl_shader_sampler_record& s : out->samplers) {
    s.name = in.u32();
    s.sampler.register_byte = in.u8();
    in.skip(1);
    s.sampler.address_u = in.u8(), s.sampler.address_v = in.u8(), s.sampler.address_w = in.u8();
    s.sampler.min_filter = in.u8(), s.sampler.mag_filter = in.u8(), s.sampler.mip_filter = in.u8();
    s.border_kind = in.u8();
    in.skip(3);
    // Only the low five bits are read as the register; the upper three are replaced by the
    // record's own border kind below.
    uint32_t reg = s.sampler.register_byte & 0x1F;
    if (reg >= RL_SHADER_SAMPLER_REGISTERS) {
      msg_set("A sampler names texture register %u; there are %u.", reg, RL_SHADER_SAMPLER_REGISTERS);
      return rl_shader_file_status::damaged;
    }
    // The loader keeps the border kind in bits 5..7 of the register byte.
    s.sampler.register_byte = uint8_t(reg | (s.border_kind & 7) << 5);
  }
  out->floats.resize(size_t(floats));
  for (rl_shader_param& p : out->floats) p.name = in.u32(), p.value = in.u32();
  out->bools.resize(size_t(bools));
  for (rl_shader_param& p : out->bools) p.name = in.u32(), p.value = in.u32();
  in.align(4);
  out->vertex.resize(size_t(vertex));
  for (rl_shader_program& p : out->vertex) p.size = in.u32(), p.word = in.u32();
  out->pixel.resize(size_t(pixel));
  for (rl_shader_program& p : out->pixel) p.size = in.u32();
  in.align(4);
  out->techniques.resize(size_t(techniques));
  for (size_t i = 0; i < out->techniques.size(); ++i) {
    rl_shader_technique& t = out->techniques[i];
    t.vertex = in.i16(), t.pixel = in.i16(), t.name = in.u32();
    in.skip(4);
    // Here -1 means no program for that stage. Binding indexes the shader lists with these values
    // and tests only for a negative one, so the upper bound must hold from here on.
    if (t.vertex < -1 || t.vertex >= vertex || t.pixel < -1 || t.pixel >= pixel) {
      msg_set("Technique %zu names vertex shader %d and pixel shader %d; the file has %d and %d.", i, t.vertex, t.pixel,
              vertex, pixel);
      return rl_shader_file_status::damaged;
    }
  }
  if (!in.ok) {
    msg_set("The tables run past the end of the file.");
    return rl_shader_file_status::damaged;
  }
  // Vertex and pixel programs share this running offset, so the vertex programs must be placed
  // first.
  uint64_t offset = resident;
  if (!place_programs(out->vertex, data, size, &offset, "Vertex") ||
      !place_programs(out->pixel, data, size, &offset, "Pixel")) {
    return rl_shader_file_status::damaged;
  }
  return rl_shader_file_status::ok;
}
