#pragma once
// The render model of a destroyable building: one transformable item per piece and one per piece
// group, each with a 2-bit visibility mode, drawn from the building chunk's mesh; and the model
// instance of one piece drawn on its own (a piece fading out or moving back into place).
//
// MINIMAL: the destroyable model renderer is not built. The instances here keep what the building
// code hands them (items, transforms, modes, decals, effect stops) as records that callers and
// tests read; nothing is drawn.

#include <cstdint>

#include "base/matrix.h"

struct rl_mesh;

constexpr int RL_DESTROYABLE_MODEL_CAPACITY = 1024;
constexpr int RL_DESTROYABLE_PIECE_CAPACITY = 512;
// Item visibility modes.
constexpr uint8_t RL_ITEM_HIDDEN = 0;
constexpr uint8_t RL_ITEM_SHOWN = 3;
// Transform record flags.
constexpr uint32_t RL_ITEM_NOT_OWNED = 0x1;  // drawn by another mover of the family, or hidden
constexpr uint32_t RL_ITEM_SHATTERS = 0x2;   // a group item one of whose pieces shatters

// A transform record: at a build `index` is the item's group, in updates the item itself.
struct rl_model_transform {
  matrix43 transform;
  uint32_t flags = 0;
  uint32_t index = 0;
};

struct rl_model_item {
  matrix43 transform;
  uint32_t flags = 0;
  uint32_t group = 0;
  uint8_t mode = RL_ITEM_HIDDEN;
  int32_t effect_stops = 0;  // times the effects at the item were stopped
};

struct rl_destroyable_model_instance {
  const rl_mesh* mesh = nullptr;
  const void* material_map = nullptr;
  const rl_destroyable_model_instance* shared_root = nullptr;  // whose mesh this one draws
  rl_model_item* items = nullptr;
  int32_t item_count = 0;
  int32_t decal_count = 0;
  int32_t handed_pieces = 0;  // piece instances handed to the model
  vector3 position;
  matrix33 orientation;
  bool in_use = false;
};

// A model from the pool, empty; null when none is free.
rl_destroyable_model_instance* rl_destroyable_model_take();
// Items from the transform records (index = group), shown when listed in `visible`; false with a
// reason for a bad list or no memory.
bool rl_destroyable_model_init(rl_destroyable_model_instance* model, const rl_mesh* mesh, const void* material_map,
                               const rl_model_transform* records, int count, const uint32_t* visible,
                               int visible_count);
// Draws the family root's mesh for the listed items (shown); false when the root has no items.
bool rl_destroyable_model_share(rl_destroyable_model_instance* model, const rl_destroyable_model_instance* root,
                                const uint32_t* items, int count);
// A copy of the donor's items with the material map, the listed items shown and the rest hidden.
bool rl_destroyable_model_clone(rl_destroyable_model_instance* model, const rl_destroyable_model_instance* donor,
                                const void* material_map, const uint32_t* items, int count);
// Records with `index` naming the item; indices outside the model are skipped.
void rl_destroyable_model_set_transforms(rl_destroyable_model_instance* model, const rl_model_transform* records,
                                         int count);
void rl_destroyable_model_set_modes(rl_destroyable_model_instance* model, const uint32_t* items, int count,
                                    uint8_t mode);
// Stops the effects attached at the item over `ms`.
void rl_destroyable_model_stop_item_effects(rl_destroyable_model_instance* model, uint32_t item, int32_t ms);
void rl_destroyable_model_add_decal(rl_destroyable_model_instance* model, const uint8_t* record);
void rl_destroyable_model_set_transform(rl_destroyable_model_instance* model, const vector3& position,
                                        const matrix33& orientation);
void rl_destroyable_model_release(rl_destroyable_model_instance* model);
int rl_destroyable_model_visible_count(const rl_destroyable_model_instance* model);
bool rl_destroyable_model_item_shown(const rl_destroyable_model_instance* model, uint32_t item);
int rl_destroyable_model_pool_capacity();
int rl_destroyable_model_pool_free();

// One piece drawn on its own from a mesh, a material map and a sub-mesh.
struct rl_destroyable_piece_instance {
  const rl_mesh* mesh = nullptr;
  const void* material_map = nullptr;
  int32_t submesh = -1;
  float alpha = 1.0f;
  bool translucent = false;
  bool changed = false;
  vector3 position;
  matrix33 orientation;
  rl_destroyable_model_instance* model = nullptr;  // the model it was handed to
  bool in_use = false;
};

// Null when none is free.
rl_destroyable_piece_instance* rl_destroyable_piece_take(const rl_mesh* mesh, const void* material_map,
                                                         int32_t submesh);
void rl_destroyable_piece_hand_to(rl_destroyable_piece_instance* piece, rl_destroyable_model_instance* model);
void rl_destroyable_piece_release(rl_destroyable_piece_instance* piece);
int rl_destroyable_piece_live_count();
