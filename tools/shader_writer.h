#pragma once
// Shader files (".fxo_gl") from GLSL sources and a manifest (docs/formats.md): the writer behind
// `zvktool shader pack`, also used by the tests to make their fixtures.

#include <cstdint>
#include <string>
#include <vector>

#include "render/core/rl_shader_file.h"

struct shader_pack_program {
  std::string name;    // the manifest's name for it (techniques refer to it)
  std::string source;  // GLSL without the device's prelude
  uint32_t word = 0;   // vertex shaders: the word passed to the device
};

struct shader_pack {
  uint32_t version = RL_SHADER_VERSION;  // tests write other versions
  std::vector<rl_shader_sampler_record> samplers;
  std::vector<rl_shader_param> floats;
  std::vector<rl_shader_param> bools;
  std::vector<shader_pack_program> vertex;
  std::vector<shader_pack_program> pixel;
  std::vector<rl_shader_technique> techniques;
  int8_t group_first[RL_SHADER_GROUP_COUNT] = {-1, -1, -1, -1};
};

// The file's bytes. Sources are written with their zero byte; an empty source writes a record
// of size 0 (no program).
std::vector<uint8_t> shader_pack_write(const shader_pack& pack);

// Reads a manifest; sources are read relative to the manifest's folder. False with the reason
// (naming the line) in `error`.
bool shader_manifest_read(const char* path, shader_pack* out, std::string* error);
