/*
 * Keeps the drawn model of a breakable building in step with the pieces of its shape. Piece
 * changes set render bits and a place in the pending ring, and pending_render_pass then hides what
 * was destroyed or has left, with faders covering the change. Blasts, crumble seeds and shakes
 * wait as records that name their mover by handle until building_mover_update uses them up,
 * knocking pieces out of place or letting them settle back. Records, ring and lock share one
 * static model_system. building_render_model_install must run before the movers' hooks reach this
 * code.
 */
#include "destruction/building_render_model.h"

#include <cmath>

#include "base/hook_table.h"
#include "base/random.h"
#include "base/sync.h"
#include "destruction/chunk_file.h"
#include "destruction/destroyable_shape.h"
#include "destruction/mover_fader.h"
#include "destruction/zvk_mover.h"
#include "render/resources/destroyable_model_instance.h"
#include "world/effect_hooks.h"
#include "world/explosion_info.h"
#include "world/materials.h"
#include "world/object_moved.h"
#include "world/world.h"

namespace {

constexpr int SHAKE_KIND_COUNT = 3;
constexpr uint32_t DETACHED_FADER_FLAGS = FADER_RELATIVE | FADER_FADE_IN | FADER_MATERIAL_EFFECT;  // 0x0B
constexpr uint32_t DESTROYED_FADER_FLAGS = FADER_RELATIVE | FADER_FADE_OUT | FADER_TO_MODEL;       // 0x25
constexpr uint32_t MOVE_FADER_FLAGS = FADER_RELATIVE | FADER_MOVE | FADER_TO_MODEL;                // 0x31
constexpr float SETTLE_FADER_SECONDS = 1.0f;

struct shake_setting {
  bool enabled;
  float position_jitter;
  float angle_jitter;  // degrees
  bool spawns_fader;
  float fader_seconds;
};
constexpr shake_setting K_SHAKE[SHAKE_KIND_COUNT] = {
    {true, 0.1f, 20.0f, false, 0.0f}, {true, 0.05f, 15.0f, true, 0.5f}, {true, 0.1f, 20.0f, true, 0.3f}};

// A record is free while its mover is OBJECT_HANDLE_NONE; the same rule holds for the seeds and
// shakes below. Centres are in the building's own frame.
struct blast_record {
  object_handle mover = OBJECT_HANDLE_NONE;
  vector3 centre;
  float radius = 0.0f;
  float inner = 0.0f;
  uint32_t flags = 0;  // 0x1 second kind
  uint8_t explosion = 255;
};
struct crumble_seed {
  object_handle mover = OBJECT_HANDLE_NONE;
  uint16_t piece = 0;
};
struct shake_record {
  object_handle mover = OBJECT_HANDLE_NONE;
  vector3 centre;
  float radius = 0.0f;
};

// One piece picked for displacement: `factor` scales the jitter and `kind` selects the row of
// K_SHAKE.
struct collected_piece {
  uint32_t piece;
  float factor;
  int kind;
};

// The add functions, the render ring and the per-mover passes take this one lock. The ring holds
// handles from index 0 up to pending_count, and is emptied as a whole.
struct model_system {
  blast_record blasts[BUILDING_BLAST_RECORDS];
  crumble_seed seeds[BUILDING_CRUMBLE_SEEDS];
  shake_record shakes[BUILDING_SHAKE_RECORDS];
  object_handle pending[BUILDING_PENDING_RENDER];
  int pending_count = 0;
  critical_section lock;
  model_system() { critical_section_init(&lock); }
};

model_system& sys() {
  static model_system s;
  return s;
}

rl_destroyable_model_instance* model_of(const zvk_mover* mover) {
  return mover ? static_cast<rl_destroyable_model_instance*>(mover->render_model) : nullptr;
}

// Resolves a stored handle again at the time of use; an object that is gone, or is not a mover of
// subtype 1, comes back as null.
zvk_mover* world_mover(object_handle handle) {
  object* o = object_from_handle(handle);
  return o && o->type == OBJECT_TYPE_MOVER && o->subtype == 1 ? static_cast<zvk_mover*>(o) : nullptr;
}
const building_render_hooks DEFAULT_HOOKS{world_mover};
building_render_hooks g_render_hooks = DEFAULT_HOOKS;

zvk_mover* mover_from_handle(object_handle handle) { return g_render_hooks.mover_from_handle(handle); }

destroyable_piece_state& piece_state(zvk_destroyable_shape* shape, uint32_t piece) {
  return shape->state->pieces[piece];
}

// The model numbers its items with the pieces first and the groups after them: in a chunk of 10
// pieces, group 2 is item 12.
uint32_t group_item(const zvk_destroyable_shape* shape, uint32_t group) { return shape->base->piece_count + group; }

// The chunk transform of a piece in the building's frame.
matrix43 chunk_piece_transform(const zvk_destroyable_shape* shape, uint32_t piece) {
  const destroyable_piece& p = shape->base->pieces[piece];
  matrix43 t;
  t.position = p.position;
  // A group index at or beyond group_count means the piece has no group, and the default
  // orientation stays.
  if (p.group < shape->base->group_count) t.orientation = shape->base->groups[p.group].orientation;
  return t;
}

// The shake's jitter only moves drawn pieces: it draws from its own generator, so that shaking a
// building leaves the game's random numbers (and what breaks and falls) as they were.
mt_random_generator& jitter_random() {
  static mt_random_generator generator;
  return generator;
}
// Each component is stretched from a unit float to the range -1 to 1, so 0.75 becomes 0.5. The
// result has no fixed length and can be close to zero, which displace has to handle.
vector3 jitter_vector() {
  mt_random_generator& g = jitter_random();
  const float x = mt_random_unit_float(g) * 2.0f - 1.0f;
  const float y = mt_random_unit_float(g) * 2.0f - 1.0f;
  return {x, y, mt_random_unit_float(g) * 2.0f - 1.0f};
}

void model_take_shape_transform(zvk_mover* mover) {
  rl_destroyable_model_set_transform(model_of(mover), mover->position, mover->orientation);
}

// The building moved: its model follows at the next hand-off.
void model_follow_mover(zvk_mover* mover) {
  rl_destroyable_model_place(model_of(mover), mover->position, mover->orientation);
}

void mark_group_changed(zvk_destroyable_shape* shape, uint32_t piece) {
  const uint16_t group = shape->base->pieces[piece].group;
  if (group < shape->base->group_count) shape->state->groups[group].flags |= GROUP_MARK_CHANGED;
}

// A running fader of the piece is stopped and the piece shown through the model again.
void stop_piece_fader(zvk_mover* mover, uint32_t piece) {
  destroyable_piece_state& p = piece_state(mover->shape, piece);
  if (!(p.flags & PIECE_MARK_FADER)) return;
  mover_fader_stop(mover->handle, static_cast<int32_t>(piece));
  p.flags &= ~PIECE_MARK_FADER;
  mark_group_changed(mover->shape, piece);
}

mover_fader_template piece_template(zvk_mover* mover, uint32_t piece, float seconds, uint32_t flags) {
  const rl_destroyable_model_instance* model = model_of(mover);
  mover_fader_template t;
  t.mesh = model ? model->mesh : nullptr;
  t.material_map = model ? model->material_map : nullptr;
  t.variant = mover->shape->base->piece_shapes[piece].submesh;
  t.duration = seconds;
  t.flags = flags;
  t.done = piece_fader_done;
  // Starts from where the model draws the item now, so a piece already knocked out of place fades
  // from there. The chunk transform serves when there is no model or the index is out of its
  // range.
  const matrix43 start = model && piece < static_cast<uint32_t>(rl_destroyable_model_item_count(model))
                             ? rl_destroyable_model_item_transform(model, piece)
                             : chunk_piece_transform(mover->shape, piece);
  t.start_position = start.position;
  t.start_orientation = start.orientation;
  return t;
}

// PIECE_MARK_FADER is set only when a fader was really created, because piece_fader_done and
// stop_piece_fader take the mark as proof that one is running.
bool piece_fader(zvk_mover* mover, uint32_t piece, const mover_fader_template& t) {
  if (mover_fader_create(mover->handle, static_cast<int32_t>(piece), t) == -1) return false;
  piece_state(mover->shape, piece).flags |= PIECE_MARK_FADER;
  mark_group_changed(mover->shape, piece);
  return true;
}

void destroyed_pieces(zvk_mover* mover, const uint32_t* pieces, int count) {
  zvk_destroyable_shape* shape = mover->shape;
  rl_destroyable_model_instance* model = model_of(mover);
  uint32_t hidden[BUILDING_SHAKE_BATCH + 64];
  int hidden_count = 0;
  for (int i = 0; i < count; ++i) {
    const uint32_t piece = pieces[i];
    if (hidden_count < BUILDING_SHAKE_BATCH) hidden[hidden_count++] = piece;
    stop_piece_fader(mover, piece);
    destroyable_piece_state& p = piece_state(shape, piece);
    if (!(p.flags & (PIECE_MARK_NO_DEBRIS_EFFECT | PIECE_MARK_ATTACHMENT))) {
      const bool glass = material_from_id(shape->base->pieces[piece].material_id)->flags & MATERIAL_SHATTER;
      mover_fader_template t =
          piece_template(mover, piece, random_float_range(0.3f, 0.6f),
                         glass ? (DESTROYED_FADER_FLAGS | FADER_MATERIAL_EFFECT) : DESTROYED_FADER_FLAGS);
      if (glass) t.material_effect_flags = 1;
      // Created directly and not through piece_fader, and the mark is cleared just below: when
      // this fader ends, piece_fader_done finds no mark and returns, so the destroyed piece is not
      // shown again.
      mover_fader_create(mover->handle, static_cast<int32_t>(piece), t);
    }
    p.flags &= ~(PIECE_MARK_FADER | PIECE_MARK_DISPLACED);
    const uint16_t group = shape->base->pieces[piece].group;
    if (group >= shape->base->group_count) continue;
    destroyable_group_state& g = shape->state->groups[group];
    g.flags |= GROUP_MARK_CHANGED;
    // The group may be drawn as a single item that still contains the lost piece, so that item is
    // hidden too.
    if ((g.flags & GROUP_MARK_ONE_ITEM) && hidden_count < BUILDING_SHAKE_BATCH) {
      hidden[hidden_count++] = group_item(shape, group);
    }
    // With its whole-group item going away, the group changes back to single pieces and the ones
    // still owned must be shown one by one.
    if (g.flags & GROUP_MARK_THROUGH_ITEM) {
      g.flags &= ~GROUP_MARK_THROUGH_ITEM;
      uint32_t shown[BUILDING_SHAKE_BATCH];
      const int n = destroyable_group_owned_pieces(shape, group, shown, 0, BUILDING_SHAKE_BATCH);
      rl_destroyable_model_set_modes(model, shown, n, RL_ITEM_SHOWN);
    }
  }
  // Comes after the loop because the loop may show a group's owned pieces; hiding last lets the
  // destroyed ones end up hidden.
  rl_destroyable_model_set_modes(model, hidden, hidden_count, RL_ITEM_HIDDEN);
}

// Detached pieces now belong to other movers: hidden here, and shown settling for a moment.
void detached_pieces(zvk_mover* mover, const uint32_t* pieces, int count) {
  rl_destroyable_model_instance* model = model_of(mover);
  for (int i = 0; i < count; ++i) {
    stop_piece_fader(mover, pieces[i]);
    // Here the fader mark stays set. When the second is over, piece_fader_done clears it, sees
    // that the shape no longer owns the piece and leaves it hidden.
    if (!piece_fader(mover, pieces[i], piece_template(mover, pieces[i], SETTLE_FADER_SECONDS, DETACHED_FADER_FLAGS))) {
      rl_destroyable_model_mark_not_owned(model, pieces[i]);
    }
  }
  rl_destroyable_model_set_modes(model, pieces, count, RL_ITEM_HIDDEN);
  mover->shape->flags |= SHAPE_BOX_STALE | SHAPE_FIRST_COMPACTION;
}

// Pieces the shape no longer owns that the model still shows (they left for a part or a piece
// mover of a fracture, which draw them now) are hidden, and so is every group item one of whose
// pieces left, its remaining pieces shown in its place. True when anything was hidden.
bool hide_pieces_owned_elsewhere(zvk_mover* mover) {
  zvk_destroyable_shape* shape = mover->shape;
  rl_destroyable_model_instance* model = model_of(mover);
  const destroyable_base* base = shape->base;
  uint32_t hidden[BUILDING_SHAKE_BATCH];
  int count = 0;
  bool any = false;
  // Sends a full or final batch to the model and starts a new one; an empty batch does not count
  // as a change.
  auto flush = [&] {
    rl_destroyable_model_set_modes(model, hidden, count, RL_ITEM_HIDDEN);
    any = any || count > 0;
    count = 0;
  };
  for (uint32_t piece = 0; piece < base->piece_count; ++piece) {
    if (destroyable_shape_owns(shape, piece) || !rl_destroyable_model_item_shown(model, piece)) continue;
    hidden[count++] = piece;
    if (count == BUILDING_SHAKE_BATCH) flush();
  }
  flush();
  for (uint32_t group = 0; group < base->group_count; ++group) {
    const uint32_t item = group_item(shape, group);
    // A whole-group item is shown only while the shape owns each piece of the group. The scan over
    // all pieces is costly, so it runs only for group items that are on show.
    if (!rl_destroyable_model_item_shown(model, item)) continue;
    bool whole = true;
    for (uint32_t piece = 0; piece < base->piece_count && whole; ++piece)
      whole = base->pieces[piece].group != group || destroyable_shape_owns(shape, piece);
    if (whole) continue;
    shape->state->groups[group].flags &= ~GROUP_MARK_THROUGH_ITEM;
    rl_destroyable_model_set_modes(model, &item, 1, RL_ITEM_HIDDEN);
    uint32_t shown[BUILDING_SHAKE_BATCH];
    const int n = destroyable_group_owned_pieces(shape, group, shown, 0, BUILDING_SHAKE_BATCH);
    rl_destroyable_model_set_modes(model, shown, n, RL_ITEM_SHOWN);
    any = true;
  }
  return any;
}

// Refuses a piece already collected in this pass, which keeps it from being displaced twice,
// besides indestructible pieces and materials that do not allow jitter.
bool piece_may_shake(const zvk_destroyable_shape* shape, uint32_t piece) {
  const destroyable_piece& data = shape->base->pieces[piece];
  const uint32_t marks = shape->state->pieces[piece].flags;
  return !(marks & PIECE_MARK_COLLECTED) && (material_from_id(data.material_id)->flags & MATERIAL_ALLOW_JITTER) &&
         !(data.flags & PIECE_INDESTRUCTIBLE);
}

// The limit matches the array that building_shake_pass allocates; pieces beyond it are ignored.
// PIECE_MARK_COLLECTED lives only within one pass: it is set here and cleared again in displace.
void collect(zvk_destroyable_shape* shape, collected_piece* out, int* count, uint32_t piece, float factor, int kind) {
  if (*count >= BUILDING_CRUMBLE_SEEDS * 4) return;
  shape->state->pieces[piece].flags |= PIECE_MARK_COLLECTED;
  out[(*count)++] = {piece, factor, kind};
}

void collect_blast(zvk_mover* mover, blast_record& b, collected_piece* out, int* count) {
  const int kind = (b.flags & 0x1) ? 1 : 0;
  if (!K_SHAKE[kind].enabled) return;
  float radius = b.radius;
  float inner = b.inner;
  // A known explosion overrides the record's own numbers: its radius is used and the inner
  // distance drops to 0.
  if (const explosion_info* info = world_effect_hooks_get().explosion_from_id(b.explosion)) {
    radius = info->radius;
    inner = 0.0f;
  }
  zvk_destroyable_shape* shape = mover->shape;
  const vector3 reach{radius, radius, radius};
  uint32_t keys[BUILDING_SHAKE_BATCH * 4];
  const int found =
      destroyable_shape_keys_in_aabb(shape, b.centre - reach, b.centre + reach, keys, BUILDING_SHAKE_BATCH * 4);
  for (int i = 0; i < found; ++i) {
    const uint32_t piece = keys[i];
    if (!piece_may_shake(shape, piece)) continue;
    // A blast of the second kind leaves pieces that are already out of place; the first kind moves
    // them anew.
    if (kind == 1 && (shape->state->pieces[piece].flags & PIECE_MARK_DISPLACED)) continue;
    // The key search covers a box, so its corners hold pieces farther away than the radius. The
    // distance factor sorts those out, since anything under 0.01 is not collected.
    const float d = vector3_distance(b.centre, shape->base->pieces[piece].position);
    const float f = building_blast_factor(d, inner, radius);
    if (f >= 0.01f) collect(shape, out, count, piece, f, kind);
  }
}

// Spreads breadth first from the seeded pieces over the chunk's links. Depth starts at 1 and grows
// with each owned piece passed, which weakens the factor until the spread dies out. Links come
// from the chunk's fixed data, so the walk can also cross pieces that have left the building.
void collect_crumble(zvk_mover* mover, collected_piece* out, int* count) {
  model_system& s = sys();
  zvk_destroyable_shape* shape = mover->shape;
  const destroyable_base* base = shape->base;
  struct entry {
    uint16_t piece;
    uint8_t depth;
  };
  entry queue[BUILDING_CRUMBLE_QUEUE];
  int head = 0, tail = 0;
  for (crumble_seed& seed : s.seeds) {
    if (seed.mover != mover->handle) continue;
    if (tail < BUILDING_CRUMBLE_QUEUE && seed.piece < base->piece_count) queue[tail++] = {seed.piece, 1};
    // The seed is used up even when the queue is full or crumbling is switched off, so it cannot
    // hold its slot.
    seed.mover = OBJECT_HANDLE_NONE;
  }
  if (!K_SHAKE[2].enabled) return;
  while (head < tail) {
    const entry e = queue[head++];
    const uint32_t piece = e.piece;
    const destroyable_piece_state& p = shape->state->pieces[piece];
    const int chunk_links = base->pieces[piece].link_count;
    bool spread = false;
    int depth = e.depth;
    if (p.owner_shape == shape) {
      // A piece that still has all of its links holds firm: it neither shakes nor passes the
      // crumbling on.
      if (!piece_may_shake(shape, piece) || e.depth > BUILDING_CRUMBLE_MAX_DEPTH || p.intact_links == chunk_links) {
        continue;
      }
      int intact = 0;
      for (int k = 0; k < chunk_links; ++k) {
        const uint16_t link = base->link_lists[base->pieces[piece].link_list + k];
        const destroyable_link& l = base->links[link];
        // A link counts as intact only with strength left and both ends still in this shape, so a
        // link to a piece that has left counts as lost.
        if (shape->state->links[link] > 0 && destroyable_shape_owns(shape, static_cast<uint32_t>(l.piece_a)) &&
            destroyable_shape_owns(shape, static_cast<uint32_t>(l.piece_b))) {
          ++intact;
        }
      }
      const float f = building_crumble_factor(intact, chunk_links, e.depth);
      if (f < 0.05f) continue;
      // A piece already displaced is not collected again, yet it still passes the crumbling to its
      // neighbours.
      if (!(p.flags & PIECE_MARK_DISPLACED)) collect(shape, out, count, piece, f, 2);
      spread = true;
      depth = e.depth + 1;
    } else if (chunk_links > 0 && !(p.flags & PIECE_MARK_COLLECTED)) {
      spread = true;
      depth = 1;
    }
    if (!spread) continue;
    // The queue is not circular and tail never goes back, so its size bounds the whole walk,
    // repeat visits included.
    for (int k = 0; k < chunk_links && tail < BUILDING_CRUMBLE_QUEUE; ++k) {
      const destroyable_link& l = base->links[base->link_lists[base->pieces[piece].link_list + k]];
      const int other = l.piece_a == static_cast<int16_t>(piece) ? l.piece_b : l.piece_a;
      if (other >= 0 && static_cast<uint32_t>(other) < base->piece_count) {
        queue[tail++] = {static_cast<uint16_t>(other), static_cast<uint8_t>(depth)};
      }
    }
  }
}

// Moves the collected pieces out of place, in batches for the model.
void displace(zvk_mover* mover, const collected_piece* pieces, int count) {
  zvk_destroyable_shape* shape = mover->shape;
  rl_destroyable_model_instance* model = model_of(mover);
  rl_model_transform records[BUILDING_SHAKE_BATCH];
  for (int start = 0; start < count; start += BUILDING_SHAKE_BATCH) {
    const int n = count - start < BUILDING_SHAKE_BATCH ? count - start : BUILDING_SHAKE_BATCH;
    for (int i = 0; i < n; ++i) {
      const collected_piece& c = pieces[start + i];
      destroyable_piece_state& p = piece_state(shape, c.piece);
      p.flags &= ~PIECE_MARK_COLLECTED;
      stop_piece_fader(mover, c.piece);
      const shake_setting& k = K_SHAKE[c.kind];
      // Each displacement is measured from the chunk's own transform and not from the drawn one,
      // so repeated blasts replace the last offset and do not add up.
      const matrix43 chunk = chunk_piece_transform(shape, c.piece);
      vector3 direction = jitter_vector();
      // A vector near zero cannot be normalized, so a fixed direction takes its place; the turning
      // axis below gets the same treatment.
      if (vector3_length_squared(direction) < 1e-6f) direction = {0.0f, 1.0f, 0.0f};
      vector3_normalize(direction);
      vector3 axis = jitter_vector();
      if (vector3_length_squared(axis) < 1e-6f) axis = {1.0f, 0.0f, 0.0f};
      vector3_normalize(axis);
      matrix33 turn;
      // A kind 0 piece at factor 0.5 shifts by 0.1 * 0.5 = 0.05 and turns by at most 20 * 0.5 = 10
      // degrees; 0.017453292 converts degrees to radians.
      matrix33_from_axis_angle(turn, axis,
                               mt_random_unit_float(jitter_random()) * k.angle_jitter * c.factor * 0.017453292f);
      matrix43 moved;
      moved.position = chunk.position + direction * (k.position_jitter * c.factor);
      matrix33_multiply(moved.orientation, chunk.orientation, turn);
      if (k.spawns_fader) {
        mover_fader_template t = piece_template(mover, c.piece, k.fader_seconds, MOVE_FADER_FLAGS);
        t.start_position = chunk.position;
        t.start_orientation = chunk.orientation;
        t.end_position = moved.position;
        t.end_orientation = moved.orientation;
        piece_fader(mover, c.piece, t);
      }
      p.flags |= PIECE_MARK_DISPLACED;
      const uint16_t group = shape->base->pieces[c.piece].group;
      if (group < shape->base->group_count) {
        destroyable_group_state& g = shape->state->groups[group];
        g.flags |= GROUP_MARK_CHANGED;
        // A whole-group item cannot show one of its pieces out of place, so the group goes back to
        // single pieces before the new transforms are set.
        if (g.flags & GROUP_MARK_THROUGH_ITEM) {
          g.flags &= ~GROUP_MARK_THROUGH_ITEM;
          const uint32_t item = group_item(shape, group);
          rl_destroyable_model_set_modes(model, &item, 1, RL_ITEM_HIDDEN);
          uint32_t shown[BUILDING_SHAKE_BATCH];
          const int m = destroyable_group_owned_pieces(shape, group, shown, 0, BUILDING_SHAKE_BATCH);
          rl_destroyable_model_set_modes(model, shown, m, RL_ITEM_SHOWN);
        }
      }
      records[i] = {moved, 0, c.piece};
    }
    rl_destroyable_model_set_transforms(model, records, n);
  }
}

// Frees blasts and seeds but not shakes, which building_shake_ring_pass uses up even when the
// mover has no model.
void free_mover_records(object_handle mover) {
  model_system& s = sys();
  for (blast_record& b : s.blasts)
    if (b.mover == mover) b.mover = OBJECT_HANDLE_NONE;
  for (crumble_seed& c : s.seeds)
    if (c.mover == mover) c.mover = OBJECT_HANDLE_NONE;
}

// Whether the mover holds a blast record or a crumble seed (the shake pass has work).
bool holds_shake_work(object_handle mover) {
  const model_system& s = sys();
  for (const blast_record& b : s.blasts)
    if (b.mover == mover) return true;
  for (const crumble_seed& c : s.seeds)
    if (c.mover == mover) return true;
  return false;
}

// A record left for the mover's next update: the mover joins the frame's moved objects, whose
// pass runs its update.
void mark_for_update(zvk_mover* mover) { object_mark_dirty(mover, 1); }

// The shape hook of a piece joining the change ring.
void refresh_pieces(object* obj) {
  if (obj && obj->type == OBJECT_TYPE_MOVER && obj->subtype == 1) {
    building_render_request(static_cast<zvk_mover*>(obj), MOVER_RENDER_PIECE_CHANGES);
  }
}

void decal_apply(zvk_mover* mover, const uint8_t* record) { rl_destroyable_model_add_decal(model_of(mover), record); }

}  // namespace

HOOK_TABLE_DEFINE(building_render_hooks, g_render_hooks, DEFAULT_HOOKS);

building_render_hooks& building_render_hooks_get() { return g_render_hooks; }
void building_render_hooks_reset() { g_render_hooks = {world_mover}; }

// Full strength over the first half of the radius beyond `inner`, then a straight fall to 0. With
// radius 10 and inner 0, a distance of 4 gives 1, 7.5 gives 0.5 and 10 gives 0. A radius of zero
// or less gives 0.
float building_blast_factor(float distance, float inner, float radius) {
  if (radius <= 0.0f) return 0.0f;
  float d = (distance - inner) / radius;
  d = d < 0.0f ? 0.0f : (d > 1.0f ? 1.0f : d);
  const float f = 1.0f - 2.0f * (d - 0.5f);
  return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// Multiplies the share of lost links, full once about a third are gone, by a falloff with depth of
// 1, 0.67, 0.33 and 0 for depths 1 to 4. One link lost of six gives 1 / 1.98, about 0.51, at depth
// 1 and 0.34 at depth 2. A greater depth can go negative, which the caller's 0.05 limit cuts off.
float building_crumble_factor(int intact_links, int chunk_links, int depth) {
  if (chunk_links <= 0) return 0.0f;
  const float g = std::fmin(1.0f, 1.0f - static_cast<float>(depth - 1) / 3.0f);
  const float c =
      std::fmin(1.0f, static_cast<float>(chunk_links - intact_links) / (0.33f * static_cast<float>(chunk_links)));
  return c * g;
}

// False means the blast was not recorded: the mover already has one waiting, or no record is free.
// The whole table is searched for the mover before the free record is written.
bool building_blast_add(zvk_mover* mover, const vector3& local_centre, float radius, float inner, bool second_kind,
                        uint8_t explosion_id) {
  if (!mover) return false;
  model_system& s = sys();
  critical_section_guard guard(&s.lock);
  blast_record* free_record = nullptr;
  for (blast_record& b : s.blasts) {
    if (b.mover == mover->handle) return false;  // one per mover
    if (!free_record && b.mover == OBJECT_HANDLE_NONE) free_record = &b;
  }
  if (!free_record) return false;
  *free_record = {mover->handle, local_centre, radius, inner, second_kind ? 1u : 0u, explosion_id};
  mark_for_update(mover);
  return true;
}

// Unlike blasts, one mover may hold several seeds; false means that no seed is free.
bool building_crumble_seed_add(zvk_mover* mover, uint16_t piece) {
  if (!mover) return false;
  model_system& s = sys();
  critical_section_guard guard(&s.lock);
  for (crumble_seed& c : s.seeds) {
    if (c.mover != OBJECT_HANDLE_NONE) continue;
    c = {mover->handle, piece};
    mark_for_update(mover);
    return true;
  }
  return false;
}

bool building_shake_add(zvk_mover* mover, const vector3& local_centre, float radius) {
  if (!mover) return false;
  model_system& s = sys();
  critical_section_guard guard(&s.lock);
  for (shake_record& r : s.shakes) {
    if (r.mover != OBJECT_HANDLE_NONE) continue;
    r = {mover->handle, local_centre, radius};
    mark_for_update(mover);
    return true;
  }
  return false;
}

int building_blast_count() {
  int n = 0;
  for (const blast_record& b : sys().blasts) n += b.mover != OBJECT_HANDLE_NONE;
  return n;
}
int building_crumble_seed_count() {
  int n = 0;
  for (const crumble_seed& c : sys().seeds) n += c.mover != OBJECT_HANDLE_NONE;
  return n;
}
int building_shake_count() {
  int n = 0;
  for (const shake_record& r : sys().shakes) n += r.mover != OBJECT_HANDLE_NONE;
  return n;
}

rl_destroyable_model_instance* building_model_of(const zvk_mover* mover) { return model_of(mover); }

// Lays out one record per item, pieces before groups, and lists only owned pieces as visible, so a
// new model starts with single pieces and not with whole-group items. The mover gets the model
// only on success; on failure its render_model is left as it was.
bool building_model_build(zvk_mover* mover, bool full) {
  if (!mover || !mover->shape || !mover->shape->base) return false;
  zvk_destroyable_shape* shape = mover->shape;
  const destroyable_base* base = shape->base;
  rl_destroyable_model_instance* model = rl_destroyable_model_take();
  if (!model) return false;
  const uint32_t items = base->piece_count + base->group_count;
  auto* records = new (std::nothrow) rl_model_transform[items ? items : 1];
  auto* visible = new (std::nothrow) uint32_t[items ? items : 1];
  bool ok = records && visible;
  int visible_count = 0;
  if (ok) {
    for (uint32_t piece = 0; piece < base->piece_count; ++piece) {
      const bool owned = destroyable_shape_owns(shape, piece);
      records[piece] = {chunk_piece_transform(shape, piece), owned ? 0u : RL_ITEM_NOT_OWNED, base->pieces[piece].group};
      if (owned) visible[visible_count++] = piece;
    }
    for (uint32_t group = 0; group < base->group_count; ++group) {
      rl_model_transform& r = records[base->piece_count + group];
      r.transform.orientation = base->groups[group].orientation;
      r.index = group;
      r.flags = destroyable_group_owner(shape, group) == mover ? 0u : RL_ITEM_NOT_OWNED;
      // One shattering piece is enough to mark the whole-group item as shattering.
      for (uint32_t piece = 0; piece < base->piece_count; ++piece) {
        if (base->pieces[piece].group == group && (base->pieces[piece].flags & PIECE_SHATTERS)) {
          r.flags |= RL_ITEM_SHATTERS;
          break;
        }
      }
    }
    const chunk_record* chunk = object_mover_chunk(mover);
    const zvk_destroyable_shape* root = destroyable_shape_find(shape->key);
    const zvk_mover* root_mover = root && root != shape && root->owner_mover &&
                                          root->owner_mover->type == OBJECT_TYPE_MOVER &&
                                          root->owner_mover->subtype == 1
                                      ? static_cast<const zvk_mover*>(root->owner_mover)
                                      : nullptr;
    // A shape split off from another finds the one registered under its key and shares the model
    // of that mover, with its own pieces visible. A full build is made on request, or when there
    // is no such mover with a model.
    if (!full && root_mover && model_of(root_mover)) {
      ok = rl_destroyable_model_share(model, model_of(root_mover), visible, visible_count);
    } else {
      ok = rl_destroyable_model_init(model, chunk ? chunk->mesh : nullptr, chunk ? chunk->material_map : nullptr,
                                     records, static_cast<int>(items), visible, visible_count);
    }
  }
  delete[] records;
  delete[] visible;
  // The model was already taken from the pool, so it has to be given back on failure.
  if (!ok) {
    rl_destroyable_model_release(model);
    return false;
  }
  mover->render_model = model;
  model_take_shape_transform(mover);
  return true;
}

// Besides the model, frees the blasts, seeds and shakes that carry this handle, so their slots do
// not stay taken by a mover without a model.
void building_model_release(zvk_mover* mover) {
  if (!mover) return;
  rl_destroyable_model_release(model_of(mover));
  mover->render_model = nullptr;
  free_mover_records(mover->handle);
  for (shake_record& r : sys().shakes)
    if (r.mover == mover->handle) r.mover = OBJECT_HANDLE_NONE;
}

// For bits that other code has set: they do not tell whether the mover is in the ring yet, so the
// ring is searched to keep each handle in it once.
void building_render_queue(zvk_mover* mover) {
  if (!mover || !(mover->mover_flags & (MOVER_RENDER_PIECE_CHANGES | MOVER_RENDER_FROM_DONOR))) return;
  model_system& s = sys();
  critical_section_guard guard(&s.lock);
  for (int i = 0; i < s.pending_count; ++i)
    if (s.pending[i] == mover->handle) return;
  if (s.pending_count >= BUILDING_PENDING_RENDER) {
    building_piece_changes(mover);  // the ring is full: the work is done at once
    mover->mover_flags &= ~(MOVER_RENDER_PIECE_CHANGES | MOVER_RENDER_FROM_DONOR);
    return;
  }
  s.pending[s.pending_count++] = mover->handle;
}

// Sets the bits and queues in one step. Bits already set are taken to mean that the mover is in
// the ring, so code that sets them directly must also call building_render_queue, or this call
// returns without queuing.
void building_render_request(zvk_mover* mover, uint32_t bits) {
  if (!mover) return;
  model_system& s = sys();
  critical_section_guard guard(&s.lock);
  const bool queued = (mover->mover_flags & (MOVER_RENDER_PIECE_CHANGES | MOVER_RENDER_FROM_DONOR)) != 0;
  mover->mover_flags |= bits & (MOVER_RENDER_PIECE_CHANGES | MOVER_RENDER_FROM_DONOR);
  if (queued) return;
  if (s.pending_count >= BUILDING_PENDING_RENDER) {
    building_piece_changes(mover);  // the ring is full: the work is done at once
    mover->mover_flags &= ~(MOVER_RENDER_PIECE_CHANGES | MOVER_RENDER_FROM_DONOR);
    return;
  }
  s.pending[s.pending_count++] = mover->handle;
}

void pending_render_pass() {
  model_system& s = sys();
  critical_section_guard guard(&s.lock);
  for (int i = 0; i < s.pending_count; ++i) {
    // The ring stores handles, so a mover that has gone since it was queued resolves to null and
    // is skipped.
    zvk_mover* mover = mover_from_handle(s.pending[i]);
    if (!mover) continue;
    // missing: the movers' donor of a render model; a model asked for from a donor is left as it
    // is.
    if (mover->mover_flags & MOVER_RENDER_PIECE_CHANGES) building_piece_changes(mover);
    mover->mover_flags &= ~(MOVER_RENDER_PIECE_CHANGES | MOVER_RENDER_FROM_DONOR);
  }
  s.pending_count = 0;
}

void building_piece_changes(zvk_mover* mover) {
  zvk_destroyable_shape* shape = mover ? mover->shape : nullptr;
  if (!shape || !shape->state || !model_of(mover)) return;
  const uint32_t pieces = shape->base->piece_count;
  auto* destroyed = new (std::nothrow) uint32_t[pieces ? pieces : 1];
  auto* detached = new (std::nothrow) uint32_t[pieces ? pieces : 1];
  int destroyed_count = 0;
  int detached_count = 0;
  // Takes at most as many entries as there are pieces. If either array could not be allocated,
  // nothing is taken and the entries stay with the shape. A piece with both marks goes into both
  // lists.
  for (uint32_t taken = 0; destroyed && detached && taken < pieces; ++taken) {
    const uint16_t piece = destroyable_shape_removal_take(shape);
    if (piece == PIECE_NONE) break;
    destroyable_piece_state& p = shape->state->pieces[piece];
    p.flags &= ~PIECE_MARK_CHANGE_RING;
    if (p.flags & PIECE_MARK_DESTROYED) destroyed[destroyed_count++] = piece;
    if (p.flags & PIECE_MARK_DETACHED) detached[detached_count++] = piece;
    p.flags &= ~(PIECE_MARK_DESTROYED | PIECE_MARK_DETACHED);
  }
  if (destroyed_count) destroyed_pieces(mover, destroyed, destroyed_count);
  if (detached_count) detached_pieces(mover, detached, detached_count);
  // Runs even when both lists are empty, because pieces can pass to another mover without an entry
  // in the change ring.
  const bool moved_away = hide_pieces_owned_elsewhere(mover);
  if (destroyed_count || detached_count || moved_away) model_take_shape_transform(mover);
  delete[] destroyed;
  delete[] detached;
}

// Returns a group to its single item once it is sound and this mover owns it; the item is shown
// and the single pieces are hidden in its place. It does nothing for a group not marked as one
// item or already shown that way.
void building_group_reshow(uint32_t group, zvk_mover* mover) {
  zvk_destroyable_shape* shape = mover ? mover->shape : nullptr;
  if (!shape || group >= shape->base->group_count) return;
  destroyable_group_state& g = shape->state->groups[group];
  if (!(g.flags & GROUP_MARK_ONE_ITEM) || (g.flags & GROUP_MARK_THROUGH_ITEM)) return;
  if (destroyable_group_owner(shape, group) != mover || !destroyable_group_is_sound(shape, group)) return;
  const uint32_t item = group_item(shape, group);
  rl_destroyable_model_set_modes(model_of(mover), &item, 1, RL_ITEM_SHOWN);
  uint32_t hidden[BUILDING_SHAKE_BATCH];
  const int n = destroyable_group_owned_pieces(shape, group, hidden, 0, BUILDING_SHAKE_BATCH);
  rl_destroyable_model_set_modes(model_of(mover), hidden, n, RL_ITEM_HIDDEN);
  g.flags |= GROUP_MARK_THROUGH_ITEM;
}

void building_shake_pass(zvk_mover* mover) {
  if (!mover) return;
  model_system& s = sys();
  critical_section_guard guard(&s.lock);
  // 0x8 is the invulnerable bit: such a building drops its waiting blasts and seeds, as does one
  // without a shape or model.
  if ((mover->zvk_flags & 0x8) || !mover->shape || !model_of(mover)) {
    free_mover_records(mover->handle);
    return;
  }
  if (!holds_shake_work(mover->handle)) return;
  auto* collected = new (std::nothrow) collected_piece[BUILDING_CRUMBLE_SEEDS * 4];
  // The records are still in place when the allocation fails, so a later pass can use them.
  if (!collected) return;
  int count = 0;
  for (blast_record& b : s.blasts) {
    if (b.mover != mover->handle) continue;
    collect_blast(mover, b, collected, &count);
    b.mover = OBJECT_HANDLE_NONE;
  }
  // Runs after the blasts, so pieces they have collected are refused here and keep the blast's
  // factor and kind.
  collect_crumble(mover, collected, &count);
  displace(mover, collected, count);
  delete[] collected;
}

// Undoes displacement: displaced pieces inside the box around the centre move back to their chunk
// transform, and pieces in place are not touched. A record is used up first, even if the mover has
// no model.
void building_shake_ring_pass(zvk_mover* mover) {
  if (!mover) return;
  model_system& s = sys();
  critical_section_guard guard(&s.lock);
  zvk_destroyable_shape* shape = mover->shape;
  rl_destroyable_model_instance* model = model_of(mover);
  for (shake_record& r : s.shakes) {
    if (r.mover != mover->handle) continue;
    r.mover = OBJECT_HANDLE_NONE;
    if (!shape || !model) continue;
    const vector3 reach{r.radius, r.radius, r.radius};
    uint32_t keys[BUILDING_SHAKE_BATCH];
    const int found =
        destroyable_shape_keys_in_aabb(shape, r.centre - reach, r.centre + reach, keys, BUILDING_SHAKE_BATCH);
    rl_model_transform records[BUILDING_SHAKE_BATCH];
    int n = 0;
    for (int i = 0; i < found; ++i) {
      const uint32_t piece = keys[i];
      destroyable_piece_state& p = piece_state(shape, piece);
      if (!(p.flags & PIECE_MARK_DISPLACED)) continue;
      stop_piece_fader(mover, piece);
      // Reads the place where the piece is drawn now, so it must come before the transforms are
      // set after the loop. The fader then runs from there back to the chunk's place in one
      // second.
      mover_fader_template t = piece_template(mover, piece, SETTLE_FADER_SECONDS, MOVE_FADER_FLAGS);
      const matrix43 chunk = chunk_piece_transform(shape, piece);
      t.end_position = chunk.position;
      t.end_orientation = chunk.orientation;
      if (!piece_fader(mover, piece, t)) rl_destroyable_model_mark_not_owned(model, piece);
      p.flags &= ~PIECE_MARK_DISPLACED;
      mark_group_changed(shape, piece);
      records[n++] = {chunk, 0, piece};
    }
    rl_destroyable_model_set_transforms(model, records, n);
  }
}

// Displacement comes before settling, so a shake waiting in the same update can already send
// freshly moved pieces back. The model's placement follows last, whether or not there were
// records.
void building_mover_update(zvk_mover* mover) {
  if (!mover) return;
  building_shake_pass(mover);
  building_shake_ring_pass(mover);
  if (model_of(mover)) model_follow_mover(mover);
}

void piece_fader_done(object_handle handle, int32_t piece) {
  zvk_mover* mover = mover_from_handle(handle);
  if (!mover || !mover->shape || piece < 0 || static_cast<uint32_t>(piece) >= mover->shape->base->piece_count) return;
  zvk_destroyable_shape* shape = mover->shape;
  destroyable_piece_state& p = piece_state(shape, static_cast<uint32_t>(piece));
  // No mark means the piece was destroyed or its fader was stopped on purpose, so the end of the
  // fader must not bring it back.
  if (!(p.flags & PIECE_MARK_FADER)) return;
  p.flags &= ~PIECE_MARK_FADER;
  const uint16_t group = shape->base->pieces[piece].group;
  if (group < shape->base->group_count) {
    shape->state->groups[group].flags |= GROUP_MARK_CHANGED;
    building_group_reshow(group, mover);
    // The group is now drawn as one item, so showing the piece as well would draw it twice.
    if (shape->state->groups[group].flags & GROUP_MARK_THROUGH_ITEM) return;
  }
  if (!destroyable_shape_owns(shape, static_cast<uint32_t>(piece))) return;
  const uint32_t item = static_cast<uint32_t>(piece);
  rl_destroyable_model_set_modes(model_of(mover), &item, 1, RL_ITEM_SHOWN);
}

// Connects this code to the mover, shape and fader hooks, then starts the fader system; the
// owner_model hook gives faders the current model of their owner, or null.
void building_render_model_install() {
  zvk_mover_hooks& hooks = zvk_mover_hooks_get();
  hooks.render_model_build = building_model_build;
  hooks.render_model_release = building_model_release;
  hooks.decal_apply = decal_apply;
  hooks.render_work_queue = building_render_queue;
  hooks.render_model_update = building_mover_update;
  destroyable_shape_hooks_get().mover_refresh_pieces = refresh_pieces;
  mover_fader_hooks_get().owner_model = [](object_handle owner) { return model_of(mover_from_handle(owner)); };
  mover_fader_system_init();
}

// Empties the waiting records and the ring in one go; the models stay with their movers and are
// freed by building_model_release.
void building_render_model_clear() {
  model_system& s = sys();
  critical_section_guard guard(&s.lock);
  for (blast_record& b : s.blasts) b.mover = OBJECT_HANDLE_NONE;
  for (crumble_seed& c : s.seeds) c.mover = OBJECT_HANDLE_NONE;
  for (shake_record& r : s.shakes) r.mover = OBJECT_HANDLE_NONE;
  s.pending_count = 0;
}
