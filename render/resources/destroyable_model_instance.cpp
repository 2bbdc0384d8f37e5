#include "render/resources/destroyable_model_instance.h"

#include <new>

#include "base/message.h"

namespace {

rl_destroyable_model_instance g_models[RL_DESTROYABLE_MODEL_CAPACITY];
rl_destroyable_piece_instance g_pieces[RL_DESTROYABLE_PIECE_CAPACITY];
int g_models_used = 0;
int g_pieces_used = 0;

bool make_items(rl_destroyable_model_instance* model, int count) {
  delete[] model->items;
  model->items = nullptr;
  model->item_count = 0;
  if (count <= 0) return msg_set("destroyable model: no items"), false;
  model->items = new (std::nothrow) rl_model_item[count];
  if (!model->items) return msg_set("destroyable model: no memory for %d items", count), false;
  model->item_count = count;
  return true;
}

}  // namespace

rl_destroyable_model_instance* rl_destroyable_model_take() {
  for (rl_destroyable_model_instance& m : g_models) {
    if (m.in_use) continue;
    m = rl_destroyable_model_instance{};
    m.in_use = true;
    ++g_models_used;
    return &m;
  }
  return nullptr;
}

bool rl_destroyable_model_init(rl_destroyable_model_instance* model, const rl_mesh* mesh, const void* material_map,
                               const rl_model_transform* records, int count, const uint32_t* visible,
                               int visible_count) {
  if (!model || !records || visible_count < 0 || (visible_count && !visible)) {
    return msg_set("destroyable model: bad build lists"), false;
  }
  if (!make_items(model, count)) return false;
  model->mesh = mesh;
  model->material_map = material_map;
  for (int i = 0; i < count; ++i) {
    model->items[i].transform = records[i].transform;
    model->items[i].flags = records[i].flags;
    model->items[i].group = records[i].index;
  }
  rl_destroyable_model_set_modes(model, visible, visible_count, RL_ITEM_SHOWN);
  return true;
}

bool rl_destroyable_model_share(rl_destroyable_model_instance* model, const rl_destroyable_model_instance* root,
                                const uint32_t* items, int count) {
  if (!model || !root || root->item_count <= 0) return msg_set("destroyable model: no root model to share"), false;
  if (!make_items(model, root->item_count)) return false;
  for (int i = 0; i < root->item_count; ++i) {
    model->items[i] = root->items[i];
    model->items[i].mode = RL_ITEM_HIDDEN;
  }
  model->mesh = root->mesh;
  model->material_map = root->material_map;
  model->shared_root = root;
  rl_destroyable_model_set_modes(model, items, count, RL_ITEM_SHOWN);
  return true;
}

bool rl_destroyable_model_clone(rl_destroyable_model_instance* model, const rl_destroyable_model_instance* donor,
                                const void* material_map, const uint32_t* items, int count) {
  if (!rl_destroyable_model_share(model, donor, items, count)) return false;
  model->shared_root = donor->shared_root ? donor->shared_root : donor;
  model->material_map = material_map;
  return true;
}

void rl_destroyable_model_set_transforms(rl_destroyable_model_instance* model, const rl_model_transform* records,
                                         int count) {
  if (!model || !records) return;
  for (int i = 0; i < count; ++i) {
    if (records[i].index >= static_cast<uint32_t>(model->item_count)) continue;
    model->items[records[i].index].transform = records[i].transform;
    model->items[records[i].index].flags = records[i].flags;
  }
}

void rl_destroyable_model_set_modes(rl_destroyable_model_instance* model, const uint32_t* items, int count,
                                    uint8_t mode) {
  if (!model || !items) return;
  for (int i = 0; i < count; ++i)
    if (items[i] < static_cast<uint32_t>(model->item_count)) model->items[items[i]].mode = mode & 3;
}

void rl_destroyable_model_stop_item_effects(rl_destroyable_model_instance* model, uint32_t item, int32_t ms) {
  (void)ms;
  if (model && item < static_cast<uint32_t>(model->item_count)) ++model->items[item].effect_stops;
}

void rl_destroyable_model_add_decal(rl_destroyable_model_instance* model, const uint8_t* record) {
  if (model && record) ++model->decal_count;
}

void rl_destroyable_model_set_transform(rl_destroyable_model_instance* model, const vector3& position,
                                        const matrix33& orientation) {
  if (!model) return;
  model->position = position;
  model->orientation = orientation;
}

void rl_destroyable_model_release(rl_destroyable_model_instance* model) {
  if (!model || !model->in_use) return;
  delete[] model->items;
  for (rl_destroyable_piece_instance& p : g_pieces)
    if (p.in_use && p.model == model) p.model = nullptr;
  *model = rl_destroyable_model_instance{};
  --g_models_used;
}

int rl_destroyable_model_visible_count(const rl_destroyable_model_instance* model) {
  if (!model) return 0;
  int count = 0;
  for (int i = 0; i < model->item_count; ++i) count += model->items[i].mode != RL_ITEM_HIDDEN;
  return count;
}

bool rl_destroyable_model_item_shown(const rl_destroyable_model_instance* model, uint32_t item) {
  return model && item < static_cast<uint32_t>(model->item_count) && model->items[item].mode != RL_ITEM_HIDDEN;
}

int rl_destroyable_model_pool_capacity() { return RL_DESTROYABLE_MODEL_CAPACITY; }
int rl_destroyable_model_pool_free() { return RL_DESTROYABLE_MODEL_CAPACITY - g_models_used; }

rl_destroyable_piece_instance* rl_destroyable_piece_take(const rl_mesh* mesh, const void* material_map,
                                                         int32_t submesh) {
  for (rl_destroyable_piece_instance& p : g_pieces) {
    if (p.in_use) continue;
    p = rl_destroyable_piece_instance{};
    p.mesh = mesh;
    p.material_map = material_map;
    p.submesh = submesh;
    p.in_use = true;
    ++g_pieces_used;
    return &p;
  }
  return nullptr;
}

void rl_destroyable_piece_hand_to(rl_destroyable_piece_instance* piece, rl_destroyable_model_instance* model) {
  if (!piece || !model) return;
  piece->model = model;
  ++model->handed_pieces;
}

void rl_destroyable_piece_release(rl_destroyable_piece_instance* piece) {
  if (!piece || !piece->in_use) return;
  if (piece->model && piece->model->handed_pieces > 0) --piece->model->handed_pieces;
  *piece = rl_destroyable_piece_instance{};
  --g_pieces_used;
}

int rl_destroyable_piece_live_count() { return g_pieces_used; }
