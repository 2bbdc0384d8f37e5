#pragma once
// Landmark levels of detail: single low-detail meshes streamed with their territory (".clandmark_pc"
// + ".glandmark_pc", magic 0xAB16B10B, version 1) and shown as landmark instances while loaded. A
// table of 100 slots keyed by the file name's stri_hash holds the loaded ones.

#include <cstddef>
#include <cstdint>

#include "base/vector.h"

struct rl_mesh;
struct rl_material;
struct rl_material_map;
struct rl_instance;

constexpr uint32_t LANDMARK_MAGIC = 0xAB16B10Bu;
constexpr uint32_t LANDMARK_VERSION = 1;
constexpr int LANDMARK_SLOTS = 100;
constexpr size_t LANDMARK_RECORD_SIZE = 64;

struct landmark_record {
  uint32_t key = 0;  // stri_hash of the file name
  vector3 box_min, box_max;
  vector3 position;
  rl_instance* instance = nullptr;
  rl_mesh* mesh = nullptr;
  rl_material* material = nullptr;  // null when its record does not read
  uint32_t handle = 0xffffffffu;
  rl_material_map* material_map = nullptr;
  bool used = false;
};

// Load callback of "Landmark LOD" (stream type 22). False with "Failed to load landmark LOD %s"
// for a bad header or mesh; false without a message when no instance or slot is free.
bool landmark_lod_load(const char* name, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size);
void landmark_lod_unload(const char* name);
const landmark_record* landmark_lod_find(const char* name);
int landmark_lod_count();
