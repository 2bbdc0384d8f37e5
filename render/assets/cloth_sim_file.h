#pragma once
// Cloth simulation files (".sim_pc"): a little-endian header of 84 bytes, then the particles
// (36 bytes each, pinned ones first), the distance constraints (16 bytes) and the collision
// capsules (52 bytes). The reader checks every count, index and capsule bit against the file and
// fills native records; the three address words of the header are kept as they were read.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/vector.h"

constexpr size_t CLOTH_SIM_HEADER_SIZE = 84;
constexpr size_t CLOTH_SIM_PARTICLE_SIZE = 36;
constexpr size_t CLOTH_SIM_CONSTRAINT_SIZE = 16;
constexpr size_t CLOTH_SIM_CAPSULE_SIZE = 52;
constexpr size_t CLOTH_SIM_NAME_SIZE = 28;
// Particle links and primary constraints are signed bytes, capsule sets are 32-bit masks.
constexpr int CLOTH_SIM_MAX_PARTICLES = 128;
constexpr int CLOTH_SIM_MAX_CONSTRAINTS = 1024;
constexpr int CLOTH_SIM_MAX_CAPSULES = 32;
constexpr int CLOTH_SIM_MAX_SUBSTEPS = 16;
constexpr int CLOTH_SIM_MAX_BONE = 127;

struct cloth_sim_particle {
  int8_t bone = -1;     // -1: none
  int8_t link = -1;     // the particle whose bone a boneless particle follows; -1 none
  int8_t primary = -1;  // primary constraint; -1 none
  uint8_t pad = 0;
  uint32_t collide_mask = 0;  // bit k: collides with capsule k
  float wind_weight = 0.0f;
  vector3 rest;    // in its bone's frame, or the owner's
  vector3 normal;  // for one-sided collisions
};

struct cloth_sim_constraint {
  uint16_t a = 0, b = 0;
  uint32_t collide_mask = 0;  // bit k: the edge collides with capsule k
  float rest_length = 0.0f;
  float tolerance = 0.0f;  // as a fraction of the rest length
};

struct cloth_sim_capsule {
  int32_t bone = -1;      // -1: the owner's root
  int32_t unbounded = 0;  // non-zero: no test against the length
  float radius = 0.0f;
  float length = 0.0f;
  vector3 offset;
  vector3 axis;
  vector3 reference;  // for one-sided collisions
};

struct cloth_sim_file {
  uint32_t first_word = 0;  // not read by the game
  char name[CLOTH_SIM_NAME_SIZE + 1] = {};
  int32_t substeps = 1;
  float rest_damping = 0.0f;
  float wind_scale = 0.0f;
  float calm_wind_max = 0.0f;
  float gravity_scale = 0.0f;
  float fast_damping = 0.0f;  // damping complement at speed, and share of the owner's motion handed on
  int32_t pinned_count = 0;
  int32_t free_count = 0;
  uint32_t address_words[3] = {};  // as stored; the game does not use them
  std::vector<cloth_sim_particle> particles;
  std::vector<cloth_sim_constraint> constraints;
  std::vector<cloth_sim_capsule> capsules;
  int highest_bone = -1;  // of particles and capsules
};

// Reads a whole file. False, with a reason naming `file_name`, for a file that is cut short, too
// long, or holds a count, index, bit or value outside what the rest of the file allows.
bool cloth_sim_parse(const char* file_name, const void* data, size_t size, cloth_sim_file* out);
