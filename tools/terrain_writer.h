#pragma once
// Writes terrain (".cterrain_pc" + ".gterrain_pc"), terrain subzone (".ctmesh_pc" + ".gtmesh_pc")
// and landmark LOD (".clandmark_pc" + ".glandmark_pc") file pairs (docs/formats.md, "Terrain
// files"). A terrain is made from a height array of a zone: the ground collision height field,
// nine low-detail patches meshed from it, and the nine subzones' high-detail meshes.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/matrix.h"
#include "base/vector.h"
#include "tools/collision_writer.h"
#include "tools/mesh_writer.h"
#include "world/level/foliage.h"

struct terrain_height_map {
  int width = 0, depth = 0;    // samples along x and z
  float spacing = 1.0f;        // metres between samples
  std::vector<float> heights;  // depth rows of width samples; row j at z = origin.z + j x spacing
  float at(int i, int j) const { return heights[size_t(j) * size_t(width) + size_t(i)]; }
};

struct terrain_static_object_desc {
  std::string chunk;
  vector3 position;
  matrix33 orientation;
};

struct terrain_stitch_desc {
  std::array<uint32_t, 4> values{};
  std::string name;
};

struct terrain_desc {
  uint32_t version = 31;
  vector3 origin;  // the zone's minimum corner
  terrain_height_map ground;
  bool with_ground = true;
  std::vector<std::string> textures;
  std::vector<std::string> foliage_meshes;
  std::vector<material_record_desc> materials;  // the terrain's material list (B)
  material_record_desc terrain_material;
  material_record_desc second_material;
  std::vector<std::string> material_names;  // destruction material names
  std::vector<terrain_static_object_desc> static_objects;
  std::vector<terrain_stitch_desc> stitches;
  int patch_step = 8;  // samples between low-detail patch vertices
  // Skirts on every piece: the low-detail patches carry their own, each subzone gets a skirt mesh
  // and a "_Road" stitch record with one seam per edge (see terrain_skirt_mesh).
  bool skirts = false;
  // Foliage: the layers and, per layer, 64 x 64 density bytes (row x 64 + column; 0: no patch)
  // with every one-metre square occupied; optionally fixed placements per layer and cell.
  std::vector<foliage_layer> foliage_layers;
  std::vector<std::vector<uint8_t>> foliage_density;
  struct fixed_placements {
    int layer = 0, column = 0, row = 0;
    std::vector<foliage_placement> placements;
  };
  std::vector<fixed_placements> foliage_fixed;
  // The collision models (the first becomes the terrain's collision body) and one shape per
  // further collision entry, each entry getting its own body when the zone takes the terrain.
  std::vector<collision_shape_desc> collision_models;
  std::vector<collision_shape_desc> collision_entries;
  // The navigation section (tools/nav_writer.h), its offsets counted from its own first byte; the
  // writer moves them to file offsets. Empty: a section without meshes.
  std::vector<uint8_t> navigation;
};

struct terrain_files {
  std::vector<uint8_t> cpu, gpu;
  // Where the sections of interest start in the CPU file (fixtures damage them).
  uint32_t record_offset = 0;
  uint32_t ground_offset = 0;
  uint32_t models_offset = 0;
  uint32_t entries_offset = 0;
  uint32_t static_objects_offset = 0;
};

// False with a reason when a record cannot be stored (sizes, counts, a bad height map).
bool terrain_write(const terrain_desc& desc, terrain_files* out);

struct subzone_seam_desc {
  uint32_t submesh = 0;
  vector3 position;
};

struct subzone_stitch_desc {
  std::string name;
  uint32_t piece_count = 0;
  std::vector<subzone_seam_desc> seams;
  vector3 position;
  matrix33 orientation;
};

struct subzone_mesh_desc {
  uint32_t instance_count = 1;  // one instance per sub-mesh 0..n-1
  vector3 position;
  mesh_record_desc mesh;
  material_record_desc material;
};

struct subzone_desc {
  uint32_t version = 31;
  uint32_t number = 0;  // 0..8: column + 3 x row inside the zone
  vector3 position;     // the subzone's minimum corner
  mesh_record_desc main_mesh;
  vector3 box_min, box_max;
  bool with_skirt = false;
  mesh_record_desc skirt_mesh;
  std::vector<subzone_stitch_desc> stitches;
  std::vector<subzone_mesh_desc> meshes;
};

bool subzone_write(const subzone_desc& desc, terrain_files* out);

// The mesh of a rectangle of the height map (samples [i0, i1] x [j0, j1] every `step`), in
// coordinates relative to `base`; false when the vertices overflow 16-bit indices. With a
// `skirt_coarse_step` the piece carries its own skirt on its four edges (terrain_skirt_mesh).
bool terrain_mesh_from_heights(const terrain_height_map& map, int i0, int j0, int i1, int j1, int step,
                               const vector3& base, mesh_record_desc* out, int skirt_coarse_step = 0);

// Pieces of different detail do not meet exactly along a shared edge: the coarser one runs straight
// between every `coarse_step`-th sample where the finer one follows the samples in between. A skirt
// closes that gap: one vertical strip per edge of the rectangle (through the same samples as the
// piece's own edge, every `step`), hanging from the edge and facing out of the piece, as deep as
// the ground between two coarse samples of that edge rises and falls, plus a metre. Whichever
// piece's edge is the higher one there, its skirt covers the gap as seen from the lower one.
// The skirt mesh of a subzone has one LOD of one sub-mesh per edge (south j0, east i1, north j1,
// west i0); a seam's sub-mesh index picks the edge.
constexpr int TERRAIN_SKIRT_EDGES = 4;
bool terrain_skirt_mesh(const terrain_height_map& map, int i0, int j0, int i1, int j1, int step, int coarse_step,
                        const vector3& base, mesh_record_desc* out);

// The nine subzones of a terrain, meshed from its ground (every `step` samples); with the
// terrain's skirts, each with its skirt mesh and the stitch record whose seams place it.
bool terrain_subzones_from(const terrain_desc& terrain, int step, std::vector<subzone_desc>* out);

struct landmark_desc {
  uint32_t version = 1;
  vector3 box_min, box_max;
  vector3 position;
  mesh_record_desc mesh;
  material_record_desc material;
};

bool landmark_write(const landmark_desc& desc, terrain_files* out);

// A plain material record (no textures, one vector) for fixtures and the tool.
material_record_desc terrain_plain_material(uint32_t name_crc);

// Reads a terrain description (`zvktool terrain create`'s XML) without its navigation section;
// false with a reason.
bool terrain_description_read(const std::string& desc_file, terrain_desc* d, std::string* error);
