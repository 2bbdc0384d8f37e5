#pragma once
// A destroyable building's static data, read once from its chunk: pieces (boxes, positions, mass,
// material), the pieces' collision shapes, the links between pieces with their strengths, piece
// groups with their orientations, the piece hierarchy (a box tree over all pieces) and the state
// image that every new run-time state buffer starts from. The block in the chunk file is checked
// throughout and parsed into the native records below; the file's pointer words become indices
// and offsets.

#include <cstddef>
#include <cstdint>

#include "base/geometry.h"
#include "base/matrix.h"
#include "base/vector.h"

#include <new>

struct kit_shape;

// A zeroed array for a record parsed from a file; null when there is no memory (an empty array
// still gets one element, so that null always means failure).
template <typename T>
T* destroyable_new_array(uint64_t count) {
  return new (std::nothrow) T[count ? count : 1]();
}

constexpr size_t DESTROYABLE_HEAD_SIZE = 44;
constexpr size_t DESTROYABLE_PIECE_SIZE = 64;
constexpr size_t DESTROYABLE_PIECE_SHAPE_SIZE = 12;
constexpr size_t DESTROYABLE_LINK_SIZE = 16;
constexpr size_t DESTROYABLE_GROUP_SIZE = 60;
constexpr size_t DESTROYABLE_NODE_SIZE = 20;
constexpr size_t DESTROYABLE_STATE_HEAD_SIZE = 20;
constexpr size_t DESTROYABLE_PIECE_STATE_SIZE = 36;
constexpr size_t DESTROYABLE_LINK_STATE_SIZE = 4;
constexpr size_t DESTROYABLE_GROUP_STATE_SIZE = 12;
// The box tree is walked with a stack of this many nodes: deeper hierarchies are refused.
constexpr int DESTROYABLE_TREE_STACK = 256;
constexpr float DESTROYABLE_MIN_VOLUME = 0.004f;  // volumes above this are multiplied by the density
constexpr int32_t DESTROYABLE_UNBREAKABLE = 0x7FFFFFFF;
constexpr uint16_t DESTROYABLE_NO_SHAPE = 0xFFFF;
constexpr uint16_t DESTROYABLE_SHAPE_SLOTS = 0x7FFF;

// Piece flags.
constexpr uint8_t PIECE_SHATTER = 0x02;
constexpr uint8_t PIECE_NON_STRUCTURAL = 0x08;
constexpr uint8_t PIECE_INDESTRUCTIBLE = 0x20;
constexpr uint8_t PIECE_SHATTERS = 0x40;
// Link flags.
constexpr uint8_t LINK_BOTH_INDESTRUCTIBLE = 0x02;
constexpr uint8_t LINK_ONE_SHATTERS = 0x04;

struct destroyable_piece {
  vector3 box_min;
  vector3 box_max;
  vector3 position;  // of the piece's collision shape
  vector3 center_of_mass;
  float mass = 0.0f;  // the volume in the file
  uint16_t group = 0;
  uint32_t link_list = 0;  // index of its first entry in the base's link lists
  uint8_t material_id = 255;
  int8_t impact_type = -1;
  uint8_t link_count = 0;
  uint8_t flags = 0;
};

struct destroyable_piece_shape {
  kit_shape* child = nullptr;             // the positioned shape, made by destroyable_base_resolve_shapes
  uint16_t shape = DESTROYABLE_NO_SHAPE;  // packfile index in the file, shape-table slot after load
  uint16_t submesh = 0;
  uint32_t material_key = 0;  // cleared once the material id is known
};

struct destroyable_link {
  int32_t strength = 0;
  float area = 0.0f;
  int16_t piece_a = 0;
  int16_t piece_b = 0;
  uint8_t flags = 0;
};

struct destroyable_group {
  uint32_t name_crc = 0;
  matrix33 orientation;
  uint16_t first_piece = 0;
};

// A node of the piece hierarchy: count -1 empty, 0 inner, n > 0 a leaf of n piece indices.
// `link` is, for an inner node, the index of its first child (the second follows it); for a
// leaf, the index of its first item.
struct destroyable_node {
  int32_t count = -1;
  bbox16 box;
  uint32_t link = 0;
};

struct destroyable_base {
  uint32_t piece_count = 0;
  destroyable_piece* pieces = nullptr;
  destroyable_piece_shape* piece_shapes = nullptr;
  uint16_t* link_lists = nullptr;  // every piece's list, in piece order
  uint32_t link_list_size = 0;
  uint32_t link_count = 0;
  destroyable_link* links = nullptr;
  uint32_t group_count = 0;
  destroyable_group* groups = nullptr;
  // The hierarchy: nodes[0] is the root; the file's depth-first order is kept.
  uint32_t node_count = 0;
  destroyable_node* nodes = nullptr;
  uint32_t item_count = 0;
  int32_t* items = nullptr;
  uint32_t hierarchy_depth = 0;
  // The state image: piece states (36 bytes), link states (4) and group states (12) at their
  // offsets; a piece state's link-list word is an offset into the image.
  uint32_t state_pieces = 0;
  uint32_t state_links = 0;
  uint32_t state_groups = 0;
  uint32_t state_size = 0;
  uint8_t* state_image = nullptr;
  uint32_t arena_size = 0;  // the file's wrapper arena length
  float structural_mass = 0.0f;
  uint32_t block_offset = 0;  // where the block starts in its file, and its length
  uint32_t block_size = 0;
};

// Reads the block at the next multiple of 16 from `*pos` of the CPU file and advances `*pos` past
// it (16-aligned). Null, with "Please fix chunk" and the file name in the thread's message buffer,
// when a count, index, offset or size is out of range or the hierarchy is deeper than the
// traversal stack. Materials come from the program's material tables.
destroyable_base* destroyable_base_read(const uint8_t* cpu, size_t cpu_size, size_t* pos, const char* file_name);
// Drops the child shapes and frees the base.
void destroyable_base_free(destroyable_base* base);

// The initial strength of a link between two pieces; marks a piece whose material is
// indestructible with PIECE_INDESTRUCTIBLE.
int32_t destroyable_link_strength(uint8_t material_a, uint8_t material_b, destroyable_piece* a, destroyable_piece* b,
                                  float area);
// The strength of a link of the area between two materials: the area in 1/256 units (at least 1)
// times the weaker material's link strength, in 1/256 units; unbreakable when both materials are
// indestructible. Piece links and the dynamic links between movers share it.
int32_t destroyable_material_link_strength(uint8_t material_a, uint8_t material_b, float area);

// The largest face of the two boxes' overlap; for boxes apart, the area of their silhouettes'
// intersection seen along the line between their centres (0 when they do not meet).
float destroyable_piece_contact_area(const bbox& a, const bbox& b);

// Looks up a shape-table slot (null for none) and the physics layer's empty shape.
using destroyable_shape_lookup = kit_shape* (*)(uint16_t slot);
// Builds each piece's child shape: convex kinds behind a translate wrapper (group rows within
// 0.999 of the axes) or a transform wrapper, other shapes as they are. False when the kit cannot
// make a wrapper (the children made so far stay and are dropped by _release_shapes).
bool destroyable_base_resolve_shapes(destroyable_base* base, destroyable_shape_lookup lookup);
void destroyable_base_release_shapes(destroyable_base* base);

// The state image's words.
int32_t destroyable_state_piece_hit_points(const destroyable_base* base, uint32_t piece);
int32_t destroyable_state_link_strength(const destroyable_base* base, uint32_t link);
