#pragma once
// Writes chunk file pairs (".cchk_pc" + ".gchk_pc", or the stitch pair) from a description of a
// pre-fractured building: destruction materials by name, pieces (boxes or convex point sets),
// links (listed, or found between pieces whose boxes touch), groups, general objects, object
// instances, tags and lights. The writer builds what the game reads: the piece hierarchy, the
// state image, the collision block (one shape per piece, then the general objects' boxes) and a
// render mesh of one sub-mesh per piece with one render material per destruction material.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/matrix.h"
#include "base/vector.h"

constexpr float CHUNK_LINK_TOLERANCE = 0.01f;  // boxes this close count as touching
constexpr int CHUNK_TREE_LEAF_SIZE = 4;

struct chunk_piece_desc {
  vector3 position;                        // of the piece's shape; a box is centred on it
  vector3 half_extents{0.5f, 0.5f, 0.5f};  // box pieces
  std::vector<vector3> points;             // convex pieces (relative to the position); empty for a box
  int group = 0;
  std::string material;  // destruction material name
  bool indestructible = false;
  bool non_structural = false;
  bool shatter = false;
  int32_t hit_points = -1;  // -1: the default (docs/formats.md)
};

struct chunk_link_desc {
  int a = 0;
  int b = 0;
  float area = -1.0f;  // below 0: the pieces' contact area
};

struct chunk_group_desc {
  std::string name;
  matrix33 orientation;
};

struct chunk_extra_desc {
  uint32_t a_count = 0;
  uint32_t b_count = 0;
};

struct chunk_destroyable_desc {
  std::vector<chunk_piece_desc> pieces;
  std::vector<chunk_link_desc> links;
  bool auto_links = false;  // add links between every pair of touching pieces not listed
  float link_tolerance = CHUNK_LINK_TOLERANCE;
  std::vector<chunk_group_desc> groups;  // at least one (a default group is made when empty)
  bool has_extra = false;
  chunk_extra_desc extra;
  // A hierarchy of one piece per level in piece order, in place of the balanced one (content
  // that tests the reader's depth limit).
  bool chain_hierarchy = false;
};

struct chunk_general_object_desc {
  std::string name;
  vector3 body_a;
  vector3 body_b;
  bool has_box = false;  // a collision box of these half extents (its shape index follows the pieces')
  vector3 half_extents{0.5f, 0.5f, 0.5f};
  int32_t shape = -1;         // explicit collision shape index (-1: the box's, else none)
  int32_t second_shape = -1;  // -1 none
  int16_t submesh = -1;
  int16_t second_submesh = -1;
  // When set, the render mesh gets a LOD record drawing the box in this chunk material, and the
  // object's sub-mesh names it.
  std::string material;
};

struct chunk_instance_desc {
  uint32_t key = 0;
  std::string name;
  int32_t index = 0;
  bool destroyable = false;
};

struct chunk_tag_desc {
  matrix43 transform;
  std::string name;
  std::string parent;
};

struct chunk_light_desc {
  std::string name;
};

struct chunk_desc {
  uint32_t version = 55;  // written as given (tests of the version check)
  uint32_t content_stamp = 0;
  std::vector<std::string> materials;  // destruction materials; pieces name them
  // The render tint of each material by name (red green blue opacity); a material not named here
  // takes a light tint drawn from its name.
  std::vector<std::pair<std::string, std::array<float, 4>>> material_tints;
  std::vector<chunk_destroyable_desc> destroyables;
  std::vector<chunk_general_object_desc> general_objects;
  std::vector<chunk_instance_desc> instances;
  std::vector<chunk_tag_desc> tags;
  std::vector<chunk_light_desc> lights;
  int32_t static_shape = -1;
};

struct chunk_files {
  std::vector<uint8_t> cpu;
  std::vector<uint8_t> gpu;
};

// Piece boxes in building space.
void chunk_piece_box(const chunk_piece_desc& piece, vector3* min, vector3* max);
// The default initial hit points of a piece: 0x7FFFFFFF when indestructible, else the volume
// times 1000, truncated, at least 1.
int32_t chunk_piece_default_hit_points(const chunk_piece_desc& piece);
// Volume of the piece's box (convex pieces: of their points' box).
float chunk_piece_volume(const chunk_piece_desc& piece);

// The links of a destroyable: the listed ones, then (with auto_links) every touching pair not
// listed; areas filled in.
std::vector<chunk_link_desc> chunk_links_resolved(const chunk_destroyable_desc& d);

// Both files; false with a reason in the thread's message for a description that cannot be
// stored (an unknown material, a piece group or link piece out of range, too many pieces).
bool chunk_write(const chunk_desc& desc, chunk_files* out);
