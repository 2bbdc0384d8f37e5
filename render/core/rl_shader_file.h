#pragma once
// Shader files (".fxo_gl"): a 52-byte header, the sampler, float-parameter, boolean-parameter,
// vertex-shader, pixel-shader and technique tables (the resident part), then the shader programs,
// each at a multiple of 16 and made of GLSL 330 core source (ASCII) ended by a zero byte. The layout is in
// docs/formats.md. The reader checks every count, position and index against the file before
// use and parses the tables into the records below.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/core/rl_sampler_cache.h"

constexpr uint32_t RL_SHADER_MAGIC = 0x4B42A1EEu;
constexpr uint32_t RL_SHADER_VERSION = 7;
constexpr uint32_t RL_SHADER_HEADER_SIZE = 52;
constexpr uint32_t RL_SHADER_SAMPLER_SIZE = 16;
constexpr uint32_t RL_SHADER_PARAM_SIZE = 8;
constexpr uint32_t RL_SHADER_VERTEX_RECORD_SIZE = 8;
constexpr uint32_t RL_SHADER_PIXEL_RECORD_SIZE = 4;
constexpr uint32_t RL_SHADER_TECHNIQUE_SIZE = 12;
constexpr uint32_t RL_SHADER_GROUP_COUNT = 4;
// Texture registers a sampler may name (the byte holds 0..31; there are 16 slots).
constexpr uint32_t RL_SHADER_SAMPLER_REGISTERS = 16;

struct rl_shader_sampler_record {
  uint32_t name = 0;  // name_crc of the sampler's name
  // Filters and addresses as stored; the register byte holds the register in bits 0..4 and,
  // once loaded, the border kind in bits 5..7.
  rl_shader_sampler sampler;
  uint8_t border_kind = 0;  // 0 white, 2 opaque black, any other transparent black
};

// Float parameter value bytes: first register, a byte not read, element count, registers per
// element.
struct rl_shader_param {
  uint32_t name = 0;
  uint32_t value = 0;
};

struct rl_shader_program {
  uint32_t size = 0;    // bytes of source with its zero byte; 0: no program
  uint32_t word = 0;    // passed to the device with the source
  uint32_t offset = 0;  // where the source starts in the file
};

struct rl_shader_technique {
  int16_t vertex = -1;  // vertex-shader index, -1 none
  int16_t pixel = -1;   // pixel-shader index, -1 none
  uint32_t name = 0;
};

struct rl_shader_file {
  int8_t group_first[RL_SHADER_GROUP_COUNT] = {-1, -1, -1, -1};
  std::vector<rl_shader_sampler_record> samplers;
  std::vector<rl_shader_param> floats;
  std::vector<rl_shader_param> bools;
  std::vector<rl_shader_program> vertex;
  std::vector<rl_shader_program> pixel;
  std::vector<rl_shader_technique> techniques;
  uint32_t resident_size = 0;  // bytes of the header and tables
};

enum class rl_shader_file_status { ok, not_shader, old_version, damaged };

// GLSL 330's source characters: printable ASCII and the white-space controls (tab, line feed,
// vertical tab, form feed, carriage return). A program holding any other byte is damaged.
bool rl_shader_glsl_character(uint8_t c);
// Bytes of the resident part for these counts.
uint32_t rl_shader_resident_size(uint32_t samplers, uint32_t floats, uint32_t bools, uint32_t vertex, uint32_t pixel,
                                 uint32_t techniques);
// Checks the header and parses the tables. `damaged` leaves the reason in the thread's message
// buffer (without the file's name); the other failures leave it untouched.
rl_shader_file_status rl_shader_file_parse(const uint8_t* data, size_t size, rl_shader_file* out);
// The source of a program record (within the file checked by the parse).
inline const char* rl_shader_source(const uint8_t* data, const rl_shader_program& program) {
  return reinterpret_cast<const char*>(data + program.offset);
}
