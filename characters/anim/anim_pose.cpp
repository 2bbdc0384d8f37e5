#include "characters/anim/anim_pose.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/message.h"
#include "base/quaternion.h"
#include "base/sync.h"
#include "characters/anim/anim_clip_keys.h"
#include "characters/anim/anim_image.h"
#include "characters/anim/anim_playback.h"

namespace {

constexpr int32_t QUANTISE_TICKS = ANIM_TICKS_PER_FRAME30;
constexpr int LAYER_COUNT = 4;
// The weights of a position that is not evaluated.
constexpr float NO_WEIGHTS[ANIM_PLAY_CAPACITY] = {};

// ---- modifier pool ----

struct modifier_slot {
  matrix33 second;     // N
  matrix43 transform;  // M
  float weight = 1.0f;
};
struct modifier_block {
  modifier_slot slots[ANIM_MODIFIER_SLOTS];
};

modifier_block g_blocks[ANIM_MODIFIER_POOL_BLOCKS];
int g_block_owner[ANIM_MODIFIER_POOL_BLOCKS];  // player handle, -1 free
bool g_pool_ready = false;
critical_section g_pool_section;

void pool_init_once() {
  if (g_pool_ready) return;
  critical_section_init(&g_pool_section);
  for (int& owner : g_block_owner) owner = -1;
  g_pool_ready = true;
}

// A block whose owner was freed or dropped it goes back to the pool.
bool block_abandoned(int i) {
  if (g_block_owner[i] < 0) return false;
  const anim_player_record* r = anim_player_resolve(g_block_owner[i]);
  return !r || r->modifiers != &g_blocks[i];
}

// Gives the player a block; the player's pointer changes only under the pool's section, which
// the reclaiming scan reads it under.
bool take_block(anim_player_record& r, int handle) {
  pool_init_once();
  critical_section_guard guard(&g_pool_section);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < ANIM_MODIFIER_POOL_BLOCKS; ++i) {
      if (pass == 1 && block_abandoned(i)) g_block_owner[i] = -1;
      if (g_block_owner[i] >= 0) continue;
      g_block_owner[i] = handle;
      g_blocks[i] = modifier_block{};
      r.modifiers = &g_blocks[i];
      return true;
    }
  }
  msg_set("anim player %d: all %d modifier blocks are in use", handle, ANIM_MODIFIER_POOL_BLOCKS);
  return false;
}

void return_block(anim_player_record& r) {
  pool_init_once();
  critical_section_guard guard(&g_pool_section);
  for (int i = 0; i < ANIM_MODIFIER_POOL_BLOCKS; ++i) {
    if (&g_blocks[i] == r.modifiers) g_block_owner[i] = -1;
  }
  r.modifiers = nullptr;
}

// ---- bones and positions ----

int position_count(const anim_player_record& r) {
  if (r.instance_map) return static_cast<int>(r.instance_map->bone_count);
  return r.rig ? static_cast<int>(r.rig->bone_count) : 0;
}

int bone_at(const anim_player_record& r, int position) {
  return r.instance_map ? r.instance_map->order[position] : position;
}

int position_of(const anim_player_record& r, int bone) {
  if (bone < 0 || bone >= ANIM_POSE_MAX_BONES) return -1;
  const int p = r.instance_map ? r.instance_map->inverse[bone] : bone;
  return p < position_count(r) ? p : -1;
}

const anim_rig_bone_info* bone_info(const anim_player_record& r, int position) {
  const int bone = bone_at(r, position);
  return r.rig && bone < static_cast<int>(r.rig->bone_count) ? &r.rig->bones[bone] : nullptr;
}

int parent_position(const anim_player_record& r, int position) {
  const anim_rig_bone_info* info = bone_info(r, position);
  return info && info->parent >= 0 ? position_of(r, info->parent) : -1;
}

bool single_axis(const anim_player_record& r, int position) {
  return r.instance_map && r.instance_map->bone_flags[bone_at(r, position)] != 0;
}

bool linked_position(const anim_player_record& r, int position) {
  return r.linked >= 0 && r.linked_bones[bone_at(r, position)] >= 0;
}

bool skipped(const anim_player_record& r, int position, const int32_t* levels, int32_t threshold) {
  return levels[position] < threshold || linked_position(r, position);
}

// ---- decode cursors ----

// The key cursors of one playing entry's clip: the tracks step on from where the last pose left
// them (and the packed ones keep the keys they decoded). They belong to the binding of the clip
// they were set in (a binding number is never given twice); another clip or binding starts them
// afresh (and a stale cursor can only misplace a sample within its own track's keys, never read
// outside them). The cursors in a clip's decoded keys are small and kept apart from the packed
// ones, the binding in the same cache line as the first tracks' cursors, so that a pose walks
// little memory.
struct alignas(64) cursor_set {
  uint32_t binding = 0;
  anim_plain_cursor plain_root;
  anim_plain_cursor plain[ANIM_IMAGE_MAX_TRACKS];
};
struct packed_cursor_set {
  anim_track_cursor tracks[ANIM_IMAGE_MAX_TRACKS];
  anim_rotation_cursor root;
};

// One set a play slot of each player; a player is posed by one thread at a time.
cursor_set g_cursor_sets[ANIM_PLAYER_CAPACITY][ANIM_PLAY_CAPACITY];
packed_cursor_set g_packed_cursor_sets[ANIM_PLAYER_CAPACITY][ANIM_PLAY_CAPACITY];

struct entry_cursors {
  cursor_set* plain = nullptr;
  packed_cursor_set* packed = nullptr;
};

entry_cursors cursors_for(int handle, int slot, const anim_image& image) {
  const int player = handle % ANIM_PLAYER_CAPACITY;
  cursor_set& set = g_cursor_sets[player][slot];
  packed_cursor_set& packed = g_packed_cursor_sets[player][slot];
  if (set.binding != image.binding) {
    set = cursor_set{};
    set.binding = image.binding;
    // A clip with decoded keys never reads the packed cursors; the next clip without starts them.
    if (!image.keys) packed = packed_cursor_set{};
  }
  return {&set, &packed};
}

// ---- layer weights ----

struct entry_view {
  const anim_play_entry* entry = nullptr;
  const anim_image* image = nullptr;
  entry_cursors cursors;
  int32_t time = 0;
  bool live = false;                     // an image and a weight above 0
  int8_t track_of[ANIM_POSE_MAX_BONES];  // position to track, -1 none
};

int32_t sample_time(const anim_play_entry& e) {
  return (e.flags & ANIM_PLAY_QUANTISE) ? e.time / QUANTISE_TICKS * QUANTISE_TICKS : e.time;
}

void prefetch_cursors(const anim_player_record& r, int handle) {
  for (int i = 0; i < r.play_count; ++i) __builtin_prefetch(&g_cursor_sets[handle % ANIM_PLAYER_CAPACITY][i]);
}

// One track of an entry at `t` through its cursors: from the clip's decoded keys when it has them.
inline bool sample(const entry_view& v, int track, int32_t t, quaternion* q, vector3* p) {
  if (v.image->keys)
    return anim_clip_keys_sample(*v.image->keys, *v.image, track, t, q, p, &v.cursors.plain->plain[track],
                                 &v.cursors.plain->plain_root);
  return anim_sample_track(*v.image, track, t, q, p, &v.cursors.packed->tracks[track], &v.cursors.packed->root);
}

// The same at the clip's start, without cursors (an additive entry's reference).
bool sample_at_start(const entry_view& v, int track, quaternion* q, vector3* p) {
  if (v.image->keys) return anim_clip_keys_sample(*v.image->keys, *v.image, track, 0, q, p, nullptr, nullptr);
  return anim_sample_track(*v.image, track, 0, q, p);
}

// Cursors for the entries with a player's handle (-1: none, nothing is sampled); with `masks`, each
// position's set of live entries with a track for it (a bit an entry).
int gather_entries(const anim_player_record& r, int handle, entry_view* views, uint32_t* masks = nullptr) {
  if (masks) std::fill(masks, masks + ANIM_POSE_MAX_BONES, 0u);
  int count = 0;
  for (int i = 0; i < r.play_count; ++i) {
    const anim_play_entry& e = r.plays[i];
    entry_view& v = views[count];
    v.entry = &e;
    v.image = e.anim >= 0 ? anim_get_image(e.anim) : nullptr;
    v.cursors = v.image && handle >= 0 ? cursors_for(handle, i, *v.image) : entry_cursors{};
    v.time = sample_time(e);
    v.live = v.image && e.weight > 0.0f;
    memset(v.track_of, -1, sizeof v.track_of);
    if (v.image) {
      for (uint32_t t = 0; t < v.image->track_count; ++t) {
        const int bone = v.image->has_bone_table ? v.image->track_bone[t] : static_cast<int>(t);
        const int p = bone == ANIM_TRACK_NO_BONE ? -1 : position_of(r, bone);
        if (p < 0) continue;
        v.track_of[p] = static_cast<int8_t>(t);
        if (masks && v.live) masks[p] |= 1u << count;
      }
    }
    ++count;
  }
  return count;
}

// The weights of every entry for one position, scaled by the layers above.
void layer_weights(const entry_view* views, int count, int position, float* w) {
  for (int i = 0; i < count; ++i) {
    const entry_view& v = views[i];
    w[i] = 0.0f;
    if (!v.image || v.entry->weight <= 0.0f || v.track_of[position] < 0) continue;
    float curve = 1.0f;
    if (!anim_image_track_weight(*v.image, v.track_of[position], v.time, &curve)) curve = 0.0f;
    w[i] = v.entry->weight * curve;
  }
  float covered = 0.0f;
  for (int layer = LAYER_COUNT - 1; layer >= 0; --layer) {
    if (covered >= 1.0f) {
      for (int i = 0; i < count; ++i) {
        if (views[i].entry->layer == layer) w[i] = 0.0f;
      }
      continue;
    }
    float s = 0.0f;
    for (int i = 0; i < count; ++i) {
      if (views[i].entry->layer == layer && !(views[i].entry->flags & ANIM_PLAY_ADDITIVE)) s += w[i];
    }
    const float rest = 1.0f - covered;
    for (int i = 0; i < count; ++i) {
      if (views[i].entry->layer != layer) continue;
      const bool additive = (views[i].entry->flags & ANIM_PLAY_ADDITIVE) != 0;
      w[i] *= (!additive && s > 1.0f) ? rest / s : rest;
    }
    covered += s;
  }
}

bool any_weight_curves(const entry_view* views, int count) {
  for (int i = 0; i < count; ++i) {
    if (views[i].image && (views[i].image->flags & ANIM_FLAG_WEIGHT_CURVES)) return true;
  }
  return false;
}

// Without weight curves a position's layer weights depend only on which entries have a track for
// it: positions of the same set of entries read the row worked out for the first of them.
struct weight_memo {
  static constexpr int SIZE = 4;
  bool usable = false;
  uint32_t masks[SIZE] = {};
  int positions[SIZE] = {};
  int used = 0;

  // The row of the position's weights: its own in `weights`, or the row of an earlier position.
  const float* weights_of(const entry_view* views, int count, int position, uint32_t mask,
                          float (*weights)[ANIM_PLAY_CAPACITY]) {
    if (!usable) {
      layer_weights(views, count, position, weights[position]);
      return weights[position];
    }
    for (int k = 0; k < used; ++k) {
      if (masks[k] == mask) return weights[positions[k]];
    }
    layer_weights(views, count, position, weights[position]);
    if (used < SIZE) {
      masks[used] = mask;
      positions[used++] = position;
    }
    return weights[position];
  }
};

quaternion quaternion_multiply(const quaternion& a, const quaternion& b) {
  // The turn a then b (row vectors: the matrix of a x the matrix of b).
  matrix33 ma;
  matrix33 mb;
  quaternion_to_matrix33(ma, a);
  quaternion_to_matrix33(mb, b);
  matrix33 m;
  matrix33_multiply(m, ma, mb);
  quaternion q;
  quaternion_from_matrix33(q, m);
  return q;
}

quaternion quaternion_inverse(const quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

float heading_of(const quaternion& q) {
  matrix33 m;
  quaternion_to_matrix33(m, q);
  return matrix33_get_heading(m);
}

quaternion heading_rotation(float heading) {
  quaternion q;
  quaternion_from_matrix33(q, matrix33_make_euler(0.0f, 0.0f, heading));
  return q;
}

// A position's blend so far; weight 0 before the first sample (the pose clears only the weight).
struct bone_accum {
  quaternion rotation;
  vector3 translation;
  float weight;
};

// A later sample into a position's blend (its first one is taken as it is).
void blend_sample(const anim_player_record& r, int position, bone_accum& b, const quaternion& q, const vector3& p,
                  float w) {
  const float k = b.weight / (b.weight + w);
  b.translation = b.translation * k + p * (1.0f - k);
  if (single_axis(r, position)) {
    const float heading = (1.0f - k) * heading_of(q) + k * heading_of(b.rotation);
    b.rotation = heading_rotation(heading);
  } else {
    // In place: the slerp reads both ends before it writes.
    quaternion_slerp(b.rotation, b.rotation, q, 1.0f - k);
    quaternion_normalize(b.rotation);
  }
  b.weight += w;
}

void additive_sample(bone_accum& b, const quaternion& q, const vector3& p, const quaternion& ref_q,
                     const vector3& ref_p, float w) {
  b.translation += (p - ref_p) * w;
  const quaternion target = quaternion_multiply(quaternion_multiply(b.rotation, quaternion_inverse(ref_q)), q);
  quaternion out;
  quaternion_slerp(out, b.rotation, target, w);
  quaternion_normalize(out);
  b.rotation = out;
}

const modifier_slot* modifier_of(const anim_player_record& r, int position) {
  const anim_bone_state& s = r.bone_states[position];
  if (!(s.flags & ANIM_BONE_MODIFIED) || !r.modifiers) return nullptr;
  if (s.modifier_slot < 0 || s.modifier_slot >= ANIM_MODIFIER_SLOTS) return nullptr;
  return &static_cast<const modifier_block*>(r.modifiers)->slots[s.modifier_slot];
}

// ---- modifiers in the model pass ----

matrix33 turn_between(const matrix33& from, const matrix33& to, float v) {
  matrix33 d;
  matrix33 from_t;
  matrix33_transpose_to(from_t, from);
  matrix33_multiply(d, from_t, to);
  if (v >= ANIM_MODIFIER_FULL_WEIGHT) return d;
  quaternion q;
  quaternion_from_matrix33(q, d);
  quaternion out;
  quaternion_slerp(out, quaternion{}, q, v);
  quaternion_normalize(out);
  quaternion_to_matrix33(d, out);
  return d;
}

matrix33 blend_rotation(const matrix33& from, const matrix33& to, float v) {
  if (v >= ANIM_MODIFIER_FULL_WEIGHT) return to;
  quaternion a;
  quaternion b;
  quaternion_from_matrix33(a, from);
  quaternion_from_matrix33(b, to);
  quaternion out;
  quaternion_slerp(out, a, b, v);
  quaternion_normalize(out);
  matrix33 m;
  quaternion_to_matrix33(m, out);
  if (std::fabs(matrix33_determinant(m) - 1.0f) > ANIM_RIG_DETERMINANT_TOLERANCE) {
    // Rebuild about the vertical: keep the heading of the forward row.
    vector3 forward{m.forward.x, 0.0f, m.forward.z};
    matrix33_from_forward_up(m, forward, vector3{0.0f, 1.0f, 0.0f});
  }
  return m;
}

matrix43 apply_modifier(int kind, const modifier_slot& mod, const matrix43& local, const matrix43& parent) {
  matrix43 out;
  matrix43 l = local;
  switch (kind) {
    case ANIM_MODIFIER_ROTATE_AFTER:
      transform_concat(out, l, parent);
      matrix33_multiply(out.orientation, out.orientation, mod.transform.orientation);
      return out;
    case ANIM_MODIFIER_ROTATE_BEFORE:
      transform_concat(out, l, parent);
      matrix33_multiply(out.orientation, mod.transform.orientation, out.orientation);
      return out;
    case ANIM_MODIFIER_TURN: {
      const matrix33 d = turn_between(mod.second, mod.transform.orientation, mod.weight);
      matrix33_multiply(l.orientation, l.orientation, d);
      break;
    }
    case ANIM_MODIFIER_LOCAL_IS_MODEL: return l;
    case ANIM_MODIFIER_BLEND: l.orientation = blend_rotation(mod.second, mod.transform.orientation, mod.weight); break;
    case ANIM_MODIFIER_OFFSET: l.position += mod.transform.position; break;
    case ANIM_MODIFIER_REPLACE: return mod.transform;
    default: break;
  }
  transform_concat(out, l, parent);
  return out;
}

// The model pass grows the bounds in locals and stores them once (stores through the record
// between the bones' matrices cost a memory round trip each).
inline void grow_bounds(vector3& lo, vector3& hi, const vector3& p) {
  lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
  hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

const matrix43* linked_matrix(const anim_player_record& r, const anim_player_record* linked, int position, bool skin) {
  if (!linked) return nullptr;
  const int other_bone = r.linked_bones[bone_at(r, position)];
  if (other_bone < 0) return nullptr;
  const int other = position_of(*linked, other_bone);
  if (other < 0) return nullptr;
  const matrix43* m = skin ? linked->skin : linked->model;
  return m ? &m[other] : nullptr;
}

void model_root(anim_player_record& r, const anim_player_record* linked, const matrix43* local, bool root_skipped) {
  anim_bone_state& s = r.bone_states[0];
  if (s.flags & ANIM_BONE_MODEL_CLAIMED) {
    r.bounds_min = r.bounds_max = r.model[0].position;
    return;
  }
  if (const matrix43* m = linked_matrix(r, linked, 0, false)) {
    r.model[0] = *m;
  } else if (!root_skipped && local) {
    matrix43 root = local[0];
    if (r.root_scale_on) {
      root.orientation.right *= r.root_scale.x;
      root.orientation.up *= r.root_scale.y;
      root.orientation.forward *= r.root_scale.z;
      root.position = {root.position.x * r.root_scale.x, root.position.y * r.root_scale.y,
                       root.position.z * r.root_scale.z};
    }
    const modifier_slot* mod = modifier_of(r, 0);
    r.model[0] = mod ? apply_modifier(s.modifier_kind, *mod, root, matrix43{}) : root;
  }
  s.flags |= ANIM_BONE_MODEL_DONE;
  r.bounds_min = r.bounds_max = r.model[0].position;
}

// The skin matrix of a position from its model matrix `m` (an unlinked player's).
void skin_of(anim_player_record& r, int p, const matrix43& m) {
  if (r.bone_states[p].flags & ANIM_BONE_SKIN_OWNED) return;
  const anim_rig_bone_info* info = bone_info(r, p);
  r.skin[p].orientation = m.orientation;
  r.skin[p].position = m.position + vector3_rotated(info ? info->bind : vector3{}, m.orientation);
}

// The model matrix of position p from its parent's `pm` into `m`: at its rest offset from the
// parent (the bones' bind positions) when it is not evaluated, else its local matrix (through its
// modifier) on the parent's, the position then marked done.
inline void model_from_parent(anim_player_record& r, anim_bone_state& s, int p, bool at_rest, const matrix43* local,
                              const anim_rig_bone_info* info, const anim_rig_bone_info* parent_info, const matrix43& pm,
                              matrix43& m) {
  if (at_rest) {
    const vector3 d = (info ? info->bind : vector3{}) - (parent_info ? parent_info->bind : vector3{});
    m.orientation = pm.orientation;
    m.position = pm.position + vector3_rotated(-d, pm.orientation);
    return;
  }
  s.flags |= ANIM_BONE_MODEL_DONE;
  if (const modifier_slot* mod = modifier_of(r, p)) {
    m = apply_modifier(s.modifier_kind, *mod, local[p], pm);
  } else {
    transform_concat(m, local[p], pm);
  }
}

// The model matrix of position p >= 1 (its parent's is made) into `m` and the player's model
// matrices; false when it has no parent (the pass ends there). The matrix is made in `m` and then
// stored, so that the bounds and the skin read it from registers rather than from the stores.
bool model_position(anim_player_record& r, const anim_player_record* linked, const matrix43* local,
                    const int32_t* levels, int32_t threshold, int p, matrix43& m) {
  anim_bone_state& s = r.bone_states[p];
  const int parent = parent_position(r, p);
  if (parent < 0) return false;
  const matrix43& pm = r.model[parent];
  if (s.flags & ANIM_BONE_MODEL_DONE) {
    m = r.model[p];
    return true;
  }
  if (const matrix43* linked_m = linked_matrix(r, linked, p, false)) {
    m = *linked_m;
  } else {
    model_from_parent(r, s, p, !local || levels[p] < threshold, local, bone_info(r, p), bone_info(r, parent), pm, m);
  }
  r.model[p] = m;
  return true;
}

// A player's rig tables as the walk of an unlinked player reads them, taken out of the record once:
// the walk's stores to the bone states and matrices then never make the compiler read them again.
struct rig_view {
  const anim_rig* rig;
  const anim_rig_instance_map* map;
  int bones, positions;

  explicit rig_view(const anim_player_record& r)
      : rig(r.rig), map(r.instance_map), bones(r.rig ? int(r.rig->bone_count) : 0), positions(position_count(r)) {}
  const anim_rig_bone_info* info(int position) const {
    const int bone = map ? map->order[position] : position;
    return rig && bone < bones ? &rig->bones[bone] : nullptr;
  }
  int position_of(int bone) const {
    if (bone < 0 || bone >= ANIM_POSE_MAX_BONES) return -1;
    const int p = map ? map->inverse[bone] : bone;
    return p < positions ? p : -1;
  }
};

// model_position and skin_of for positions 1 onwards of an unlinked player, with the rig tables
// read once; the first position without a parent ends the walk (its index is answered).
int unlinked_walk(anim_player_record& r, const matrix43* local, const int32_t* levels, int32_t threshold,
                  bool with_skin, vector3& lo, vector3& hi) {
  const rig_view view(r);
  const int n = view.positions;
  matrix43* model = r.model;
  matrix43* skin = r.skin;
  anim_bone_state* states = r.bone_states;
  int p = 1;
  for (; p < n; ++p) {
    const anim_rig_bone_info* info = view.info(p);
    const int parent = info && info->parent >= 0 ? view.position_of(info->parent) : -1;
    if (parent < 0) break;
    anim_bone_state& s = states[p];
    // Made in place: a copy through a local would read back, in wide loads, what the narrow stores
    // of the step have not yet written out, and wait for them.
    matrix43& m = model[p];
    if (!(s.flags & ANIM_BONE_MODEL_DONE)) {
      const bool at_rest = !local || levels[p] < threshold;
      model_from_parent(r, s, p, at_rest, local, info, at_rest ? view.info(parent) : nullptr, model[parent], m);
    }
    grow_bounds(lo, hi, m.position);
    if (with_skin && !(s.flags & ANIM_BONE_SKIN_OWNED)) {
      skin[p].orientation = m.orientation;
      skin[p].position = m.position + vector3_rotated(info->bind, m.orientation);
    }
  }
  return p;
}

// With `with_skin` (an unlinked player with skin matrices) each position's skin matrix is made as
// soon as its model matrix is, while both are at hand: the same matrices the skin pass makes.
void model_pass(anim_player_record& r, const matrix43* local, const int32_t* levels, int32_t threshold,
                bool with_skin = false) {
  const anim_player_record* linked = r.linked >= 0 ? anim_player_resolve(r.linked) : nullptr;
  if (r.linked >= 0 && (!linked || !linked->pose_valid || !linked->model)) return;
  const int n = position_count(r);
  if (n <= 0) return;
  model_root(r, linked, local, skipped(r, 0, levels, threshold));
  if (with_skin) skin_of(r, 0, r.model[0]);
  vector3 lo = r.bounds_min, hi = r.bounds_max;
  int p = 1;
  matrix43 m;
  if (!linked) {
    p = unlinked_walk(r, local, levels, threshold, with_skin, lo, hi);
  } else {
    for (; p < n && model_position(r, linked, local, levels, threshold, p, m); ++p) {
      grow_bounds(lo, hi, m.position);
      if (with_skin) skin_of(r, p, m);
    }
  }
  // Positions after a parentless one keep their model matrices; their skin follows them.
  for (; with_skin && p < n; ++p) skin_of(r, p, r.model[p]);
  r.bounds_min = lo;
  r.bounds_max = hi;
  r.pose_valid = true;
}

void skin_pass(anim_player_record& r) {
  const anim_player_record* linked = r.linked >= 0 ? anim_player_resolve(r.linked) : nullptr;
  const int n = position_count(r);
  for (int p = 0; p < n; ++p) {
    if (r.bone_states[p].flags & ANIM_BONE_SKIN_OWNED) continue;
    if (const matrix43* m = linked_matrix(r, linked, p, true)) {
      r.skin[p] = *m;
      continue;
    }
    const anim_rig_bone_info* info = bone_info(r, p);
    r.skin[p].orientation = r.model[p].orientation;
    r.skin[p].position = r.model[p].position + vector3_rotated(info ? info->bind : vector3{}, r.model[p].orientation);
  }
}

anim_player_record* posed(int handle) {
  anim_player_record* r = anim_player_resolve(handle);
  return r && r->model && r->bone_states ? r : nullptr;
}

// ---- root motion ----

float root_weight(const anim_image& image, int32_t t) {
  if (!image.root_weight_section) return 1.0f;
  float w = 1.0f;
  if (!anim_weight_curve(image.bytes, image.root_weight_section, 1, image.flags, 0, t, &w)) return 0.0f;
  return w;
}

bool wrapped(const anim_play_entry& e) {
  return (e.flags & ANIM_PLAY_REVERSED) ? e.time > e.previous_time : e.time < e.previous_time;
}

// The root translation change over the last update, across the end when the time wrapped.
void entry_root_change(const anim_image& image, const anim_play_entry& e, vector3* in_b, vector3* in_start) {
  anim_track root;
  *in_b = {};
  *in_start = {};
  if (!anim_image_root_track(image, &root)) return;
  if (!(e.flags & ANIM_PLAY_SYNC) || !wrapped(e)) {
    anim_root_translation_change(root, e.previous_time, e.time, in_b, in_start);
    return;
  }
  const int32_t end = static_cast<int32_t>(image.frames) * ANIM_TICKS_PER_KEY_FRAME;
  const bool back = (e.flags & ANIM_PLAY_REVERSED) != 0;
  vector3 b1;
  vector3 s1;
  vector3 b2;
  vector3 s2;
  anim_root_translation_change(root, e.previous_time, back ? 0 : end, &b1, &s1);
  anim_root_translation_change(root, back ? end : 0, e.time, &b2, &s2);
  *in_b = b1 + b2;
  *in_start = s1 + s2;
}

// The sum of the root-curve values (times their weights with `weighted`) of the later,
// non-additive entries of higher layers.
float cover_above(const anim_player_record& r, int i, int32_t ahead, bool weighted) {
  float cover = 0.0f;
  for (int k = i + 1; k < r.play_count; ++k) {
    const anim_play_entry& e = r.plays[k];
    if (e.layer <= r.plays[i].layer || (e.flags & ANIM_PLAY_ADDITIVE)) continue;
    const anim_image* image = anim_get_image(e.anim);
    if (!image) continue;
    const float c = root_weight(*image, e.time + ahead);
    cover += weighted ? c * e.weight : c;
  }
  return cover;
}

float entry_turn(const anim_image& image, const anim_play_entry& e, int32_t ticks) {
  anim_track root;
  if (!anim_image_root_track(image, &root)) return 0.0f;
  const int32_t end = static_cast<int32_t>(image.frames) * ANIM_TICKS_PER_KEY_FRAME;
  const int32_t from = ticks > 0 ? e.time : e.previous_time;
  int32_t to = e.time + ticks;
  float turn = 0.0f;
  float more = 0.0f;
  if (to > end) {
    if (e.flags & ANIM_PLAY_SYNC) {
      anim_root_rotation_change(root, from, end, &turn);
      anim_root_rotation_change(root, 0, end > 0 ? (to - end) % end : 0, &more);
      return turn + more;
    }
    to = end;
  }
  anim_root_rotation_change(root, from, to, &turn);
  return turn;
}

}  // namespace

// ---- pose ----

int anim_player_compute_pose(int handle, matrix43* local, const int32_t* levels, int32_t threshold) {
  anim_player_record* r = anim_player_resolve(handle);
  if (!r) return -1;
  if (!r->bone_states) {
    msg_set("anim player %d: no bone block to pose", handle);
    return -1;
  }
  const int n = std::min(position_count(*r), ANIM_POSE_MAX_BONES);
  if (n <= 0 || !local) return 0;
  if (!levels) levels = anim_lib_default_bone_levels();
  // The bone states and the entries' cursors are read once the weights are known: asked for now,
  // they come in while the weights are worked out.
  for (size_t at = 0; at < size_t(n) * sizeof(anim_bone_state); at += 64)
    __builtin_prefetch(reinterpret_cast<const char*>(r->bone_states) + at);
  prefetch_cursors(*r, handle);
  entry_view views[ANIM_PLAY_CAPACITY];
  uint32_t masks[ANIM_POSE_MAX_BONES];
  const int count = gather_entries(*r, handle, views, masks);
  // Only the rig's n positions are cleared: a pose is made every frame for every character.
  bone_accum bones[ANIM_POSE_MAX_BONES];
  float weights[ANIM_POSE_MAX_BONES][ANIM_PLAY_CAPACITY];
  const float* row[ANIM_POSE_MAX_BONES];
  bool evaluated[ANIM_POSE_MAX_BONES];
  weight_memo memo;
  memo.usable = !any_weight_curves(views, count);
  for (int p = 0; p < n; ++p) {
    bones[p].weight = 0.0f;
    evaluated[p] = !skipped(*r, p, levels, threshold);
    // The weights' walk sets every entry's weight of an evaluated position; the others read 0s.
    row[p] = evaluated[p] ? memo.weights_of(views, count, p, masks[p], weights) : NO_WEIGHTS;
  }
  for (int i = 0; i < count; ++i) {
    const entry_view& v = views[i];
    if (!v.image || v.entry->weight <= 0.0f || (v.entry->flags & ANIM_PLAY_ADDITIVE)) continue;
    for (int p = 0; p < n; ++p) {
      if (!evaluated[p] || row[p][i] <= 0.0f) continue;
      bone_accum& b = bones[p];
      // A position's first sample goes straight into its blend (its weight 0 keeps it unread
      // until then), so that the sample is not copied back out of memory at once.
      if (b.weight == 0.0f) {
        if (sample(v, v.track_of[p], v.time, &b.rotation, &b.translation)) b.weight = row[p][i];
        continue;
      }
      quaternion q;
      vector3 t;
      if (!sample(v, v.track_of[p], v.time, &q, &t)) continue;
      blend_sample(*r, p, b, q, t, row[p][i]);
    }
  }
  for (int i = 0; i < count; ++i) {
    const entry_view& v = views[i];
    if (!v.image || v.entry->weight <= 0.0f || !(v.entry->flags & ANIM_PLAY_ADDITIVE)) continue;
    const bool sync = (v.entry->flags & ANIM_PLAY_SYNC) != 0;
    for (int p = 0; p < n; ++p) {
      if (!evaluated[p] || row[p][i] <= 0.0f || bones[p].weight <= 0.0f) continue;
      quaternion q;
      vector3 t;
      quaternion ref_q;
      vector3 ref_t;
      if (!sample(v, v.track_of[p], v.time, &q, &t)) continue;
      if (!sync && !sample_at_start(v, v.track_of[p], &ref_q, &ref_t)) continue;
      additive_sample(bones[p], q, t, ref_q, ref_t, row[p][i]);
    }
  }
  // Each bone state's flags are worked out in a register and stored once.
  const rig_view view(*r);
  for (int p = 0; p < n; ++p) {
    anim_bone_state& s = r->bone_states[p];
    uint32_t flags = s.flags & ~(ANIM_BONE_EVALUATED | ANIM_BONE_ANIMATED);
    if (!(flags & ANIM_BONE_MODEL_CLAIMED)) flags &= ~ANIM_BONE_MODEL_DONE;
    if (!evaluated[p]) {
      s.flags = flags;
      continue;
    }
    flags |= ANIM_BONE_EVALUATED;
    matrix43& out = local[p];
    out = matrix43{};
    if (bones[p].weight > 0.0f) {
      quaternion_to_matrix33(out.orientation, bones[p].rotation);
      out.position = bones[p].translation;
      flags |= ANIM_BONE_ANIMATED;
    }
    s.flags = flags;
    if ((flags & ANIM_BONE_MODIFIED) && s.modifier_kind == ANIM_MODIFIER_LOCAL_IS_MODEL)
      out.position *= bones[p].weight;
    if (const anim_rig_bone_info* info = view.info(p)) out.position += info->from_parent;
  }
  return n;
}

void anim_player_build_model_matrices(int handle, const matrix43* local, const int32_t* levels, int32_t threshold) {
  anim_player_record* r = posed(handle);
  if (!r) return;
  model_pass(*r, local, levels ? levels : anim_lib_default_bone_levels(), threshold);
}

void anim_player_build_skin_matrices(int handle) {
  anim_player_record* r = posed(handle);
  if (r && r->skin) skin_pass(*r);
}

void anim_player_build_matrices(int handle, const matrix43* local, const int32_t* levels, int32_t threshold) {
  anim_player_record* r = posed(handle);
  if (!r) return;
  const anim_player_record* linked = r->linked >= 0 ? anim_player_resolve(r->linked) : nullptr;
  if (r->linked >= 0 && (!linked || !linked->pose_valid)) return;
  if (r->linked < 0) {
    model_pass(*r, local, levels ? levels : anim_lib_default_bone_levels(), threshold, r->skin != nullptr);
    return;
  }
  model_pass(*r, local, levels ? levels : anim_lib_default_bone_levels(), threshold);
  if (r->skin) skin_pass(*r);
}

// ---- bone access ----

matrix43 anim_player_get_bone_matrix(int handle, int point) {
  const anim_player_record* r = anim_player_resolve(handle);
  if (!r || !r->rig || !r->model) return matrix43{};
  return anim_rig_point_transform(r->rig, r->model, point);
}

bool anim_player_get_bone_transform(int handle, int point, vector3* position, matrix33* orientation) {
  const anim_player_record* r = anim_player_resolve(handle);
  if (!r || !r->rig || !r->model || point < 0 || point >= anim_rig_point_count(r->rig)) return false;
  vector3 p;
  matrix33 o;
  anim_rig_point_position(r->rig, r->model, point, &p, &o);
  if (position) *position = p;
  if (orientation) *orientation = o;
  return true;
}

bool anim_player_get_bone_world_transform(int handle, int point, const matrix43& object, const vector3& offset,
                                          vector3* position, matrix33* orientation) {
  vector3 p;
  matrix33 o;
  if (!anim_player_get_bone_transform(handle, point, &p, &o)) return false;
  p += vector3_rotated(offset, o);
  if (position) *position = vector3_to_world(p, object);
  if (orientation) matrix33_multiply(*orientation, o, object.orientation);
  return true;
}

int anim_player_find_bone(int handle, const char* name) {
  const anim_player_record* r = anim_player_resolve(handle);
  return r && name ? anim_rig_find_bone(r->rig, name) : -1;
}

int anim_player_find_tag(int handle, const char* name) {
  const anim_player_record* r = anim_player_resolve(handle);
  return r && r->rig && name ? anim_rig_find_tag(r->rig, name) : -1;
}

int anim_player_get_bone_parent(int handle, int bone) {
  const anim_player_record* r = anim_player_resolve(handle);
  if (!r || !r->rig || bone < 0 || bone >= static_cast<int>(r->rig->bone_count)) return -1;
  return r->rig->bones[bone].parent;
}

bool anim_player_get_bone_rest_offset(vector3* out, int handle, int bone) {
  const anim_player_record* r = anim_player_resolve(handle);
  if (!out || !r || !r->rig || bone < 0 || bone >= static_cast<int>(r->rig->bone_count)) return false;
  *out = r->rig->bones[bone].from_parent;
  return true;
}

bool anim_player_get_bone_model_rest(vector3* out, int handle, int bone) {
  const anim_player_record* r = anim_player_resolve(handle);
  if (!out || !r || !r->rig || bone < 0 || bone >= static_cast<int>(r->rig->bone_count)) return false;
  *out = anim_rig_rest_position(r->rig, bone);
  return true;
}

void anim_player_get_bone_bind_transform(matrix43* out, int handle, int position) {
  if (!out) return;
  *out = matrix43{};
  const anim_player_record* r = anim_player_resolve(handle);
  if (!r || position < 0 || position >= position_count(*r)) return;
  if (const anim_rig_bone_info* info = bone_info(*r, position)) out->position = info->bind;
}

bool anim_player_is_bone_animated(int handle, int bone) {
  const anim_player_record* r = anim_player_resolve(handle);
  if (!r) return false;
  const int p = position_of(*r, bone);
  if (p < 0) return false;
  if (r->bone_states) return (r->bone_states[p].flags & ANIM_BONE_ANIMATED) != 0;
  entry_view views[ANIM_PLAY_CAPACITY];
  const int count = gather_entries(*r, -1, views);
  for (int i = 0; i < count; ++i) {
    if (views[i].image && views[i].track_of[p] >= 0) return true;
  }
  return false;
}

bool anim_player_get_bone_descendants(int handle, int bone, bool include_self, int* count, int* out) {
  const anim_player_record* r = anim_player_resolve(handle);
  if (count) *count = 0;
  if (!r || !count || !out) return false;
  const int start = position_of(*r, bone);
  if (start < 0) return false;
  const int n = position_count(*r);
  bool inside[ANIM_POSE_MAX_BONES] = {};
  inside[start] = true;
  if (include_self) out[(*count)++] = bone;
  for (int p = 0; p < n; ++p) {
    const int parent = parent_position(*r, p);
    if (p == start || parent < 0 || !inside[parent]) continue;
    inside[p] = true;
    out[(*count)++] = bone_at(*r, p);
  }
  return true;
}

int anim_player_get_relative_transforms(int handle, matrix43* out) {
  const anim_player_record* r = anim_player_resolve(handle);
  if (!r || !r->model || !out) return 0;
  const int n = position_count(*r);
  for (int p = 0; p < n; ++p) {
    const int parent = parent_position(*r, p);
    if (p == 0 || parent < 0) {
      out[p] = r->model[p];
      continue;
    }
    matrix43 inverse;
    matrix43_invert_to(inverse, r->model[parent]);
    matrix43 rel;
    transform_concat(rel, r->model[p], inverse);
    const float len = vector3_length(rel.orientation.right);
    if (len > 0.0f) {
      rel.orientation.right *= 1.0f / len;
      rel.orientation.up *= 1.0f / len;
      rel.orientation.forward *= 1.0f / len;
    }
    out[p] = rel;
  }
  return n;
}

// ---- bone control ----

void anim_player_release_bone_list(int handle, int count, const int* bones, bool model, bool skin) {
  anim_player_record* r = posed(handle);
  if (!r || !bones) return;
  for (int i = 0; i < count; ++i) {
    const int p = position_of(*r, bones[i]);
    if (p < 0) continue;
    if (model) {
      r->bone_states[p].flags &= ~(ANIM_BONE_MODEL_DONE | ANIM_BONE_MODEL_CLAIMED);
      r->model[p] = matrix43{};
    }
    if (skin && r->skin) {
      r->bone_states[p].flags &= ~ANIM_BONE_SKIN_OWNED;
      r->skin[p] = matrix43{};
    }
  }
}

void anim_player_release_bones(int handle, int bone, bool model, bool skin) {
  anim_player_release_bone_list(handle, 1, &bone, model, skin);
}

void anim_player_claim_bones(int handle, int count, const int* bones, bool model, bool skin) {
  anim_player_record* r = posed(handle);
  if (!r || !bones) return;
  for (int i = 0; i < count; ++i) {
    const int p = position_of(*r, bones[i]);
    if (p < 0) continue;
    if (model) r->bone_states[p].flags |= ANIM_BONE_MODEL_DONE | ANIM_BONE_MODEL_CLAIMED;
    if (skin) r->bone_states[p].flags |= ANIM_BONE_SKIN_OWNED;
  }
}

void anim_player_set_bone_single_axis(int handle, int bone) {
  anim_player_record* r = anim_player_resolve(handle);
  if (!r || !r->instance_map || bone < 0 || bone >= ANIM_POSE_MAX_BONES) return;
  // The instance map is shared by the players of that mesh; the flag is a property of the mesh.
  const_cast<anim_rig_instance_map*>(r->instance_map)->bone_flags[bone] = 1;
}

void anim_player_set_modifier(int handle, int kind, int bone, int slot, const matrix43& transform,
                              const matrix33* second, float weight) {
  anim_player_record* r = anim_player_resolve(handle);
  if (!r || !r->bone_states || slot < 0 || slot >= ANIM_MODIFIER_SLOTS) return;
  if (kind < ANIM_MODIFIER_ROTATE_AFTER || kind > ANIM_MODIFIER_REPLACE) return;
  const int p = position_of(*r, bone);
  if (p < 0) return;
  if (!r->modifiers && !take_block(*r, handle)) return;
  modifier_slot& m = static_cast<modifier_block*>(r->modifiers)->slots[slot];
  m.transform = transform;
  if (kind == ANIM_MODIFIER_TURN || kind == ANIM_MODIFIER_BLEND) {
    m.second = second ? *second : matrix33{};
    m.weight = second ? weight : 1.0f;
  }
  anim_bone_state& s = r->bone_states[p];
  s.modifier_kind = kind;
  s.modifier_slot = slot;
  s.flags |= ANIM_BONE_MODIFIED;
}

void anim_player_clear_modifier(int handle, int bone) {
  anim_player_record* r = anim_player_resolve(handle);
  if (!r || !r->bone_states) return;
  const int p = position_of(*r, bone);
  if (p < 0) return;
  r->bone_states[p].flags &= ~ANIM_BONE_MODIFIED;
  r->bone_states[p].modifier_kind = 0;
}

void anim_player_clear_modifier_slot(int handle, int slot) {
  anim_player_record* r = anim_player_resolve(handle);
  if (!r || !r->bone_states) return;
  for (int p = 0; p < position_count(*r); ++p) {
    anim_bone_state& s = r->bone_states[p];
    if (!(s.flags & ANIM_BONE_MODIFIED) || s.modifier_slot != slot) continue;
    s.flags &= ~ANIM_BONE_MODIFIED;
    s.modifier_kind = 0;
  }
}

void anim_player_release_modifiers(int handle) {
  anim_player_record* r = anim_player_resolve(handle);
  if (!r || !r->modifiers) return;
  return_block(*r);
  if (!r->bone_states) return;
  for (int p = 0; p < position_count(*r); ++p) r->bone_states[p].flags &= ~ANIM_BONE_MODIFIED;
}

int anim_modifier_pool_free_count() {
  pool_init_once();
  critical_section_guard guard(&g_pool_section);
  int free = 0;
  for (int i = 0; i < ANIM_MODIFIER_POOL_BLOCKS; ++i) {
    if (g_block_owner[i] < 0 || block_abandoned(i)) ++free;
  }
  return free;
}

void anim_player_set_root_scale(int handle, const vector3* scale) {
  anim_player_record* r = anim_player_resolve(handle);
  if (!r) return;
  r->root_scale_on = scale != nullptr;
  r->root_scale = scale ? *scale : vector3{1.0f, 1.0f, 1.0f};
}

bool anim_player_get_pose_bounds(int handle, vector3* min, vector3* max) {
  const anim_player_record* r = anim_player_resolve(handle);
  if (!r) return false;
  if (min) *min = r->bounds_min;
  if (max) *max = r->bounds_max;
  return true;
}

// ---- root motion and curves ----

bool anim_player_get_root_motion(vector3* delta, vector3* delta_sync, vector3* delta_raw, int handle) {
  const anim_player_record* r = anim_player_resolve(handle);
  if (!r) return false;
  vector3 d;
  vector3 sync;
  vector3 raw;
  float total = 0.0f;
  for (int i = 0; i < r->play_count; ++i) {
    const anim_play_entry& e = r->plays[i];
    const anim_image* image = anim_get_image(e.anim);
    if (!image) continue;
    const float cover = std::min(1.0f, cover_above(*r, i, 0, false));
    const float w = root_weight(*image, e.time) * e.weight * (1.0f - cover);
    if (w <= 0.0f) continue;
    vector3 in_b;
    vector3 in_start;
    entry_root_change(*image, e, &in_b, &in_start);
    if (e.flags & ANIM_PLAY_SYNC) {
      sync += in_b * w;
    } else {
      d += in_b * w;
      raw += in_start;
      total += w;
    }
  }
  if (total > 0.0f) d *= 1.0f / total;
  if (delta) *delta = d;
  if (delta_sync) *delta_sync = sync;
  if (delta_raw) *delta_raw = raw;
  return true;
}

float anim_player_get_root_turn(int handle, int32_t ticks) {
  const anim_player_record* r = anim_player_resolve(handle);
  if (!r) return 0.0f;
  float turn = 0.0f;
  for (int i = 0; i < r->play_count; ++i) {
    const anim_play_entry& e = r->plays[i];
    const anim_image* image = anim_get_image(e.anim);
    if (!image) continue;
    const float cover = std::min(1.0f, cover_above(*r, i, ticks, true));
    const float factor = root_weight(*image, e.time + ticks) * (1.0f - cover);
    if (factor > 0.0f) turn += factor * entry_turn(*image, e, ticks);
  }
  return turn;
}

int anim_player_collect_curves(int handle) {
  anim_player_record* r = anim_player_resolve(handle);
  if (!r) return 0;
  bool any = false;
  for (int i = 0; i < r->play_count && !any; ++i) {
    const anim_image* image = anim_get_image(r->plays[i].anim);
    any = image && image->curve_table && image->curve_count > 0;
  }
  if (!any) return 0;
  if (!anim_player_alloc_curves(handle) || !r->curves) return 0;
  r->curve_count = 0;
  for (int i = 0; i < r->play_count; ++i) {
    const anim_play_entry& e = r->plays[i];
    const anim_image* image = anim_get_image(e.anim);
    if (e.weight <= 0.0f || !image || !image->curve_table) continue;
    const float cover = std::min(1.0f, cover_above(*r, i, 0, true));
    for (uint32_t c = 0; c < image->curve_count; ++c) {
      anim_event_curve curve;
      float value = 0.0f;
      if (!anim_image_curve(*image, c, &curve) || !anim_event_curve_value(curve, e.time, &value)) continue;
      const float v = std::clamp(value, 0.0f, 1.0f) * e.weight * (1.0f - cover);
      if (v <= 0.0f) continue;
      int at = 0;
      while (at < r->curve_count && r->curves[at].value >= v) ++at;
      if (at >= ANIM_CURVE_OUTPUT_ENTRIES) continue;
      const int last = std::min(r->curve_count, ANIM_CURVE_OUTPUT_ENTRIES - 1);
      for (int k = last; k > at; --k) r->curves[k] = r->curves[k - 1];
      r->curves[at] = anim_curve_output{0, curve.id, v};
      r->curve_count = std::min(r->curve_count + 1, ANIM_CURVE_OUTPUT_ENTRIES);
    }
  }
  return r->curve_count;
}

int anim_player_get_curves(int handle, const anim_curve_output** list) {
  const anim_player_record* r = anim_player_resolve(handle);
  if (list) *list = r ? r->curves : nullptr;
  return r && r->curves ? r->curve_count : 0;
}
