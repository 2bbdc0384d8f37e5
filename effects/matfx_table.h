#pragma once
// The material effect table "matfx.xtbl" (up to 32 named effects, each a stack of up to four
// layers: a material streamed in for the effect, or the object's own material, "Base") and the
// effect material maps built from it: for each pair (own material map of a mesh, effect) in use,
// one map whose materials are layered materials drawing the effect's layers over the mesh's own
// material. The maps are shared and reference counted, and registered with the renderer's
// material library before they are drawn. Main thread only.

#include <cstdint>

#include "render/resources/layered_material.h"

struct rl_material_map;
struct stream2_container;
struct xml_node;

constexpr const char* MATFX_FILE = "matfx.xtbl";
constexpr int MATFX_ROWS_MAX = 32;
constexpr int MATFX_LAYERS_MAX = 4;
constexpr int MATFX_NAME_SIZE = 64;
constexpr int MATFX_FILENAME_SIZE = 256;
constexpr int MATERIAL_MAP_LIBRARY_SIZE = 32;
// The most materials of an own map an effect map is built for.
constexpr int MATFX_MAP_MATERIALS_MAX = 64;

// Layer flags, bit by bit as the table names them.
constexpr uint32_t MATFX_LAYER_STENCIL_WRITE = 0x1;
constexpr uint32_t MATFX_LAYER_STENCIL_TEST = 0x2;
constexpr uint32_t MATFX_LAYER_STENCIL_CLEAR = 0x4;
constexpr uint32_t MATFX_LAYER_ADDITIVE_BLENDING = 0x8;
// The flags a layered material is given.
constexpr uint32_t MATFX_LAYER_PASSED_ON = MATFX_LAYER_STENCIL_WRITE | MATFX_LAYER_ADDITIVE_BLENDING;

struct material_effect_layer {
  char material_name[MATFX_NAME_SIZE] = {};  // the material file's name; empty for a base layer
  int32_t material_index = -1;               // the material's position in its file; -1 for a base layer
  uint32_t flags = 0;
};

struct material_effect_info {
  char name[MATFX_NAME_SIZE] = {};
  int32_t layer_count = 0;
  material_effect_layer layers[MATFX_LAYERS_MAX];
  stream2_container* container = nullptr;  // holds the layer materials once preloaded
};

// Reads "matfx.xtbl" (the table empties first). False with a reason naming the file when it is
// missing or damaged; a damaged effect keeps what was read of it.
bool material_effect_table_load();
// The same from a parsed table (`label` names the file in messages); the table check's reader.
bool material_effect_table_read(const xml_node* table, const char* label);
// Forgets every row and the kept indices (every effect map must be released first).
void material_effect_table_clear();
int material_effect_count();
const material_effect_info* material_effect_info_from_index(int index);
// The row of the name (case kept as the table's hash does it), -1 when none or null.
int material_effect_find(const char* name);
// "reconstructor_shards"; with `shards` that, else "nanorifle_damage". Looked up once.
int material_effect_reconstructor_shards();
int material_effect_weapon_hit(bool shards);

// The streaming the layer materials come from; tests install their own.
struct matfx_stream_set {
  // The container named `container_name` holding the material files ("NAME.mat_pc"), found or
  // requested; null when none can be had.
  stream2_container* (*request)(const char* container_name, const char* const* material_files, int count);
  // Loads the stream list "NAME.slw3".
  void (*preload_list)(const char* list_name);
};
// Null entries take the defaults (the streaming system's package set "material_effects").
void matfx_stream_set_install(const matfx_stream_set& set);
void matfx_stream_set_reset();
// Streams each effect's layer materials into its container "matfx_NAME".
bool material_effect_table_preload();
// The stream lists of the row's layer materials (items that name a material effect).
void material_effect_preload_layers(int index);

// One effect map: the own map and effect index are its key.
struct material_map_library_entry {
  rl_material_map* own_map = nullptr;
  uint16_t matfx_index = 0;
  rl_material_map* effect_map = nullptr;
  int32_t ref_count = 0;
  uint32_t handles[MATFX_MAP_MATERIALS_MAX] = {};
  uint32_t count = 0;
  rl_layered_material* materials[MATFX_MAP_MATERIALS_MAX] = {};
  // Per material its layers (a base layer's handle is the own material's).
  rl_material_layer layers[MATFX_MAP_MATERIALS_MAX][MATFX_LAYERS_MAX] = {};
  int32_t layer_count = 0;
  uint8_t registered = 0;
  bool in_use = false;
  material_map_library_entry* pending_next = nullptr;
};

// Finds or builds the effect map of (effect, own map), adding a reference; null with a reason
// when the effect is outside the table, the own map is null or too big, or a pool is full.
material_map_library_entry* material_map_library_get(int matfx_index, rl_material_map* own_map);
// Drops a reference; the last one destroys the entry (its materials leave the library).
void material_map_library_release(material_map_library_entry* entry);
// Registers the entry's layered materials with the material library and points the effect map at
// their handles. False when a registration is refused (the entry stays pending).
bool material_map_library_register(material_map_library_entry* entry);
// Registers every entry still waiting (the render world's pre-render list runs it).
void material_effect_register_pending();
// Entries in use; entries waiting for registration.
int material_map_library_live_count();
int material_map_library_pending_count();
// The number of materials of a map (0 without one).
uint32_t material_map_material_count(const rl_material_map* map);

// Registers the table check of the material effect table (effects' registry).
bool matfx_table_check_register();
