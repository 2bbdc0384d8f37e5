// The destruction request handlers: the piece damage model, the pass's impulse pool, explosions,
// hits, collisions, shatter spheres, cuts, repairs, slices and the network kinds.
#include "destruction/request_handlers.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "app/match_state.h"
#include "base/geometry.h"
#include "base/hook_table.h"
#include "base/matrix.h"
#include "base/random.h"
#include "base/sync.h"
#include "destruction/building_stimuli.h"
#include "destruction/debris_budget.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destroyable_tree.h"
#include "destruction/fracture.h"
#include "destruction/zvk_mover.h"
#include "physics/physics_hooks.h"
#include "physics/rigid_body.h"
#include "services/activity_services.h"
#include "services/multiplayer_services.h"
#include "world/camera_position.h"
#include "world/materials.h"
#include "world/world.h"

namespace {

// ---- hooks ----
object* resolve_default(object_handle h) { return object_from_handle(h); }
bool protected_default(zvk_mover*, object_handle) { return false; }
void toggle_default(zvk_mover* b) { b->zvk_flags ^= ZVK_INVULNERABLE; }
bool link_damage_default(zvk_mover*, uint32_t, uint32_t) { return false; }
void link_break_default(zvk_mover*, uint32_t, bool) {}
void blast_default(zvk_mover*, const building_blast&) {}
void shake_default(zvk_mover*, const vector3&, float) {}
void crumble_default(zvk_mover*, uint32_t) {}
// Without material effects every requested effect counts as played.
bool effect_default(uint8_t, int, int, const vector3&) { return true; }
bool explosion_default(int, explosion_params*) { return false; }
bool reaches_default(int, const vector3*, const vector3&, const vector3&, const vector3&) { return true; }
void rumble_default(float, float) {}
int total_default() { return 0; }
float reference_mass_default(uint8_t) { return 100.0f; }
int objects_default(const vector3&, const vector3&, object**, int) { return 0; }
void destroy_default(object* o) { object_destroy(o, &world_main(), false); }
uint32_t g_frame = 0;
uint32_t frame_default() { return g_frame; }

// The game installs the effects', the camera's and the destruction history's slots over these
// defaults.
// No effect material carries a reference mass, so impulse_reference_mass keeps the default 100.
destruction_handler_hooks defaults() {
  // The values fill the structure by position, so a new slot needs its default at the same place
  // as its field.
  return {resolve_default, protected_default, toggle_default,  link_damage_default,    link_break_default,
          blast_default,   shake_default,     crumble_default, effect_default,         explosion_default,
          reaches_default, rumble_default,    total_default,   reference_mass_default, objects_default,
          destroy_default, frame_default};
}
const destruction_handler_hooks DEFAULT_HOOKS = defaults();
// The handlers call through this table at the moment of use, so a replaced slot takes effect with
// the next request.
destruction_handler_hooks g_hooks = DEFAULT_HOOKS;

constexpr uint32_t FRAME_NEVER = 0xffffffffu;
uint32_t g_slice_frame = FRAME_NEVER;
uint32_t g_dust_frame = FRAME_NEVER;
// A stamp that was never set gives the largest number, so every "at least so many frames ago" test
// passes the first time. Otherwise the unsigned subtraction also survives a wrap of the counter:
// stamp 0xfffffffe and frame 3 give 5.
uint32_t frames_since(uint32_t stamp, uint32_t now) { return stamp == FRAME_NEVER ? FRAME_NEVER : now - stamp; }

// ---- the impulse pool: records and a lookup by (state buffer, piece) ----
constexpr int IMPULSE_TABLE_SIZE = 1024;  // a power of two above twice the pool
// A null state marks a free slot and ends a search. A slot with a state but no valid piece is a
// forgotten entry that searches walk past. The index names the record in g_impulses.
struct impulse_slot {
  const destroyable_state* state;
  uint16_t piece;
  uint16_t index;
};
piece_impulse g_impulses[PIECE_IMPULSE_CAPACITY];
impulse_slot g_impulse_table[IMPULSE_TABLE_SIZE];
// The table slot each record claimed, so that a reset clears only those (it runs every pass).
uint16_t g_claimed_slots[PIECE_IMPULSE_CAPACITY];
std::atomic<int> g_impulse_count{0};
critical_section& impulse_lock() { return *critical_section_of<struct piece_impulse_lock>(); }

uint32_t impulse_hash(const destroyable_state* s, uint32_t piece) {
  const auto bits = reinterpret_cast<uintptr_t>(s);
  // The mask works as a remainder because the table size is a power of two; any other size would
  // leave slots unreachable. The shift drops low address bits that differ little between buffers.
  return static_cast<uint32_t>((bits >> 4) * 2654435761u + piece * 40503u) & (IMPULSE_TABLE_SIZE - 1);
}

impulse_slot* impulse_slot_of(const destroyable_state* s, uint32_t piece, bool claim) {
  // Linear probing that wraps at the end of the table and gives up after one full round.
  for (uint32_t i = impulse_hash(s, piece), n = 0; n < IMPULSE_TABLE_SIZE;
       ++n, i = (i + 1) & (IMPULSE_TABLE_SIZE - 1)) {
    impulse_slot& slot = g_impulse_table[i];
    if (slot.state == s && slot.piece == piece) return &slot;
    // The first free slot proves that the key is absent. With claim set the caller gets that slot
    // and has to fill it under the impulse lock; without it the answer is null.
    if (!slot.state) return claim ? &slot : nullptr;
  }
  return nullptr;
}

// ---- small helpers ----
bool owns(const zvk_destroyable_shape* shape, uint32_t piece) { return destroyable_shape_owns(shape, piece); }

uint32_t other_piece(const destroyable_link& l, uint32_t piece) {
  // Both ids are cut to 16 unsigned bits, so an id with its top bit set still compares equal to
  // the 32-bit piece number.
  return static_cast<uint16_t>(l.piece_a) == piece ? static_cast<uint16_t>(l.piece_b)
                                                   : static_cast<uint16_t>(l.piece_a);
}

void queue(zvk_destroyable_shape* shape, uint32_t piece, bool exploded) {
  // The ownership test guards the write to the piece state, and the mark is set before the piece
  // is queued.
  if (exploded && owns(shape, piece)) shape->state->pieces[piece].flags |= PIECE_STATE_EXPLODED;
  destroyable_shape_queue_piece(shape, piece);
}

// Breaks every intact link of the piece whose flag 0x02 is clear; each other piece is queued.
void break_links(zvk_destroyable_shape* shape, uint32_t piece, bool skip_both_indestructible) {
  destroyable_piece_state& p = shape->state->pieces[piece];
  // Walking from the last intact entry down keeps the entries still to be visited in place, as a
  // broken link moves behind the intact ones.
  for (int k = p.intact_links - 1; k >= 0; --k) {
    const uint16_t link = shape->state->link_lists[p.link_list + k];
    const destroyable_link& l = shape->base->links[link];
    // The flag counts only when the caller asks for it. The cut does, so such links hold; the
    // shatter sphere and the slice pass false and break those too.
    if (skip_both_indestructible && (l.flags & LINK_BOTH_INDESTRUCTIBLE)) continue;
    destroyable_shape_break_link(link, shape);
    destroyable_shape_queue_piece(shape, other_piece(l, piece));
  }
}

vector3 to_local(const zvk_mover* b, const vector3& world) {
  return vector3_unrotated(world - b->position, b->orientation);
}

float random_between(float lo, float hi) { return random_float_range(lo, hi); }

// The common start of a handler: a live building (with its shape when asked); the cause noted.
zvk_mover* handler_target(const destruction_request& r, bool need_shape, bool repair = false) {
  zvk_mover* b = destruction_building(r.target);
  if (!b) return nullptr;
  // The player is noted before the shape is checked, so the note is made even when the handler
  // then stops for want of a shape.
  if (r.cause != OBJECT_HANDLE_NONE && handle_is_player(r.cause))
    activity_services_get().note_damager(b, r.cause, repair);
  if (need_shape && (!b->shape || !b->shape->state)) return nullptr;
  return b;
}

void hit_impulse(uint32_t damage, zvk_destroyable_shape* shape, uint32_t piece, const vector3& position, float scale,
                 const vector3& direction) {
  const float mass = shape->base->pieces[piece].mass;
  // The push grows with the root of the damage and with the mass, where masses below 1 count as 1.
  // Damage 10000 on mass 50 gives 100 * 50 * 0.003 = 15 for a direct hit and 50 with the collision
  // scale of 0.01.
  const float m = std::sqrt(static_cast<float>(damage)) * (mass > 1.0f ? mass : 1.0f) * scale;
  piece_add_impulse(shape, piece, direction * m, position);
}
void direct_hit_callback(uint32_t d, zvk_destroyable_shape* s, uint32_t piece, const vector3& pos, const void* data) {
  hit_impulse(d, s, piece, pos, 0.003f, *static_cast<const vector3*>(data));
}
void collision_callback(uint32_t d, zvk_destroyable_shape* s, uint32_t piece, const vector3& pos, const void* data) {
  hit_impulse(d, s, piece, pos, 0.01f, *static_cast<const vector3*>(data));
}

}  // namespace

HOOK_TABLE_DEFINE(destruction_handler_hooks, g_hooks, DEFAULT_HOOKS);

destruction_handler_hooks& destruction_handler_hooks_get() { return g_hooks; }
void destruction_handler_hooks_reset() {
  g_hooks = defaults();
  // Clearing the stamps lets the next slice and the next dust effect happen without waiting out a
  // cooldown from before the reset.
  g_slice_frame = g_dust_frame = FRAME_NEVER;
}

void destruction_frame_advance() { ++g_frame; }

void destruction_handlers_level_reset() {
  piece_impulse_reset();
  g_slice_frame = g_dust_frame = FRAME_NEVER;
  fracture_reset();
  debris_budget_reset();
  building_stimuli_reset();
  building_stimuli_hooks_get().sound_clear();
}

zvk_mover* destruction_building(object_handle handle) {
  object* o = handle == OBJECT_HANDLE_NONE ? nullptr : g_hooks.resolve(handle);
  // The handle may be stale or name another kind of object. These tests must come before the cast,
  // which checks nothing itself.
  if (!o || o->type != 2 || o->subtype != 1 || o->is_being_destroyed()) return nullptr;
  return static_cast<zvk_mover*>(o);
}

bool piece_is_large(const zvk_destroyable_shape* shape, uint32_t piece) {
  const destroyable_piece& d = shape->base->pieces[piece];
  const vector3 e = d.box_max - d.box_min;
  const float largest = std::fmax(e.x, std::fmax(e.y, e.z));
  // Either measure is enough: a long thin piece counts by its extent, a compact one by its volume.
  // In piece_apply_damage a large piece that survives a hit shields its links from it.
  return largest > LARGE_PIECE_EXTENT || e.x * e.y * e.z > LARGE_PIECE_VOLUME;
}

// ---- impulses ----
void piece_impulse_reset() {
  critical_section_guard guard(&impulse_lock());
  const int claimed = std::min(g_impulse_count.load(), PIECE_IMPULSE_CAPACITY);
  // Clearing the claimed slots also removes forgotten entries, since those keep their place in the
  // claimed list. The impulses themselves need no clearing, because a record is zeroed when it is
  // next claimed.
  for (int i = 0; i < claimed; ++i) g_impulse_table[g_claimed_slots[i]] = impulse_slot{};
  g_impulse_count.store(0);
}

int piece_impulse_count() { return g_impulse_count.load(); }

bool piece_add_impulse(zvk_destroyable_shape* shape, uint32_t piece, const vector3& impulse, const vector3& position) {
  if (!shape || !shape->state || piece >= shape->base->piece_count) return false;
  // The lock covers both the search and the claim. Two threads adding to the same new piece could
  // otherwise take the same free slot.
  critical_section_guard guard(&impulse_lock());
  impulse_slot* slot = impulse_slot_of(shape->state, piece, true);
  if (!slot) return false;
  if (!slot->state) {
    const int index = g_impulse_count.fetch_add(1);
    // The pool is full: the count is taken back, and the table slot is still free because its
    // state has not been written yet.
    if (index >= PIECE_IMPULSE_CAPACITY) {
      g_impulse_count.fetch_sub(1);
      return false;
    }
    slot->state = shape->state;
    slot->piece = static_cast<uint16_t>(piece);
    slot->index = static_cast<uint16_t>(index);
    // piece_impulse_reset clears just the slots listed here, so a claim that is not recorded would
    // survive into the next pass and point at a reused record.
    g_claimed_slots[index] = static_cast<uint16_t>(slot - g_impulse_table);
    g_impulses[index].impulse = vector3{};
  }
  // Impulses on one piece add up while the last position wins: (1,0,0) followed by (0,2,0) leaves
  // (1,2,0) at the second position.
  g_impulses[slot->index].impulse += impulse;
  g_impulses[slot->index].position = position;
  return true;
}

const piece_impulse* piece_impulse_find(const zvk_destroyable_shape* shape, uint32_t piece) {
  if (!shape || !shape->state) return nullptr;
  const impulse_slot* slot = impulse_slot_of(shape->state, piece, false);
  // The pointer leads into the shared pool and is good until piece_impulse_reset; after that the
  // record may belong to another piece.
  return slot && slot->state ? &g_impulses[slot->index] : nullptr;
}

void piece_impulse_forget(const zvk_destroyable_shape* shape, uint32_t piece) {
  // The record stays in the pool; the piece only stops naming it (the table keeps its probe
  // chain by leaving a slot that names no piece).
  if (!shape || !shape->state) return;
  impulse_slot* slot = impulse_slot_of(shape->state, piece, false);
  if (slot && slot->state) slot->piece = PIECE_NONE;
}

float material_impulse_factor(uint8_t material_id, float mass) {
  const float reference = g_hooks.impulse_reference_mass(material_id);
  // Mass counts as at least 1 and is measured against the reference. With the default 100, mass 50
  // gives 0.5 * 1.75 = 0.875, and mass 100 or more gives the full 1.75. A reference of 0 or below
  // also gives 1.75.
  float f = reference > 0.0f ? (mass > 1.0f ? mass : 1.0f) / reference : 1.0f;
  f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
  return f * 1.75f;
}

// ---- the damage model ----
int32_t piece_link_loss(int32_t strength, uint32_t damage, float distance_squared, float diagonal_squared, float area,
                        bool shatter_links, bool isolated_or_forced) {
  int64_t loss;
  if (shatter_links) {
    // Takes 253/256 of the present strength regardless of damage and distance: 1000 loses 988 and
    // keeps 12, so a sound link is weakened severely but not broken by this alone.
    loss = (static_cast<int64_t>(strength) * 256 * 253) >> 16;
  } else {
    uint64_t l = static_cast<uint64_t>(damage) * 15u;
    // The cap keeps the fixed-point product small; damage above 559240 has no further effect on a
    // link.
    if (l > 0x7FFFFFu) l = 0x7FFFFFu;
    l *= 256u;
    // Both lengths are squared, so a hit half a diagonal away keeps 0.75. With damage 100 and area
    // 1 the loss is 100 * 15 * 0.75 = 1125. The clamp below lets even a distant hit do a little
    // and keeps a large area from raising the loss above the full amount.
    float f = (1.0f - (diagonal_squared > 0.0f ? distance_squared / diagonal_squared : 1.0f)) * area;
    f = f < 0.01f ? 0.01f : f > 1.0f ? 1.0f : f;
    loss = static_cast<int64_t>((static_cast<uint64_t>(static_cast<int>(f * 256.0f)) * l) >> 16);
  }
  // An isolated piece or a forced hit loses at least the whole strength, so the link ends at 0 or
  // below and breaks.
  if (isolated_or_forced && loss < strength) loss = strength;
  // A negative loss arises from a strength already below 0; taking the strength itself brings the
  // link to exactly 0, which the caller treats as broken.
  if (loss < 0) loss = strength;
  return loss > INT32_MAX ? INT32_MAX : static_cast<int32_t>(loss);
}

destroyable_piece_state* piece_apply_damage(zvk_mover* building, uint32_t piece, uint32_t damage,
                                            const vector3& position, int kind, bool isolate, bool shatter_links,
                                            bool force, piece_impulse_callback callback, const void* data) {
  zvk_destroyable_shape* shape = building ? building->shape : nullptr;
  // Pieces this shape does not own are refused here, so handlers may pass on raw query results and
  // received piece numbers.
  if (!owns(shape, piece)) return nullptr;
  destroyable_piece_state& p = shape->state->pieces[piece];
  const destroyable_piece& info = shape->base->pieces[piece];
  // The sum is kept in 64 bits because the weight factor can exceed 32: 2000000000 on a very heavy
  // shape becomes 6000000000 and is then capped at 4294967295.
  uint64_t d = damage;
  // Isolation comes before the weight factor, because an isolated piece loses its hit points and
  // links whatever the amount. Matches do not apply the factor either.
  if (isolate) {
    p.flags |= PIECE_STATE_ISOLATED;
  } else if (!multi_match_active()) {
    if (shape->flags & SHAPE_VERY_HEAVY)
      d *= 3;
    else if (shape->flags & SHAPE_HEAVY)
      d *= 2;
  }
  if (d > 0xFFFFFFFFu) d = 0xFFFFFFFFu;
  const bool indestructible = (info.flags & PIECE_INDESTRUCTIBLE) != 0;
  bool changed = false;
  if ((p.flags & PIECE_STATE_DYNAMIC_LINK) && !indestructible &&
      g_hooks.dynamic_link_damage(building, piece, static_cast<uint32_t>(d))) {
    changed = true;
  }
  if (p.hit_points > 0) {
    if (!indestructible) {
      // An isolated piece drops straight to -1. Otherwise the subtraction is done in 64 bits,
      // since damage can be larger than a signed 32-bit value: 50 points hit for 80 give -30.
      const int64_t hp = (p.flags & PIECE_STATE_ISOLATED) ? -1 : static_cast<int64_t>(p.hit_points) - int64_t(d);
      p.hit_points = hp < INT32_MIN ? INT32_MIN : static_cast<int32_t>(hp);
    }
    if (p.hit_points <= 0) {
      destroyable_shape_queue_piece(shape, piece);
      // Setting the mark here makes the link loop below break each link it handles, so a destroyed
      // piece comes loose in the same call.
      p.flags |= PIECE_STATE_ISOLATED;
      changed = true;
    } else if (piece_is_large(shape, piece)) {
      // A large piece that still has hit points takes the whole hit itself, and its links stay as
      // they are.
      return &p;
    }
  }
  // Link damage, last link first (a broken link moves behind the intact ones).
  const vector3 e = info.box_max - info.box_min;
  const float diagonal = vector3_length_squared(e);
  const vector3 local_hit = to_local(building, position);
  for (int k = p.intact_links - 1; k >= 0; --k) {
    // Breaking a link can shrink the intact part by more than the entry just handled, so the index
    // is checked again.
    if (k >= p.intact_links) continue;
    const uint16_t link = shape->state->link_lists[p.link_list + k];
    const destroyable_link& l = shape->base->links[link];
    if (l.flags & LINK_BOTH_INDESTRUCTIBLE) continue;
    const uint32_t other = other_piece(l, piece);
    // A reference, so the subtraction below writes the link's remaining strength back into the
    // shape.
    int32_t& s = shape->state->links[link];
    if (shatter_links) p.flags |= PIECE_STATE_LINKS_SHATTERED;
    float distance_squared = 0.0f;
    if (!shatter_links) {
      const destroyable_piece& o = shape->base->pieces[other];
      // The contact is the middle of the overlap of both boxes. For boxes that do not touch, the
      // point of this piece's box nearest to the other piece stands in. Everything is in the
      // building's own space, as is local_hit.
      bbox overlap;
      vector3 contact;
      if (bbox_intersection(overlap, bbox{info.box_min, info.box_max}, bbox{o.box_min, o.box_max})) {
        contact = (overlap.min + overlap.max) * 0.5f;
      } else {
        bbox_closest_point(contact, info.box_min, info.box_max, o.position);
      }
      distance_squared = vector3_distance_squared(local_hit, contact);
    }
    const bool total = (p.flags & PIECE_STATE_ISOLATED) || force;
    s -= piece_link_loss(s, static_cast<uint32_t>(d), distance_squared, diagonal, l.area, shatter_links, total);
    if (s > 0) continue;
    destroyable_shape_break_link(link, shape);
    changed = true;
    queue(shape, other, kind == DESTRUCTION_EXPLOSION);
    // The neighbour gets its impulse after it has been queued, and once for each link that broke.
    if (callback) callback(static_cast<uint32_t>(d), shape, other, position, data);
  }
  if (changed) queue(shape, piece, kind == DESTRUCTION_EXPLOSION);
  // The hit piece itself is pushed only if it is queued, which may also stem from an earlier
  // request.
  if (callback && (p.flags & PIECE_STATE_QUEUED)) callback(static_cast<uint32_t>(d), shape, piece, position, data);
  return &p;
}

destroyable_piece_state* piece_collision_damage(zvk_mover* building, int piece, const vector3& position,
                                                const vector3& direction, uint32_t damage, int kind, bool force) {
  zvk_destroyable_shape* shape = building ? building->shape : nullptr;
  if (!shape || piece < 0 || !owns(shape, static_cast<uint32_t>(piece))) return nullptr;
  const uint32_t index = static_cast<uint32_t>(piece);
  // The collision's position and direction arrive in the building's space, whereas the rumble, the
  // effects and piece_apply_damage expect world space.
  const vector3 world = vector3_to_world(position, building->position, building->orientation);
  g_hooks.camera_rumble_from_damage(static_cast<float>(damage),
                                    vector3_distance_squared(world, camera_world_position()));
  destroyable_piece_state* state = &shape->state->pieces[index];
  const bool shatter_piece = (shape->base->pieces[index].flags & PIECE_SHATTERS) != 0;
  if (!shatter_piece && damage > 200000u && (shape->flags & SHAPE_HOLDS_SHATTER)) {
    // The root is taken here and once more inside the sphere, so the radius grows very slowly:
    // damage 1000000 gives strength 1000 and a radius of about 1.26.
    building_shatter_sphere(shape, building, std::sqrt(static_cast<float>(damage)), world, vector3{});
  }
  const bool single = !multi_match_active();
  const uint32_t frame = g_hooks.frame();
  // The cheap conditions come first. Slices stay out of matches, need a shape that still owns more
  // than 100 pieces, and keep at least 10 frames between them.
  if (single && damage > 1000000u && shape->owned_count > 100 && frames_since(g_slice_frame, frame) > 9) {
    float r = random_between(1.0f, 10.0f);
    // A smaller threshold makes heavy shapes easier to slice: it lies between 1 and 10 normally,
    // and between 0.33 and 3.3 for a very heavy one.
    r *= (shape->flags & SHAPE_VERY_HEAVY) ? 0.33f : (shape->flags & SHAPE_HEAVY) ? 0.66f : 1.0f;
    const vector3 v = building->body != BODY_NONE ? physkit_body_get_linear_velocity(building->body) : vector3{};
    // The minus sign makes the speed positive when the building moves against the collision
    // direction. A building without a body has speed 0 and never passes.
    const float speed = -vector3_dot(v, vector3_normalized_safe(vector3_rotated(direction, building->orientation)));
    // A successful slice replaces the ordinary damage; if it fails, the collision carries on as
    // usual.
    if (r < speed && building_slice(building, world, true)) return state;
  }
  if (single && (shape->flags & SHAPE_VERY_HEAVY) && building->mtype != 0 && damage > 5000000u &&
      frames_since(g_dust_frame, frame) > 10 && random_uint() % 100 < 5) {
    g_dust_frame = frame;
    const uint32_t roll = random_uint() % 100;
    // Rolls 0 to 51 give class 0, 52 to 96 class 1 and 97 to 99 class 2, that is 52, 45 and 3
    // percent.
    const int size_class = roll < 52 ? 0 : roll < 97 ? 1 : 2;
    g_hooks.material_effect_play(shape->base->pieces[index].material_id, 0, size_class, world);
    // The isolate argument makes this hit take the piece out completely. The ordinary hit below
    // still follows and supplies the state that is returned.
    piece_apply_damage(building, index, damage, world, kind, true, false, false, nullptr, nullptr);
  }
  const vector3 push = vector3_rotated(direction, building->orientation);
  state = piece_apply_damage(building, index, damage, world, kind, false, false, force,
                             force ? collision_callback : nullptr, &push);
  if (state) g_hooks.crumble_seed(building, index);
  return state;
}

void building_shatter_sphere(zvk_destroyable_shape* shape, zvk_mover* building, float strength, const vector3& position,
                             const vector3& extra) {
  if (!shape || !shape->state || !building) return;
  const bool networked = multi_match_active();
  // The radius follows the root of the strength: 2500 gives 0.04 * 50 = 2. In a match it is at
  // least 0.1.
  const float s = std::sqrt(strength > 0.0f ? strength : 0.0f);
  const float floor = networked ? 0.1f : 0.0f;
  const float radius = 0.04f * s > floor ? 0.04f * s : floor;
  const vector3 centre = to_local(building, position);
  kit_array<uint32_t> found;
  if (!piece_tree_query_sphere(shape, centre, radius, &found)) return;
  const vector3 extra_local = vector3_unrotated(extra, building->orientation);
  for (int i = 0; i < found.count(); ++i) {
    const uint32_t piece = found[i];
    const destroyable_piece& info = shape->base->pieces[piece];
    if (!(info.flags & PIECE_SHATTERS) || !owns(shape, piece)) continue;
    // The dynamic link is broken separately because break_links walks the shape's ordinary link
    // list.
    if (shape->state->pieces[piece].flags & PIECE_STATE_DYNAMIC_LINK)
      g_hooks.dynamic_link_break(building, piece, false);
    destroyable_shape_queue_piece(shape, piece);
    const vector3 u = vector3_normalized_safe(info.position - centre);
    // A match uses a fixed value so that no random number goes into the impulse.
    const float t = networked ? 1.0f : random_between(0.75f, 1.25f);
    // Keeps the size between one and ten times the mass: with a value of 1, mass 0.05 gives 0.5
    // and mass 2 gives 2.
    const float m = t < info.mass ? info.mass : t > 10.0f * info.mass ? 10.0f * info.mass : t;
    piece_add_impulse(shape, piece, (u + extra_local) * m, info.position);
    break_links(shape, piece, false);
  }
}

bool building_slice_cut(zvk_mover* building, int axis, const vector3& point, float angle_1, float angle_2) {
  zvk_destroyable_shape* shape = building ? building->shape : nullptr;
  if (!shape || !shape->state || axis < 0 || axis > 2) return false;
  // The box covers the whole shape and is then narrowed to 0.02 along the cut axis. Pointers into
  // the two vectors do this, so a cut at 3 along axis 0 has x from 2.99 to 3.01.
  vector3 min = shape->box_min, max = shape->box_max;
  float* lo = &min.x + axis;
  float* hi = &max.x + axis;
  const float at = (&point.x)[axis];
  *lo = at - 0.01f;
  *hi = at + 0.01f;
  float euler[3];
  euler[axis] = angle_1;
  euler[(axis + 1) % 3] = 0.0f;
  euler[(axis + 2) % 3] = angle_2;
  matrix33 turn;
  // The call takes the angles in the order x, z, y, as destruction_handle_vehicle_box also does.
  // Swapping the last two would tilt the cut about the wrong axis.
  matrix33_from_euler(turn, euler[0], euler[2], euler[1]);
  kit_array<uint32_t> found;
  if (!piece_tree_query_obb(shape, (min + max) * 0.5f, turn, (max - min) * 0.5f, &found)) return false;
  // This test comes before any change, so a cut that meets too few pieces leaves the building
  // untouched.
  if (found.count() < SLICE_MIN_PIECES) return false;
  for (int i = 0; i < found.count(); ++i) {
    if (!owns(shape, found[i])) continue;
    destroyable_shape_queue_piece(shape, found[i]);
    break_links(shape, found[i], false);
  }
  return true;
}

bool building_slice(zvk_mover* building, const vector3& point, bool immediate) {
  zvk_destroyable_shape* shape = building ? building->shape : nullptr;
  const uint32_t frame = g_hooks.frame();
  if (!shape || !destruction_is_authority() || frames_since(g_slice_frame, frame) <= 9) return false;
  const vector3 e = shape->box_max - shape->box_min;
  const vector3 local = to_local(building, point);
  int axis;
  // Unless the height is strictly the largest extent, the cut runs across x or z at random. A tall
  // shape is cut along y, and then only in its middle 60 percent: with y from 0 to 20 the point
  // must lie between 4 and 16.
  if (e.y <= e.x || e.y <= e.z) {
    axis = random_bool() ? 2 : 0;
  } else {
    axis = 1;
    if (!(local.y > shape->box_min.y + 0.2f * e.y && local.y < shape->box_max.y - 0.2f * e.y)) return false;
  }
  if ((&e.x)[axis] < 7.5f) return false;
  // The cooldown starts before the cut is tried, so an attempt that finds too few pieces also
  // blocks further slices for the next nine frames. The refusals above do not use it up.
  g_slice_frame = frame;
  // The two angles are drawn from an eighth of a turn either way, -45 to 45 degrees.
  const float quarter = 0.78539816f;
  const float a1 = random_between(-quarter, quarter), a2 = random_between(-quarter, quarter);
  if (immediate) return building_slice_cut(building, axis, local, a1, a2);
  // The lock is held until the fields below are filled in, so the request is complete before
  // another holder of the lock can reach it.
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = destruction_request_add(DESTRUCTION_SLICE, building->handle, OBJECT_HANDLE_NONE, -1, -1, 0,
                                                   nullptr, REQUEST_KEY_EMPTY, local, {}, 1);
  if (!r) return false;
  r->raw_position = r->position = local;
  r->entries.axis = axis;
  // The angles travel in x and y of the second position, where destruction_handle_slice picks them
  // up.
  r->raw_position_b = r->position_b = vector3{a1, a2, 0.0f};
  return true;
}

// ---- the handlers ----
void destruction_handle_explosion(destruction_request& r) {
  zvk_mover* b = handler_target(r, true);
  if (!b) return;
  // Protection holds outside matches and against causes that are not players; a player's explosion
  // goes through.
  if (!multi_match_active() && !handle_is_player(r.cause) && g_hooks.building_is_protected(b, r.cause)) return;
  explosion_params info;
  if (!g_hooks.explosion(r.info, &info)) return;
  if (info.outer_radius > BIG_BLAST_RADIUS) b->zvk_flags |= ZVK_BIG_BLAST;
  const float r1 = info.inner_radius * r.scale, r2 = info.outer_radius * r.scale;
  zvk_destroyable_shape* shape = b->shape;
  const vector3 centre = to_local(b, r.position);
  kit_array<uint32_t> found;
  if (!piece_tree_query_sphere(shape, centre, r2, &found)) return;
  // This runs before the damage loop, so shattering pieces may already have lost their links when
  // the loop reaches them.
  if (shape->flags & SHAPE_HOLDS_SHATTER)
    building_shatter_sphere(shape, b, static_cast<float>(info.damage), r.position, vector3{});
  const bool has_direction = !vector3_is_zero(r.direction);
  const vector3 direction = vector3_unrotated(r.direction, b->orientation);
  vector3 total{};
  bool pushed = false;
  for (int i = 0; i < found.count(); ++i) {
    const uint32_t piece = found[i];
    if (!owns(shape, piece)) continue;
    const destroyable_piece& d = shape->base->pieces[piece];
    vector3 world_min, world_max;
    bbox_transform_min_max(world_min, world_max, d.box_min, d.box_max, b->orientation, b->position);
    if (!g_hooks.explosion_reaches_box(r.info, has_direction ? &r.direction : nullptr, world_min, world_max,
                                       r.position))
      continue;
    vector3 p;
    bbox_closest_point(p, d.box_min, d.box_max, centre);
    // The measured point moves a quarter of the way from the nearest box point to the piece's
    // position. With the nearest point 2 away and the position 6 away on the same line, the
    // distance is 3. A piece touched at its edge is therefore hit less hard, and one whose moved
    // point lies outside the radius is skipped.
    p = p + (d.position - p) * 0.25f;
    const float dist = vector3_distance(p, centre);
    if (dist > r2) continue;
    float falloff = r2 > 0.0f ? 1.0f - dist / r2 : 0.0f;
    falloff = falloff < 0.0f ? 0.0f : falloff > 1.0f ? 1.0f : falloff;
    const vector3 away = p - centre;
    // A directed blast pushes along the average of its own direction and the direction away from
    // the centre, brought back to length 1.
    const vector3 push =
        vector3_normalized_safe(has_direction ? (direction + vector3_normalized_safe(away)) * 0.5f : away);
    // Fixed-point with 8 fraction bits: falloff 0.7 becomes 179, and damage 1000 gives 179 *
    // 256000 >> 16 = 699.
    const uint64_t damage = (static_cast<uint64_t>(falloff * 256.0f) * (static_cast<uint64_t>(info.damage) << 8)) >> 16;
    destroyable_piece_state* state = piece_apply_damage(
        b, piece, damage > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(damage), r.position, DESTRUCTION_EXPLOSION,
        false, (info.flags & EXPLOSION_SHATTERS_LINKS) != 0, false, nullptr, nullptr);
    // Damage reaches out to the outer radius, impulses just to the inner one.
    if (dist > r1 || !state) continue;
    const vector3 impulse = push * (material_impulse_factor(d.material_id, d.mass) * info.impulse * falloff);
    total += impulse;
    pushed = true;
    // Single pieces are pushed if they are queued, whereas the sum for the whole body counts every
    // piece reached within the inner radius.
    if (state->flags & PIECE_STATE_QUEUED) piece_add_impulse(shape, piece, impulse, d.position);
  }
  if (b->mtype != 0 && pushed && b->body != BODY_NONE) {
    // The sum was built in the building's space and has to be rotated before it acts on the body.
    physkit_body_apply_point_impulse(b->body, vector3_rotated(total, b->orientation), r.position);
  }
  if (!pushed || b->mtype == 0) {
    building_blast blast;
    blast.position = r.position;
    blast.radius = r2;
    blast.inner_radius = r1;
    blast.info = r.info;
    blast.has_debris = info.has_debris_effect;
    g_hooks.blast_record(b, blast);
  }
}

void destruction_handle_direct_hit(destruction_request& r) {
  zvk_mover* b = handler_target(r, true);
  if (!b) return;
  const vector3 direction = vector3_unrotated(r.direction, b->orientation);
  // The request holds at most 7 hits. The second bound protects the array from a larger count, and
  // negative pieces are empty entries.
  for (int i = 0; i < r.entry_count && i < 7; ++i) {
    const int piece = r.entries.hits[i].piece;
    if (piece < 0) continue;
    piece_apply_damage(b, static_cast<uint32_t>(piece), destruction_damage_decode(r.entries.hits[i].damage), r.position,
                       DESTRUCTION_DIRECT_HIT, false, false, false, direct_hit_callback, &direction);
  }
}

void destruction_handle_sub_pieces(destruction_request& r) {
  zvk_mover* b = handler_target(r, true);
  if (!b) return;
  for (int i = 0; i < r.entry_count && i < 15; ++i) {
    const uint16_t piece = r.entries.pieces[i];
    // 0xFFFF marks an empty entry; pieces that have left the shape since the request was made are
    // skipped.
    if (piece != 0xFFFF && owns(b->shape, piece)) destroyable_shape_isolate_piece(b->shape, piece);
  }
}

void destruction_handle_simple(destruction_request& r) {
  zvk_mover* b = handler_target(r, true);
  // Unlike in the explosion handler, the protection test here makes no exception for players or
  // matches.
  if (!b || g_hooks.building_is_protected(b, r.cause)) return;
  r.hit_piece = piece_collision_damage(b, r.piece, r.position, r.direction, r.amount.damage, DESTRUCTION_COLLISION,
                                       (r.flags & REQUEST_STRONG) != 0);
  // The state pointer is kept in the request and may be null when the piece is no longer owned.
  auto* state = static_cast<destroyable_piece_state*>(r.hit_piece);
  if (state && (state->flags & PIECE_STATE_QUEUED)) activity_services_get().destruction_activity_notify_damage(b);
}

void destruction_handle_complex(destruction_request& r) {
  zvk_mover* a = handler_target(r, true);
  zvk_mover* b = destruction_building(r.target_b);
  if (!a || !b || !b->shape) return;
  const bool strong = (r.flags & REQUEST_STRONG) != 0;
  // A strong collision forces the links of a building whose mtype is 0. For each of the two
  // buildings this is decided separately.
  r.hit_piece = piece_collision_damage(a, r.piece, r.position, r.direction, r.amount.damage, DESTRUCTION_COLLISION_PAIR,
                                       strong && a->mtype == 0);
  r.hit_piece_b = piece_collision_damage(b, r.piece_b, r.position_b, r.direction_b, r.amount.damage,
                                         DESTRUCTION_COLLISION_PAIR, strong && b->mtype == 0);
  for (void* hit : {r.hit_piece, r.hit_piece_b}) {
    auto* state = static_cast<destroyable_piece_state*>(hit);
    if (state && (state->flags & PIECE_STATE_QUEUED)) {
      activity_services_get().destruction_activity_notify_damage(a);
      // One notice per collision is enough, even if both pieces were queued.
      break;
    }
  }
  if (r.amount.damage >= 1000000u && a->mtype != 0 && b->mtype != 0 && a->body != BODY_NONE && b->body != BODY_NONE) {
    const float va = vector3_length_squared(physkit_body_get_linear_velocity(a->body));
    const float vb = vector3_length_squared(physkit_body_get_linear_velocity(b->body));
    // The speeds are squared, so the faster building must move at more than 1. Each building then
    // receives a stimulus naming the other.
    if ((va > vb ? va : vb) > 1.0f) {
      building_collapse_stimulus(a, b);
      building_collapse_stimulus(b, a);
    }
  }
}

void destruction_handle_shatter(destruction_request& r) {
  zvk_mover* b = handler_target(r, true);
  if (!b) return;
  if (!multi_match_active() && !handle_is_player(r.cause) && g_hooks.building_is_protected(b, r.cause)) return;
  // The damage goes in without a further root, unlike the collision path, so 2500 reaches 2 around
  // the position.
  building_shatter_sphere(b->shape, b, static_cast<float>(r.amount.damage), r.position, r.direction);
}

void destruction_handle_cut(destruction_request& r) {
  zvk_mover* b = handler_target(r, true);
  if (!b || g_hooks.building_is_protected(b, r.cause)) return;
  activity_services_get().activity_mark_relevant(r.cause, b->handle);
  explosion_params info;
  // The explosion info is optional here. Without it the cut isolates the pieces it finds; with it
  // they are pushed and marked as exploded or as cut debris.
  const bool has_info = g_hooks.explosion(r.info, &info);
  const float radius = r.amount.radius;
  if (has_info && info.outer_radius > BIG_BLAST_RADIUS) b->zvk_flags |= ZVK_BIG_BLAST;
  // Such a cut is smaller than the explosion's inner radius and records no blast of its own below.
  const bool wide = has_info && (info.flags & EXPLOSION_WIDE_CUT) && radius < info.inner_radius;
  zvk_destroyable_shape* shape = b->shape;
  const vector3 centre = to_local(b, r.position);
  kit_array<uint32_t> found;
  if (!piece_tree_query_sphere(shape, centre, radius, &found)) return;
  for (int i = 0; i < found.count(); ++i) {
    const uint32_t piece = found[i];
    if (!owns(shape, piece)) continue;
    const destroyable_piece& d = shape->base->pieces[piece];
    destroyable_piece_state& p = shape->state->pieces[piece];
    // Pieces that are already loosened are passed over, so overlapping cuts do not push them
    // twice.
    if ((d.flags & PIECE_INDESTRUCTIBLE) || (p.flags & PIECE_STATE_LOOSENED)) continue;
    destroyable_shape_queue_piece(shape, piece);
    if (!has_info) {
      p.flags |= PIECE_STATE_ISOLATED;
    } else {
      const float dist = vector3_distance(d.position, centre);
      // The falloff runs over the explosion's inner radius and not the cut's: at distance 1 with
      // an inner radius of 4 it is 0.75.
      float falloff = info.inner_radius > 0.0f ? 1.0f - dist / info.inner_radius : 0.0f;
      falloff = falloff < 0.0f ? 0.0f : falloff > 1.0f ? 1.0f : falloff;
      const vector3 push = vector3_normalized_safe(d.position - centre) *
                           (falloff * info.impulse * material_impulse_factor(d.material_id, d.mass));
      piece_add_impulse(shape, piece, push, d.position);
      p.flags |= info.has_debris_effect ? PIECE_STATE_CUT_DEBRIS : PIECE_STATE_EXPLODED;
    }
    break_links(shape, piece, true);
    // Links between two indestructible pieces survive the call above, so the count has to be read
    // again afterwards.
    if (p.intact_links == 0) p.flags |= PIECE_STATE_CUT_BARE;
    if (p.flags & PIECE_STATE_DYNAMIC_LINK) g_hooks.dynamic_link_break(b, piece, false);
  }
  if (b->mtype == 0 && !wide) {
    building_blast blast;
    blast.position = r.position;
    const bool debris = has_info && info.has_debris_effect;
    // With debris and an inner radius of 4 the blast covers 5 and 4; otherwise a cut of radius 2
    // records 3 and 2.
    blast.radius = debris ? 1.25f * info.inner_radius : radius + 1.0f;
    blast.inner_radius = debris ? info.inner_radius : radius;
    blast.info = r.info;
    blast.has_debris = debris;
    g_hooks.blast_record(b, blast);
  }
}

void destruction_handle_repair(destruction_request& r) {
  zvk_mover* b = handler_target(r, true, true);
  if (!b) return;
  zvk_destroyable_shape* shape = b->shape;
  const vector3 centre = to_local(b, r.position);
  kit_array<uint32_t> found;
  if (!piece_tree_query_sphere(shape, centre, r.amount.radius, &found)) return;
  g_hooks.shake_record(b, r.position, r.amount.radius);
  // The info field carries the repair amount in this kind of request. It is widened before the
  // multiplication so that the product cannot overflow 32 bits.
  const int64_t rate = static_cast<int64_t>(r.info) * 45;
  auto raise = [rate](int32_t& strength, int32_t initial) {
    // A broken link may be stored below 0 and counts from 0. With initial strength 100 and a rate
    // of 45, a link at 30 rises to 75 and reports false, and the next repair stops at 100 and
    // reports true. A negative rate restores it fully at once.
    int64_t s = strength < 0 ? 0 : strength > initial ? initial : strength;
    const int64_t room = initial - s;
    s += rate < 0 || rate > room ? room : rate;
    strength = static_cast<int32_t>(s);
    return strength >= initial;
  };
  bbox restored;
  bbox_set_empty(restored);
  bool came_back = false;
  for (int i = 0; i < found.count(); ++i) {
    const uint32_t piece = found[i];
    if (!owns(shape, piece)) continue;
    destroyable_piece_state& p = shape->state->pieces[piece];
    for (int k = 0; k < p.intact_links; ++k) {
      const uint16_t link = shape->state->link_lists[p.link_list + k];
      const int32_t initial = shape->base->links[link].strength;
      if (shape->state->links[link] < initial) raise(shape->state->links[link], initial);
    }
    const uint8_t count = shape->base->pieces[piece].link_count;
    for (int k = p.intact_links; k < count; ++k) {
      const uint16_t link = shape->state->link_lists[p.link_list + k];
      const destroyable_link& l = shape->base->links[link];
      // A link with this flag is not mended, so it stays broken through any number of repairs.
      if (l.flags & LINK_ONE_SHATTERS) continue;
      if (!raise(shape->state->links[link], l.strength)) continue;
      const uint32_t other = other_piece(l, piece);
      if (owns(shape, other)) {
        destroyable_shape_restore_link(link, shape);
        --k;  // the restored link moved into the intact part; the next broken one took its slot
      } else {
        // The neighbour has left the shape, so the shape first tries to take it back. The
        // ownership test that follows tells whether this worked, and the link is restored only
        // then.
        destroyable_shape_set_piece(shape, other, true);
        if (owns(shape, other)) {
          destroyable_shape_restore_link(link, shape);
          bbox_add_point(restored, shape->base->pieces[other].box_min);
          bbox_add_point(restored, shape->base->pieces[other].box_max);
          came_back = true;
        } else {
          shape->state->links[link] = -1;  // the other piece is carried elsewhere: the link stays broken
        }
      }
    }
  }
  // The other machines stop here: clearing the space around returned pieces is left to the
  // authority.
  if (!came_back || !destruction_is_authority()) return;
  shape->flags |= SHAPE_BOX_STALE;
  vector3 wmin, wmax;
  bbox_transform_min_max(wmin, wmax, restored.min, restored.max, b->orientation, b->position);
  object* near[128];
  const int n = g_hooks.objects_in_box(wmin, wmax, near, 128);
  for (int i = 0; i < n; ++i) {
    object* o = near[i];
    if (!o || o == b || o->type != 2) continue;
    if (o->subtype == 1) {
      auto* other = static_cast<zvk_mover*>(o);
      if (other->mtype == 0 || !other->shape) continue;
      kit_array<uint32_t> overlap;
      const vector3 omin = to_local(other, wmin), omax = to_local(other, wmax);
      // Rotation into the other building's space can swap the ends of an axis. After half a turn
      // about y, x from 1 to 3 becomes -1 and -3, so the corners are sorted again before the
      // query.
      vector3 lo{std::fmin(omin.x, omax.x), std::fmin(omin.y, omax.y), std::fmin(omin.z, omax.z)};
      vector3 hi{std::fmax(omin.x, omax.x), std::fmax(omin.y, omax.y), std::fmax(omin.z, omax.z)};
      if (!piece_tree_query_aabb(other->shape, lo, hi, &overlap)) continue;
      for (int k = 0; k < overlap.count(); ++k) {
        const int32_t piece = static_cast<int32_t>(overlap[k]);
        // Pieces of another moving building are queued as requests of their own, not changed from
        // within this handler.
        destruction_queue_add_sub_pieces(other->handle, &piece, 1, false);
      }
    } else if (o->subtype == 0) {
      g_hooks.destroy_object(o);
    }
  }
}

void destruction_handle_network_destroy(destruction_request& r) {
  object* o = r.target == OBJECT_HANDLE_NONE ? nullptr : g_hooks.resolve(r.target);
  if (!o || o->type != 2 || o->subtype != 1 || o->is_being_destroyed()) return;
  // The removal has to be announced while the object still exists.
  multiplayer_services_get().network_removal(o);
  g_hooks.destroy_object(o);
}

void destruction_handle_vehicle_box(destruction_request& r) {
  zvk_mover* b = handler_target(r, true);
  if (!b) return;
  matrix33 turn;
  // The request's direction carries the three box angles, and its positions are already the centre
  // and half size in the building's space, so no conversion takes place.
  matrix33_from_euler(turn, r.direction.x, r.direction.z, r.direction.y);
  kit_array<uint32_t> found;
  if (!piece_tree_query_obb(b->shape, r.position, turn, r.position_b, &found)) return;
  for (int i = 0; i < found.count(); ++i) {
    // The hit position is the building's own origin, so link damage falls off with the distance
    // from there and not from the box. Pieces no longer owned are refused inside the call.
    piece_apply_damage(b, found[i], r.amount.damage, b->position, DESTRUCTION_VEHICLE_BOX, false, false, false, nullptr,
                       nullptr);
  }
}

void destruction_handle_destruction_mode(destruction_request& r) {
  destruction_set_keep_fragments(true);
  for (int i = 0; i < r.entry_count && i < 8; ++i) {
    zvk_mover* b = destruction_building(r.entries.handles[i]);
    // This is a toggle, so a handle listed twice ends up as it began.
    if (b) g_hooks.building_toggle_invulnerable(b);
  }
}

void destruction_handle_link_broken(destruction_request& r) {
  zvk_mover* b = handler_target(r, true);
  if (!b) return;
  // The host postpones the whole request while too much is in motion. This happens before any
  // entry is handled, so a later run starts from the first one.
  if (destruction_is_network_host() && g_hooks.handled_moving_total() >= LINK_DEFER_TOTAL) {
    r.flags |= REQUEST_DEFERRED;
    return;
  }
  zvk_destroyable_shape* shape = b->shape;
  for (int i = 0; i < r.entry_count && i < 7; ++i) {
    const int32_t entry = r.entries.links[i];
    if (entry < 0) continue;
    // The flag decides for the whole request whether its numbers name pieces with dynamic links or
    // ordinary links.
    if (r.flags & REQUEST_PIECE_ENTRIES) {
      if (owns(shape, static_cast<uint32_t>(entry))) g_hooks.dynamic_link_break(b, static_cast<uint32_t>(entry), false);
      continue;
    }
    // The number comes from the request, so it is checked before it indexes the link array.
    if (static_cast<uint32_t>(entry) >= shape->base->link_count) continue;
    const destroyable_link& l = shape->base->links[entry];
    destroyable_shape_break_link(static_cast<uint32_t>(entry), shape);
    for (uint32_t piece : {static_cast<uint32_t>(static_cast<uint16_t>(l.piece_a)),
                           static_cast<uint32_t>(static_cast<uint16_t>(l.piece_b))}) {
      if (!owns(shape, piece)) continue;
      // Both ends are marked and queued, as either may have lost its support. An end that the
      // shape no longer owns is left out.
      shape->state->pieces[piece].flags |= PIECE_STATE_QUEUED_WORK;
      destroyable_shape_queue_piece(shape, piece);
    }
  }
}

void destruction_handle_slice(destruction_request& r) {
  zvk_mover* b = destruction_building(r.target);
  if (!b || !b->shape) return;
  // The position is already in the building's space and the second one holds the two angles, as
  // building_slice stored them.
  building_slice_cut(b, r.entries.axis, r.position, r.position_b.x, r.position_b.y);
}

void destruction_handlers_install(destruction_queue_hooks* hooks) {
  destruction_handler_set(DESTRUCTION_EXPLOSION, destruction_handle_explosion);
  destruction_handler_set(DESTRUCTION_DIRECT_HIT, destruction_handle_direct_hit);
  destruction_handler_set(DESTRUCTION_SUB_PIECES, destruction_handle_sub_pieces);
  destruction_handler_set(DESTRUCTION_COLLISION, destruction_handle_simple);
  destruction_handler_set(DESTRUCTION_COLLISION_PAIR, destruction_handle_complex);
  destruction_handler_set(DESTRUCTION_SHATTER, destruction_handle_shatter);
  destruction_handler_set(DESTRUCTION_CUT, destruction_handle_cut);
  destruction_handler_set(DESTRUCTION_REPAIR, destruction_handle_repair);
  destruction_handler_set(DESTRUCTION_NETWORK_DESTROY, destruction_handle_network_destroy);
  destruction_handler_set(DESTRUCTION_VEHICLE_BOX, destruction_handle_vehicle_box);
  destruction_handler_set(DESTRUCTION_SHARDIFY, nullptr);
  destruction_handler_set(DESTRUCTION_MODE, destruction_handle_destruction_mode);
  destruction_handler_set(DESTRUCTION_LINK_BROKEN, destruction_handle_link_broken);
  destruction_handler_set(DESTRUCTION_SLICE, destruction_handle_slice);
  // The queue hooks are optional. With null the handlers are still installed, but neither the
  // fracture pass nor the level reset is connected.
  if (hooks) {
    hooks->fracture_pass = fracture_pass_run;
    hooks->level_reset = destruction_handlers_level_reset;
  }
  // The structure starts zeroed, so every slot except the one set here is handed over empty.
  physics_world_hooks h{};
  h.debris_release_all = debris_release_all;
  physics_world_hooks_install(&h);
}
