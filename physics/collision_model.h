#pragma once
// Collision-model blocks: the shapes that terrain, chunk, mesh, effect and vehicle assets embed.
// A block starts with the owner's 8 header bytes, its total size (u32 at 8) and its shape count
// (u32 at 12); our own shape list follows from offset 16 (docs/formats.md, "Collision-model
// blocks"). Loading parses the whole list into records, builds kit shapes from them (the kit
// builds the meshes' trees from the geometry) and registers them in the shape registry; a block
// with any fault is refused whole and registers nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/matrix.h"
#include "base/vector.h"

struct kit_shape;

constexpr uint32_t COLLISION_MODEL_HEADER_SIZE = 16;
constexpr uint32_t COLLISION_LIST_MAGIC = 0x4C43565Au;  // "ZVCL"
constexpr uint32_t COLLISION_LIST_VERSION = 1;
constexpr int COLLISION_LIST_MAX_DEPTH = 4;        // lists inside lists
constexpr int COLLISION_LIST_MAX_CHILDREN = 256;   // the kit's list capacity
constexpr uint32_t COLLISION_MESH_MAX_VERTICES = 65536;  // u16 indices
constexpr int COLLISION_HEIGHT_FIELD_MAX_SIDE = 4096;

enum collision_shape_kind : uint32_t {
  COLLISION_SHAPE_BOX = 1,
  COLLISION_SHAPE_SPHERE = 2,
  COLLISION_SHAPE_CAPSULE = 3,
  COLLISION_SHAPE_CYLINDER = 4,
  COLLISION_SHAPE_CONVEX = 5,
  COLLISION_SHAPE_MESH = 6,
  COLLISION_SHAPE_HEIGHT_FIELD = 7,
  COLLISION_SHAPE_LIST = 8,
};

// "box", "sphere", ...; "?" for an unknown kind.
const char* collision_shape_kind_name(uint32_t kind);

struct collision_list_child;

// One shape as the block stores it; which fields count depends on the kind.
struct collision_shape_desc {
  uint32_t kind = COLLISION_SHAPE_BOX;
  vector3 half_extents;  // box
  vector3 a, b;          // capsule, cylinder ends
  float radius = 0.0f;   // sphere, capsule, cylinder
  float convex_radius = 0.01f;  // box, cylinder, convex, mesh
  std::vector<vector3> vertices;  // convex, mesh
  std::vector<vector4> planes;    // convex: normal (x, y, z) and distance (w), normal out of the shape
  std::vector<uint16_t> triangles;  // mesh: a, b, c per triangle
  int width = 0, depth = 0;         // height field samples along x and z
  vector3 scale{1.0f, 1.0f, 1.0f};  // height field spacing along x and z, height factor in y
  std::vector<float> heights;       // height field: depth rows of width samples
  std::vector<collision_list_child> children;  // list
};

struct collision_list_child {
  vector3 position;
  matrix33 orientation;
  uint32_t filter_info = 0;
  collision_shape_desc shape;
};

struct collision_model {
  uint8_t owner_header[8] = {};
  uint32_t total_size = 0;
  std::vector<collision_shape_desc> shapes;
};

// Parses a block of `available` bytes: the header, then the whole shape list, every count, size,
// index and value checked. False with a reason (thread message) for any fault.
bool collision_model_parse(const uint8_t* block, size_t available, collision_model* out);
// A kit shape (one reference, the caller's) for a parsed record; null with a reason.
kit_shape* collision_shape_build(const collision_shape_desc& desc);

// Loads a block: parses it, builds its shapes and registers them in order. Out: the block's total
// size, its shape count, and each shape's registry index (`indices` may be null; otherwise it holds
// `index_capacity` entries). A count of 0 loads nothing and succeeds. On any fault (a damaged
// block, a shape the kit refuses, too few free registry slots, too small an index array) nothing
// is registered and the answer is false with a reason.
bool physkit_packfile_load(const uint8_t* block, size_t available, int* indices, int index_capacity,
                           uint32_t* out_size, uint32_t* out_count);
