/*
 * Blends extra animations over a controller's base one by keeping them as weighted layer slots in
 * the controller's slot array. Callers set a layer by animation or by a looser id, or hand over a
 * direction vector that is split into weights for the base animation's variants; all these paths
 * end in the same find, remove or fill step. The scans stop at the first slot not in use, so they
 * rely on running slots being contiguous from index 0.
 */
#include "characters/anim/anim_layers.h"

#include <algorithm>
#include <cmath>

#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_tables.h"

namespace {

constexpr float LAYER_MIN_WEIGHT = 0.001f;
constexpr float DIRECTION_MIN_WEIGHT = 0.005f;

enum direction_tag { TAG_FORWARD = 1, TAG_BACK = 2, TAG_LEFT = 3, TAG_RIGHT = 4, TAG_UP = 7, TAG_DOWN = 8 };

bool running(const anim_slot& s) { return (s.flags & ANIM_SLOT_IN_USE) != 0; }

int find_layer(const anim_controller* c, int anim) {
  for (int i = 0; i < c->slot_count && running(c->slots[i]); ++i)
    if ((c->slots[i].flags & ANIM_SLOT_LAYER) && c->slots[i].anim == anim) return i;
  return -1;
}

// Adding a slot may move the array, so slot references taken before this call must not be used
// after it. The new slot's index is the old slot count.
int free_slot(anim_controller* c) {
  int i = 0;
  while (i < c->slot_count && running(c->slots[i])) ++i;
  if (i < c->slot_count) return i;
  return anim_controller_add_slot(c) ? i : -1;
}

void fill_layer(anim_slot& s, int anim, int action_group, float weight, uint32_t play_flags) {
  const anim_action_info* row = anim_action_info_get(anim);
  s.anim = anim;
  s.weight = weight;
  s.play_flags = play_flags;
  if (row && (row->flags & ANIM_ROW_ADDITIVE)) s.play_flags |= ANIM_PLAY_ADDITIVE;
  if (row && (row->flags & ANIM_ROW_BLEND_TREE)) {
    s.flags |= ANIM_SLOT_BLEND_TREE;
    s.tree = anim_blend_tree_get(row->anim_index);
  }
  // Clears the action on updates too; a caller that tracks one must put it back afterwards.
  s.action = -1;
  s.flags |= ANIM_SLOT_LAYER | ANIM_SLOT_IN_USE;
  s.action_group = action_group;
}

// The weight of a direction tag for v, in [0, 1]; -1 for a tag that is no direction.
float direction_weight(int tag, const float* v) {
  float w = -1.0f;
  switch (tag) {
    case TAG_LEFT: w = -v[0]; break;
    case TAG_RIGHT: w = v[0]; break;
    case TAG_UP: w = v[1]; break;
    case TAG_DOWN: w = -v[1]; break;
    case TAG_FORWARD: w = v[2]; break;
    case TAG_BACK: w = -v[2]; break;
    default: return -1.0f;
  }
  // Opposite tags share a component: v[0] = 0.6 gives right 0.6 and left 0, so the left layer
  // fades out.
  return std::max(0.0f, std::min(1.0f, w));
}

}  // namespace

anim_slot* anim_controller_set_layer_anim(anim_controller* c, int anim, int action_group, float weight,
                                          uint32_t play_flags) {
  if (!c || anim < 0) return nullptr;
  int i = find_layer(c, anim);
  // Only an exact zero removes a layer. A weight of 0.0005 is still stored on an existing layer
  // but never starts a new one.
  if (i >= 0 && weight == 0.0f) {
    anim_controller_remove_slot(i, c);
    return nullptr;
  }
  if (i < 0) {
    if (weight < LAYER_MIN_WEIGHT) return nullptr;
    i = free_slot(c);
    if (i < 0) return nullptr;
    c->slots[i] = anim_slot{};
  }
  fill_layer(c->slots[i], anim, action_group, weight, play_flags);
  return &c->slots[i];
}

anim_slot* anim_controller_set_layer(anim_controller* c, float weight, uint32_t play_flags, int id, int action_group) {
  if (!c) return nullptr;
  for (int i = 0; i < c->slot_count && running(c->slots[i]); ++i) {
    anim_slot& s = c->slots[i];
    if (!(s.flags & ANIM_SLOT_LAYER) || (s.anim != id && s.action != id && s.action_group != id)) continue;
    // Saved by value because the call below resets the slot's action or removes the slot.
    int action = s.action;
    anim_slot* layer = anim_controller_set_layer_anim(c, s.anim, s.action_group, weight, play_flags);
    if (layer) layer->action = action;
    return layer;
  }
  // Ids in the group range can only address layers already running; they are never looked up as
  // actions.
  if (weight == 0.0f || id >= ANIM_GROUP_ID_FIRST) return nullptr;
  anim_slot* layer = anim_controller_set_layer_anim(c, anim_controller_find_anim(c, id, c->anim_group), action_group,
                                                    weight, play_flags);
  if (layer) layer->action = id;
  return layer;
}

void anim_controller_set_direction(anim_controller* c, float x, float y, float z, float smoothing) {
  if (!c || !c->base_slot) return;
  const anim_action_info* row = anim_action_info_get(c->base_slot->anim);
  if (!row || !row->variants || row->variant_count == 0) return;
  // Components without a matching variant are dropped before scaling, so they take no share: x =
  // 1, z = 1 with only forward and back variants leaves z at 1, not 0.5.
  bool axis[3] = {false, false, false};
  for (int k = 0; k < row->variant_count; ++k) {
    int tag = row->variants[k].tag;
    axis[0] = axis[0] || tag == TAG_LEFT || tag == TAG_RIGHT;
    axis[1] = axis[1] || tag == TAG_UP || tag == TAG_DOWN;
    axis[2] = axis[2] || tag == TAG_FORWARD || tag == TAG_BACK;
  }
  if (!axis[0] && !axis[1] && !axis[2]) return;
  float v[3] = {axis[0] ? x : 0.0f, axis[1] ? y : 0.0f, axis[2] ? z : 0.0f};
  float total = std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]);
  if (total > 1.0f)
    for (float& value : v) value /= total;
  // The variants are copied first: setting a layer may grow the slot array.
  anim_variant variants[256];
  int count = std::min<int>(row->variant_count, 256);
  for (int k = 0; k < count; ++k) variants[k] = row->variants[k];
  for (int k = 0; k < count; ++k) {
    float w = direction_weight(variants[k].tag, v);
    if (w < 0.0f) continue;
    if (smoothing > 0.0f) {
      int current = find_layer(c, variants[k].row);
      float now = current >= 0 ? c->slots[current].weight : 0.0f;
      // Moves part of the way per call: from 0.2 towards 0.8 with smoothing 0.5 gives 0.5.
      w = now + (w - now) * smoothing;
    }
    // Smoothing alone would only approach zero; snapping to exactly 0 makes the call below remove
    // the layer.
    if (w < DIRECTION_MIN_WEIGHT) w = 0.0f;
    anim_controller_set_layer_anim(c, variants[k].row, -1, w, 0);
  }
}
