#pragma once
// Writers of the render asset files: character, static and foliage mesh files (a header with the
// mesh block, the mesh record, the material key block, the material records with their shared
// parameter data, and each kind's own blocks), stand-alone material files ("mat_pc") and rig
// images (".rig_pc"). Tests build fixtures with them and `zvktool mesh`, `material` and `rig`
// write them from descriptions. The layouts are in docs/formats.md.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/matrix.h"
#include "tools/mesh_writer.h"

enum mesh_file_kind { MESH_FILE_STATIC, MESH_FILE_CHARACTER, MESH_FILE_FOLIAGE };

struct mesh_file_tag_desc {
  std::string name;  // stored as its name_crc
  matrix43 transform;
};

struct mesh_file_desc {
  mesh_file_kind kind = MESH_FILE_STATIC;
  mesh_record_desc mesh;                         // foliage meshes store it as a single block
  std::vector<material_record_desc> materials;   // in material-number order
  std::vector<uint8_t> user_block;               // the block at byte 32; none when empty
  std::vector<mesh_file_tag_desc> tags;          // static meshes
  bool tag_list = true;                          // static meshes: write the list even when empty
  std::vector<uint8_t> collision;                // static meshes: a collision block; none when empty
  std::vector<uint32_t> bone_map;                // character meshes
  std::vector<std::array<float, 6>> records24;   // character meshes: 24-byte records as floats
  std::vector<std::array<float, 10>> records40;  // character meshes: 40-byte records as floats
};

// The magic and version of each kind, and the extensions of its two halves (GPU null for foliage).
uint32_t mesh_file_magic(mesh_file_kind kind);
uint32_t mesh_file_version(mesh_file_kind kind);
const char* mesh_file_cpu_extension(mesh_file_kind kind);
const char* mesh_file_gpu_extension(mesh_file_kind kind);

// The CPU-side image and (character and static meshes) the GPU-side image. False with a reason.
bool mesh_file_write(const mesh_file_desc& desc, std::vector<uint8_t>* cpu, std::vector<uint8_t>* gpu);
// A material file: magic 0xB01DFACE, version 1, the key block, the records, the shared data.
bool material_file_write(const std::vector<material_record_desc>& materials, std::vector<uint8_t>* out);

struct rig_bone_desc {
  std::string name;
  int32_t parent = -1;
  vector3 bind;         // the bone's bind position in model space
  vector3 from_parent;  // its offset from the parent
};
struct rig_tag_desc {
  std::string name;
  int32_t bone = 0;
  matrix43 transform;
};
struct rig_desc {
  std::string name;  // at most 31 characters
  std::vector<rig_bone_desc> bones;
  std::vector<rig_tag_desc> tags;
};
// A rig image: the 64-byte header, the bone word table, the 36-byte bones, the 60-byte tags and
// the string area. False with a reason for a name of 32 characters or more.
bool rig_image_write(const rig_desc& desc, std::vector<uint8_t>* out);
