#pragma once
// Morph files (".cmorph_pc" + ".gmorph_pc") from native records, and the records from the text
// description that `zvktool morph create` reads (docs/formats.md, "Morph descriptions").

#include <cstdint>
#include <string>
#include <vector>

#include "base/vector.h"
#include "render/resources/morph.h"

struct morph_target_desc {
  uint32_t name_checksum = 0;
  std::vector<vector3> offsets;  // kind 0: one offset a vertex
  vector3 position_scale{1, 1, 1};
  vector3 normal_scale{1, 1, 1};
  std::vector<rl_morph_entry> entries;  // kind 1
};

struct morph_desc {
  uint32_t version = RL_MORPH_VERSION;
  uint32_t kind = RL_MORPH_KIND_OFFSETS;
  std::vector<morph_target_desc> targets;
};

// The CPU part and the GPU part (empty for kind 1) of the record, laid out as the reader expects.
void morph_write(const morph_desc& desc, std::vector<uint8_t>* cpu, std::vector<uint8_t>* gpu);

// A kind-1 entry of a delta in metres under a target's position scale, and a normal delta in -1..1.
rl_morph_entry morph_entry_make(uint16_t vertex, const vector3& delta, const vector3& scale, const vector3& normal);

// Builds a morph from a description; every vertex index is checked against its "vertices"
// statement (the mesh's vertex count). False with "line N: reason" in `error`.
bool morph_desc_build_text(const char* text, morph_desc* out, std::string* error);
