// The building render model's items over destroyable model instances (item = chunk index, its
// LOD record the item of the same number), and the model instance of one debris piece.
#include <cmath>
#include <cstring>
#include <vector>

#include "base/message.h"
#include "base/quaternion.h"
#include "render/assets/decal_library.h"
#include "render/resources/destroyable_model_instance.h"
#include "render/resources/mesh.h"
#include "render/resources/object_pool.h"
#include "render/scene/decal_request.h"
#include "render/scene/decals.h"
#include "render/scene/scene_membership.h"

namespace {

// The valid items of a list as a chunk list.
std::vector<int16_t> chunk_list(const rl_destroyable_model_instance* model, const uint32_t* items, int count) {
  std::vector<int16_t> out;
  if (model == nullptr || model->shared == nullptr || items == nullptr) return out;
  for (int i = 0; i < count; ++i) {
    // The chunk list holds signed 16-bit numbers, so an item must be below the chunk count and at
    // most 0x7FFF. One that is not is dropped on its own and the rest of the list still counts.
    if (items[i] < static_cast<uint32_t>(model->shared->chunk_count) && items[i] <= 0x7FFF) {
      out.push_back(static_cast<int16_t>(items[i]));
    }
  }
  return out;
}

// Shows or hides all the listed items in one call. A null model, a null list or a list without a
// valid item becomes an empty chunk list, and the instance is then left untouched.
void show(rl_destroyable_model_instance* model, const uint32_t* items, int count, bool shown) {
  std::vector<int16_t> list = chunk_list(model, items, count);
  if (list.empty()) return;
  rl_destroyable_model_instance_set_chunk_visibility(model, shown, list.data(), static_cast<int32_t>(list.size()),
                                                     false);
}

// The record sits at the position chunk_in_run gives for the item, which need not be the item
// number. An item with no position gives null, so callers test the result before they use it.
rl_compound_part* record(const rl_destroyable_model_instance* model, uint32_t item) {
  if (model == nullptr || item > 0xFFFF) return nullptr;
  int32_t at = model->chunk_in_run(static_cast<int32_t>(item));
  return at < 0 ? nullptr : &model->shared->chunks[at];
}

// Every item of the root, hidden, then the listed ones shown.
bool copy_of(rl_destroyable_model_instance* model, rl_destroyable_model_instance* root, rl_material_map* map,
             const uint32_t* items, int count) {
  if (model == nullptr || root == nullptr || root->shared == nullptr) {
    return msg_set("destroyable model: no root model to share"), false;
  }
  std::vector<rl_part_description> d(static_cast<size_t>(root->shared->chunk_count));
  for (int32_t c = 0; c < root->shared->chunk_count; ++c) {
    // A chunk the root cannot describe still gets a default description, so that every later chunk
    // keeps its number in the copy.
    if (!root->get_part(&d[c], c)) d[c] = rl_part_description{};
    d[c].lod = static_cast<uint32_t>(c);
    // The root's own visibility must not carry over: what the copy shows is decided by the item
    // list alone, in the show call after the init.
    d[c].flags &= ~RL_PART_DESC_SHOWN;
  }
  if (!rl_destroyable_model_instance_init(model, root->mesh, map, nullptr, d.data(), static_cast<int32_t>(d.size()),
                                          nullptr, 0)) {
    return false;
  }
  show(model, items, count, true);
  return true;
}

// Fixed pool of pieces. Callers hold pointers into this array, so entries are reused in place and
// never moved; in_use marks a taken one and g_pieces_used follows it.
rl_destroyable_piece_instance g_pieces[RL_DESTROYABLE_PIECE_CAPACITY];
int g_pieces_used = 0;

// Models placed since the last hand-off, with the transform each takes then.
struct placed_model {
  rl_destroyable_model_instance* model = nullptr;
  vector3 position;
  matrix33 orientation;
};
// Only the first g_placed_count entries are live. They have no gaps, and a model has at most one
// entry.
placed_model g_placed[RL_DESTROYABLE_PLACE_CAPACITY];
int g_placed_count = 0;

void forget_placement(const rl_destroyable_model_instance* model) {
  for (int i = 0; i < g_placed_count; ++i) {
    if (g_placed[i].model != model) continue;
    // The last entry fills the hole, so order is not kept: with three entries, removing entry 0
    // moves entry 2 there and leaves two. One removal is enough because a model is never queued
    // twice.
    g_placed[i] = g_placed[--g_placed_count];
    return;
  }
}

}  // namespace

// The new instance is filled by init, share or clone. These refuse a null model, so a failed take
// can be passed straight on to them.
rl_destroyable_model_instance* rl_destroyable_model_take() { return rl_destroyable_model_instance::create(); }

bool rl_destroyable_model_init(rl_destroyable_model_instance* model, const rl_mesh* mesh, const void* material_map,
                               const rl_model_transform* records, int count, const uint32_t* visible,
                               int visible_count) {
  // At least one record is needed. The visible list may be null only when its count is zero, which
  // builds the model without showing any item from it.
  if (model == nullptr || records == nullptr || count <= 0 || visible_count < 0 || (visible_count && !visible)) {
    return msg_set("destroyable model: bad build lists"), false;
  }
  std::vector<rl_part_description> d(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    d[i].orientation = records[i].transform.orientation;
    d[i].position = records[i].transform.position;
    // The place in the list is the item number and also the LOD record number. The record's own
    // index field is not read here, unlike in rl_destroyable_model_set_transforms.
    d[i].lod = static_cast<uint32_t>(i);
  }
  auto* map = static_cast<rl_material_map*>(const_cast<void*>(material_map));
  if (!rl_destroyable_model_instance_init(model, const_cast<rl_mesh*>(mesh), map, nullptr, d.data(), count, nullptr,
                                          0)) {
    return false;
  }
  // The marks go onto the chunk records, which can be looked up only once the init has built them.
  for (int i = 0; i < count; ++i) {
    if (records[i].flags & RL_ITEM_NOT_OWNED) rl_destroyable_model_mark_not_owned(model, static_cast<uint32_t>(i));
  }
  show(model, visible, visible_count, true);
  return true;
}

// The copy draws with the root's own material map. A null root is passed on as it is, and copy_of
// reports it.
bool rl_destroyable_model_share(rl_destroyable_model_instance* model, const rl_destroyable_model_instance* root,
                                const uint32_t* items, int count) {
  auto* r = const_cast<rl_destroyable_model_instance*>(root);
  return copy_of(model, r, r ? r->material_map : nullptr, items, count);
}

// Works like rl_destroyable_model_share, but the copy draws with the caller's material map instead
// of the donor's.
bool rl_destroyable_model_clone(rl_destroyable_model_instance* model, const rl_destroyable_model_instance* donor,
                                const void* material_map, const uint32_t* items, int count) {
  auto* map = static_cast<rl_material_map*>(const_cast<void*>(material_map));
  return copy_of(model, const_cast<rl_destroyable_model_instance*>(donor), map, items, count);
}

void rl_destroyable_model_set_transforms(rl_destroyable_model_instance* model, const rl_model_transform* records,
                                         int count) {
  if (model == nullptr || records == nullptr || count <= 0) return;
  std::vector<rl_part_description> d;
  for (int i = 0; i < count; ++i) {
    rl_compound_part* r = record(model, records[i].index);
    // A record for an item the model does not have is skipped, and the others still apply.
    if (r == nullptr) continue;
    rl_part_description one;
    one.orientation = records[i].transform.orientation;
    one.position = records[i].transform.position;
    // The current visibility is written back with the new transform, so moving an item neither
    // shows nor hides it.
    one.flags = r->flags & RL_PART_SHOWN ? RL_PART_DESC_SHOWN : 0u;
    one.index = records[i].index;
    d.push_back(one);
    // The ownership mark is replaced, not added to: a record without RL_ITEM_NOT_OWNED clears a
    // mark set earlier. The chunk's other flags stay.
    r->flags = (r->flags & ~RL_CHUNK_NOT_OWNED) | (records[i].flags & RL_ITEM_NOT_OWNED ? RL_CHUNK_NOT_OWNED : 0u);
  }
  if (!d.empty()) rl_destroyable_model_instance_set_chunks(model, static_cast<int32_t>(d.size()), d.data());
}

void rl_destroyable_model_set_modes(rl_destroyable_model_instance* model, const uint32_t* items, int count,
                                    uint8_t mode) {
  // Only the low two bits of the mode count, so 5 acts as 1. Any value there other than
  // RL_ITEM_HIDDEN shows the items.
  show(model, items, count, (mode & 3) != RL_ITEM_HIDDEN);
}

// Can only set the mark; rl_destroyable_model_set_transforms is the way to clear it. An unknown
// item is ignored.
void rl_destroyable_model_mark_not_owned(rl_destroyable_model_instance* model, uint32_t item) {
  if (rl_compound_part* r = record(model, item)) r->flags |= RL_CHUNK_NOT_OWNED;
}

void rl_destroyable_model_stop_item_effects(rl_destroyable_model_instance* model, uint32_t item, int32_t) {
  if (item <= 0x7FFF) rl_destroyable_model_instance_fade_chunk_effects(model, static_cast<int32_t>(item));
}

bool rl_destroyable_model_decal_decode(const uint8_t* record, decal_request* out) {
  uint32_t key = 0;
  float values[7] = {};  // position x y z, quaternion x y z w
  uint16_t sizes[2] = {};
  // A record takes 36 bytes: the key at 0, seven floats from 4, two 16-bit sizes from 32. They are
  // copied out because the bytes may not be aligned for direct reads.
  std::memcpy(&key, record, 4);
  std::memcpy(values, record + 4, sizeof values);
  std::memcpy(sizes, record + 32, sizeof sizes);
  // This runs before the output is touched, and it keeps a NaN or infinity from spreading through
  // the normalised turn into the whole matrix.
  for (float v : values)
    if (!std::isfinite(v)) return msg_set("building decal: a position or turn that is not finite"), false;
  const int row = decal_info_index_by_checksum(key);
  if (row < 0) return msg_set("building decal: no decal row has the key %08x", key), false;
  // The order matters: defaults first, then the values of the decal row, then the record's own
  // placement and sizes over both.
  decal_request_init(out);
  decal_request_from_info(row, out);
  out->position = {values[0], values[1], values[2]};
  quaternion turn{values[3], values[4], values[5], values[6]};
  // The matrix is a pure rotation only for a quaternion of unit length, and the stored one may be
  // slightly off.
  quaternion_normalize(turn);
  quaternion_to_matrix33(out->orientation, turn);
  // One stored size serves both x and y and spreads 0 to 65535 over 0 to 100, so 13107 gives 20.
  out->size_x = out->size_y = sizes[0] * 100.0f / 65535.0f;
  out->size_z = sizes[1] * 100.0f / 65525.0f;
  out->decal_flag = 1;  // a saved decal is one already applied: it keeps its request flag when placed again
  return true;
}

void rl_destroyable_model_add_decal(rl_destroyable_model_instance* model, const uint8_t* record_bytes) {
  if (model == nullptr || record_bytes == nullptr) return;
  // Counted before the decode, so rl_destroyable_model_decal_count gives the requests made,
  // including those that failed, and not the decals placed.
  ++model->decal_requests;
  decal_request request;
  int32_t group = -1;
  if (!rl_destroyable_model_decal_decode(record_bytes, &request))
    debug_printf("%s\n", thread_scratch_text());
  else if (!rl_decal_create(&request, &group, model))
    debug_printf("building decal: the renderer placed none\n");
}

int rl_destroyable_model_decal_count(const rl_destroyable_model_instance* model) {
  return model ? model->decal_requests : 0;
}

// Takes effect at once, with the scene told only after both values are set. A placement still
// queued for the model is not dropped and will override this at the next
// rl_destroyable_pieces_sync_all.
void rl_destroyable_model_set_transform(rl_destroyable_model_instance* model, const vector3& position,
                                        const matrix33& orientation) {
  if (model == nullptr) return;
  model->set_position(position);
  model->set_orientation(orientation);
  rl_scene_entity_moved(model);
}

// Queues the transform until rl_destroyable_pieces_sync_all applies it. Placing the same model
// again overwrites its entry, so the last call before the hand-off wins.
void rl_destroyable_model_place(rl_destroyable_model_instance* model, const vector3& position,
                                const matrix33& orientation) {
  if (model == nullptr) return;
  placed_model* entry = nullptr;
  for (int i = 0; i < g_placed_count && !entry; ++i)
    if (g_placed[i].model == model) entry = &g_placed[i];
  if (!entry && g_placed_count < RL_DESTROYABLE_PLACE_CAPACITY) entry = &g_placed[g_placed_count++];
  if (!entry) {
    rl_destroyable_model_set_transform(model, position, orientation);  // no slot left: placed at once
    return;
  }
  *entry = {model, position, orientation};
}

int rl_destroyable_model_placements_pending() { return g_placed_count; }

// Drops the queued transforms without applying them; the models stay where they are.
void rl_destroyable_model_placements_clear() { g_placed_count = 0; }

void rl_destroyable_model_release(rl_destroyable_model_instance* model) {
  if (model == nullptr) return;
  // The queue and the pieces hold plain pointers to the model. Both must let go before the
  // release, or the next hand-off would move a model that is gone.
  forget_placement(model);
  for (rl_destroyable_piece_instance& p : g_pieces)
    if (p.in_use && p.model == model) p.model = nullptr;
  model->release();
}

int rl_destroyable_model_item_count(const rl_destroyable_model_instance* model) {
  return model && model->shared ? model->shared->chunk_count : 0;
}

int rl_destroyable_model_visible_count(const rl_destroyable_model_instance* model) {
  return model ? model->active_parts : 0;
}

bool rl_destroyable_model_item_shown(const rl_destroyable_model_instance* model, uint32_t item) {
  const rl_compound_part* r = record(model, item);
  return r != nullptr && (r->flags & RL_PART_SHOWN) != 0;
}

matrix43 rl_destroyable_model_item_transform(const rl_destroyable_model_instance* model, uint32_t item) {
  matrix43 t;
  // The record keeps its turn as three angles, so the matrix is built anew on each call. An
  // unknown item gives a default matrix43, which the caller cannot tell from a real result.
  if (const rl_compound_part* r = record(model, item)) {
    matrix33_from_euler(t.orientation, r->pitch, r->bank, r->heading);
    t.position = r->position;
  }
  return t;
}

int rl_destroyable_model_pool_capacity() { return static_cast<int>(rl_destroyable_model_instance_pool().capacity()); }

int rl_destroyable_model_pool_free() { return static_cast<int>(rl_destroyable_model_instance_pool().available()); }

// ---- debris pieces ----

rl_destroyable_piece_instance* rl_destroyable_piece_take(const rl_mesh* mesh, const void* material_map,
                                                         int32_t submesh) {
  for (rl_destroyable_piece_instance& p : g_pieces) {
    if (p.in_use) continue;
    // Clears what the last user of the slot left, before the new values go in.
    p = rl_destroyable_piece_instance{};
    p.mesh = mesh;
    p.material_map = material_map;
    p.submesh = submesh;
    p.in_use = true;
    ++g_pieces_used;
    // Drawn through a one-chunk instance when the mesh has the piece's LOD record.
    if (mesh != nullptr && mesh->data != nullptr && submesh >= 0 && uint32_t(submesh) < mesh->data->lod_count) {
      p.instance = rl_destroyable_model_instance::create();
      rl_part_description d;
      d.lod = static_cast<uint32_t>(submesh);
      d.flags = RL_PART_DESC_SHOWN;
      auto* map = static_cast<rl_material_map*>(const_cast<void*>(material_map));
      if (p.instance != nullptr && !rl_destroyable_model_instance_init(p.instance, const_cast<rl_mesh*>(mesh), map,
                                                                       nullptr, &d, 1, nullptr, 0)) {
        // A failed init costs the piece only its drawing: the instance goes back and the caller
        // still gets the slot.
        p.instance->release();
        p.instance = nullptr;
      }
    }
    rl_destroyable_piece_sync(&p);
    return &p;
  }
  // Every slot is in use; no live piece is pushed out to make room.
  return nullptr;
}

void rl_destroyable_piece_hand_to(rl_destroyable_piece_instance* piece, rl_destroyable_model_instance* model) {
  // The piece only refers to the model and does not own it. Releasing the model sets this back to
  // null.
  if (piece != nullptr && model != nullptr) piece->model = model;
}

void rl_destroyable_piece_sync(rl_destroyable_piece_instance* piece) {
  if (piece == nullptr) return;
  // Cleared even for a piece without an instance, so that rl_destroyable_pieces_sync_all does not
  // come back to it until it changes again.
  piece->changed = false;
  if (piece->instance == nullptr) return;
  piece->instance->set_position(piece->position);
  piece->instance->set_orientation(piece->orientation);
  piece->instance->opacity = piece->alpha;
  rl_scene_entity_moved(piece->instance);
}

void rl_destroyable_pieces_sync_all() {
  for (rl_destroyable_piece_instance& p : g_pieces)
    if (p.in_use && p.changed) rl_destroyable_piece_sync(&p);
  // The queued placements are applied after the pieces, and the queue is then emptied so that none
  // is applied twice.
  for (int i = 0; i < g_placed_count; ++i)
    rl_destroyable_model_set_transform(g_placed[i].model, g_placed[i].position, g_placed[i].orientation);
  g_placed_count = 0;
}

void rl_destroyable_piece_release(rl_destroyable_piece_instance* piece) {
  // The in_use test makes a second release do nothing, which keeps g_pieces_used from being
  // lowered twice.
  if (piece == nullptr || !piece->in_use) return;
  // The instance must go back before the slot is reset, since the reset wipes the pointer to it.
  if (piece->instance != nullptr) piece->instance->release();
  *piece = rl_destroyable_piece_instance{};
  --g_pieces_used;
}

int rl_destroyable_piece_live_count() { return g_pieces_used; }
