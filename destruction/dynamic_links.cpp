/*
 * Keeps the links that join a building's piece to another building or mover it touches, and works
 * out from them how many steps each building stands from the world. Contacts found by the kit go
 * through building_anchor_contact, which marks a piece as anchored or creates a link; activating
 * the link marks both sides and lowers support levels. A break then destroys the record or sets it
 * aside as inactive, to be revived by dynamic_links_frame once both sides are there. The records
 * share one fixed pool, and an active record and its pieces' dynamic_link index must name each
 * other.
 */
#include "destruction/dynamic_links.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/geometry.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/sync.h"
#include "destruction/ai_services.h"
#include "destruction/building_damage.h"
#include "destruction/building_runtime.h"
#include "destruction/destruction_manager.h"
#include "destruction/stress.h"
#include "destruction/zvk_mover.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "world/world.h"

namespace {

// A record is free, active (its sides carry its marks) or inactive (kept or just reserved, with no
// marks on its sides). Active is 0, so zeroed state bytes would read as live links.
constexpr uint8_t LINK_FREE = 255;
constexpr uint8_t LINK_ACTIVE = 0;
constexpr uint8_t LINK_INACTIVE = 1;

// A link's number is its place in these arrays and stays the same until the record is freed. used
// counts active and inactive records together; take_record and free_record keep it in step with
// the states.
struct link_pool {
  dynamic_link records[DYNAMIC_LINK_POOL_SIZE];
  uint8_t states[DYNAMIC_LINK_POOL_SIZE];
  int used = 0;
  // dynamic_link_create holds this lock while it calls dynamic_link_find, dynamic_link_break and
  // dynamic_link_activate, which take it again. It therefore has to let the same thread enter more
  // than once.
  critical_section lock;
  link_pool() {
    critical_section_init(&lock);
    // The states are single bytes, so filling them with 255 marks each slot as free.
    std::memset(states, LINK_FREE, sizeof states);
  }
};
link_pool& pool() {
  // Built on the first call, so the lock and the states are ready before a record can be reached.
  static link_pool p;
  return p;
}

// ---- the default services ----

// One owned piece's own shape at the piece's placement (the kit measures distances between convex
// shapes, not through the wrapper that positions a piece in the building).
struct placed_piece {
  uint16_t piece;
  kit_shape* shape;
  kit_transform place;
};

// The owned pieces with a shape, in ring order. Bounded by the piece count and checked at every
// link, so a broken ring ends the walk.
void place_pieces(const zvk_mover* mover, std::vector<placed_piece>* out) {
  const zvk_destroyable_shape* shape = mover->shape;
  const kit_transform at = transform_to_kit(mover->position, mover->orientation);
  const uint32_t piece_count = shape->base->piece_count;
  uint16_t piece = shape->piece_head;
  for (uint32_t steps = 0; piece < piece_count && steps < piece_count; ++steps) {
    kit_shape* child = shape->base->piece_shapes[piece].child;
    kit_shape* inner = child ? kit_shape_wrapped(child) : nullptr;
    // A child without a wrapper is placed where the building is. With a wrapper, the inner shape
    // is used and the piece's own transform takes over the positioning.
    kit_transform place = at;
    if (inner) {
      vector3 position;
      matrix33 orientation;
      destroyable_shape_piece_transform(piece, shape, &position, &orientation);
      place = transform_to_kit(position, orientation);
    } else {
      inner = child;
    }
    if (inner) out->push_back({piece, inner, place});
    piece = shape->state->pieces[piece].next;
    if (piece == shape->piece_head) break;
  }
}

// Whether a body can take part in a piece's contacts: a mover (a link) or anything that cannot move
// (an anchor); the building's own body holds every piece and anchors none.
bool may_anchor(const zvk_mover* mover, kit_object_id body) {
  if (body == mover->body) return false;
  const object* owner = physics_entity_owner(body);
  return (owner && owner->type == OBJECT_TYPE_MOVER) || !physkit_body_is_movable(body);
}

// Each owned piece's own shape is placed as a query phantom at the building and what it touches
// (within the world's collision tolerance) are the piece's contacts: also between two fixed
// bodies, which the kit never collides. The bodies around the whole building that may anchor a
// piece are gathered once; each piece is measured against those its box reaches. The phantom stays
// out of the world, so that moving it from piece to piece makes and drops no broad-phase pairs.
bool kit_contacts(zvk_mover* mover, anchor_contact_fn contact, void* user) {
  kit_world* world = kit_object_world(mover->body);
  if (!world) {
    msg_set("anchor contacts of %08x: its body is not in the physics world", mover->handle);
    return false;
  }
  // Having no contacts is a valid answer and differs from a failure: a building with no shape or
  // no owned pieces gives true, while a missing world or a failed query gives false.
  if (!mover->shape || mover->shape->piece_head == PIECE_NONE) return true;
  std::vector<placed_piece> pieces;
  place_pieces(mover, &pieces);
  if (pieces.empty()) return true;
  // What the building's body meets on its own layer: the terrain, static objects and other
  // buildings (its no-collide group would hide the fixed buildings next to it).
  const collision_filter_info layer =
      collision_filter_make(collision_filter_layer(kit_object_filter_info(mover->body)), 0);
  const kit_object_id phantom =
      kit_phantom_create_shape(KIT_PHANTOM_SIMPLE_SHAPE, pieces[0].shape, pieces[0].place, layer);
  if (phantom == KIT_NO_OBJECT) {
    msg_set("anchor contacts of %08x: %s", mover->handle, kit_last_error());
    return false;
  }
  // Touching counts: a piece resting on the ground is within the world's collision tolerance of
  // it without overlapping it.
  const float tolerance = PHYSICS_COLLISION_TOLERANCE;
  kit_vec3 min{}, max{};
  for (size_t i = 0; i < pieces.size(); ++i) {
    kit_vec3 lo, hi;
    kit_phantom_set_shape(phantom, pieces[i].shape);
    kit_phantom_set_transform(phantom, pieces[i].place);
    kit_phantom_get_aabb(phantom, &lo, &hi);
    // The first piece sets the box instead of widening the zeroed one. Otherwise a piece spanning
    // x from 50 to 52 would give a box from 0 to 52 and gather bodies far from the building.
    min = i == 0 ? lo : kit_vec3{std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z)};
    max = i == 0 ? hi : kit_vec3{std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z)};
  }
  kit_array<kit_object_id> around;
  kit_array<kit_body_pair> pairs;
  std::vector<kit_object_id> bodies;
  // Inside the physics step the kit answers no queries: the caller collects again later.
  bool answered = kit_world_query_aabb(world, {min.x - tolerance, min.y - tolerance, min.z - tolerance},
                                       {max.x + tolerance, max.y + tolerance, max.z + tolerance}, &around);
  for (int i = 0; answered && i < around.count(); ++i)
    if (may_anchor(mover, around[i])) bodies.push_back(around[i]);
  // The per-piece query runs only against the bodies gathered above, and a first failure stops
  // both loops. Contacts already reported by then are worthless to the caller, which is told so by
  // the false result.
  for (size_t i = 0; answered && !bodies.empty() && i < pieces.size(); ++i) {
    kit_phantom_set_shape(phantom, pieces[i].shape);
    kit_phantom_set_transform(phantom, pieces[i].place);
    pairs.clear();
    answered = kit_world_get_phantom_penetrations(world, phantom, bodies.data(), static_cast<int>(bodies.size()),
                                                  &pairs, tolerance);
    for (int k = 0; answered && k < pairs.count(); ++k) {
      object* owner = physics_entity_owner(pairs[k].b);
      // For a mover, the shape key goes along as the other side's piece number. Anything else is
      // reported as a null object, which building_anchor_contact reads as the world.
      if (owner && owner->type == OBJECT_TYPE_MOVER) {
        contact(user, pieces[i].piece, owner, pairs[k].key_b);
      } else {
        contact(user, pieces[i].piece, nullptr, KIT_KEY_NONE);
      }
    }
  }
  if (!answered) msg_set("anchor contacts of %08x: %s", mover->handle, kit_last_error());
  // No return lies between the phantom's creation and this line, so the reference is given up on
  // success and failure alike.
  kit_object_remove_reference(phantom);
  return answered;
}

// Notes the motion on the mover and brings its body into line; a repeat of the present motion does
// nothing. building_collect_anchors asks for 0 for buildings tied to an anchored one and for 1 for
// a building that nothing holds.
void body_motion(zvk_mover* mover, int motion, bool /*forced*/) {
  if (mover->mtype == motion) return;
  mover->mtype = motion;
  if (mover->body == BODY_NONE) return;
  // The collision filter depends on the motion, so both change together. A body that is in a world
  // also has that world told about its new filter.
  kit_object_set_filter_info(mover->body, mover_collision_filter_for_motion_type(motion, 0));
  physkit_body_set_motion_type(mover->body, motion == 0 ? 7 : 1);
  if (kit_world* world = kit_object_world(mover->body))
    kit_world_update_filter(world, mover->body, KIT_FILTER_UPDATE_FULL_CHECK, KIT_FILTER_COLLECTIONS_IGNORE);
}

void fall_nothing(object*, bool) {}

// Contacts and motion have working defaults. The free fall entry does nothing until a function is
// put in its place through dynamic_links_hooks_get.
const dynamic_links_hooks DEFAULT_HOOKS{kit_contacts, body_motion, fall_nothing};
dynamic_links_hooks g_hooks = DEFAULT_HOOKS;

// ---- helpers ----

bool is_zvk(const object* o) { return o && o->type == OBJECT_TYPE_MOVER && o->subtype == 1; }
// Null for anything that is not a building, so callers use the result as the cast and as the test
// in one.
zvk_mover* as_zvk(object* o) { return is_zvk(o) ? static_cast<zvk_mover*>(o) : nullptr; }
zvk_mover* zvk_from(object_handle h) { return as_zvk(object_from_handle(h)); }

// The check for piece numbers that come from elsewhere, such as shape keys and saved records.
// piece_state indexes without looking and relies on the number having been checked.
bool piece_valid(const zvk_mover* m, uint32_t piece) {
  return m && m->shape && m->shape->state && piece < m->shape->base->piece_count;
}
destroyable_piece_state& piece_state(const zvk_mover* m, uint32_t piece) { return m->shape->state->pieces[piece]; }

bbox piece_world_box(const zvk_mover* m, uint32_t piece) {
  const destroyable_piece& p = m->shape->base->pieces[piece];
  bbox out;
  bbox_transform(out, bbox{p.box_min, p.box_max}, m->orientation, m->position);
  return out;
}

// The opposite side is 1 - side, which holds only for 0 and 1. A result of -1 means the handle is
// on neither side and has to be ruled out before it is used as an index.
int side_of(const dynamic_link& l, object_handle h) { return l.movers[0] == h ? 0 : l.movers[1] == h ? 1 : -1; }

// The strength word also carries the restored mark, which must be removed before the number is
// compared or reduced.
uint32_t plain_strength(uint32_t s) { return s & ~DYNAMIC_LINK_RESTORED; }

void free_record(int index) {
  link_pool& p = pool();
  // Freeing a free record changes nothing, which keeps used from being counted down twice.
  if (p.states[index] == LINK_FREE) return;
  p.states[index] = LINK_FREE;
  p.records[index] = dynamic_link{};
  --p.used;
}

// Reserves the first free slot as inactive, so that it is not handed out again and not yet taken
// for a live link. The fields are left for the caller to fill. DYNAMIC_LINK_NONE means the pool is
// full.
int take_record() {
  link_pool& p = pool();
  for (int i = 0; i < DYNAMIC_LINK_POOL_SIZE; ++i) {
    if (p.states[i] != LINK_FREE) continue;
    p.states[i] = LINK_INACTIVE;
    ++p.used;
    return i;
  }
  return DYNAMIC_LINK_NONE;
}

// Clears a zvk side's marks of the record (piece flag and index).
void clear_side(const dynamic_link& l, int side, int index) {
  zvk_mover* m = zvk_from(l.movers[side]);
  if (m && piece_valid(m, l.pieces[side])) {
    destroyable_piece_state& ps = piece_state(m, l.pieces[side]);
    // The piece may point at a different record by now; only marks that name this one are cleared.
    if (ps.dynamic_link == index) {
      ps.dynamic_link = PIECE_NONE;
      ps.flags &= ~PIECE_STATE_DYNAMIC_LINK;
    }
  } else if (object* o = object_from_handle(l.movers[side]); o && !is_zvk(o) && o->type == OBJECT_TYPE_MOVER) {
    static_cast<object_mover*>(o)->mover_flags &= ~MOVER_DYNAMIC_LINKS;
  }
}

void set_level(zvk_mover* m, uint16_t level);

// Passes a lowered level on: every building resting on this one through an active link gets at
// most one more.
void pass_level(zvk_mover* m) {
  building_runtime* r = building_runtime_of(m);
  // The mark keeps a ring of linked buildings from entering one that is still passing its level
  // on.
  if (!r || (r->marks & BUILDING_LEVEL_PASSING)) return;
  r->marks |= BUILDING_LEVEL_PASSING;
  link_pool& p = pool();
  for (int i = 0; i < DYNAMIC_LINK_POOL_SIZE; ++i) {
    if (p.states[i] != LINK_ACTIVE) continue;
    const int side = side_of(p.records[i], m->handle);
    if (side < 0) continue;
    zvk_mover* other = zvk_from(p.records[i].movers[1 - side]);
    // An unknown level gives the neighbour nothing to build on, and adding 1 to it would not make
    // a real level.
    if (!other || r->support_level == SUPPORT_LEVEL_UNKNOWN) continue;
    const uint16_t next = static_cast<uint16_t>(r->support_level + 1);
    // With this building at 1, a neighbour at 5 drops to 2 and offers 3 to its own neighbours; one
    // already at 2 or less is left alone. The comparison expects an unknown level to be higher
    // than real ones, so an unknown neighbour takes the first level offered.
    if (building_support_level(other) > next) {
      p.records[i].levels[side] = r->support_level;
      p.records[i].levels[1 - side] = next;
      set_level(other, next);
    }
  }
  r->marks &= ~BUILDING_LEVEL_PASSING;
}

// Only ever lowers the level, which is what ends the mutual recursion with pass_level: a building
// that gains nothing passes nothing on. Raising a level is left to recompute_levels and
// building_set_support_level.
void set_level(zvk_mover* m, uint16_t level) {
  building_runtime* r = building_runtime_of(m);
  if (!r || level >= r->support_level) return;
  r->support_level = level;
  pass_level(m);
}

bool world_anchored(const zvk_mover* m) {
  const building_runtime* r = building_runtime_find(m);
  return r && (r->marks & BUILDING_HAS_WORLD_ANCHORS);
}

// After a link is destroyed: the levels of the buildings around it are found again from the
// world-anchored ones outwards (a building no longer held by anything has no level).
void recompute_levels() {
  world& w = world_main();
  const world_object_list& list = w.subtype_lists[1];
  for (int i = 0; i < list.count; ++i) {
    zvk_mover* m = as_zvk(w.objects[list.items[i]]);
    building_runtime* r = m ? building_runtime_find(m) : nullptr;
    if (r) r->support_level = (r->marks & BUILDING_HAS_WORLD_ANCHORS) ? 0 : SUPPORT_LEVEL_UNKNOWN;
  }
  // The reset above covers the whole list before a level is passed on. In a single loop, a
  // building that had just received its level could be set back to unknown when its own turn came.
  for (int i = 0; i < list.count; ++i) {
    zvk_mover* m = as_zvk(w.objects[list.items[i]]);
    if (m && world_anchored(m)) pass_level(m);
  }
}

// A side's building changed and goes to the destruction manager's active list.
void touch_building(zvk_mover* m, bool forced) {
  if (!m) return;
  if (building_runtime* r = building_runtime_of(m)) r->marks |= BUILDING_CHANGED;
  if (m->shape) m->shape->flags |= SHAPE_CHANGED;
  destroyable_shape_hooks_get().mover_queued(m);
  // The untouched flag matters later: building_collect_anchors computes damage only for buildings
  // that have lost it.
  if (forced) m->zvk_flags &= ~ZVK_UNTOUCHED;
}

// Tells both sides, clears their marks, frees the record and only then finds the levels again.
// pass_level walks the active records, so recomputing before the free would still carry a level
// across this link. l refers to the pool slot itself, so the other mover has to be looked up
// before free_record resets it.
void destroy_link(int index, zvk_mover* mover, bool forced) {
  link_pool& p = pool();
  dynamic_link& l = p.records[index];
  const int side = side_of(l, mover->handle);
  l.strength = 0;
  touch_building(mover, forced || world_anchored(mover));
  if (world_anchored(mover)) mover->zvk_flags &= ~ZVK_UNTOUCHED;
  object* other = object_from_handle(l.movers[1 - side]);
  if (zvk_mover* z = as_zvk(other)) {
    touch_building(z, forced);
  } else if (other && other->type == OBJECT_TYPE_MOVER) {
    static_cast<object_mover*>(other)->mover_flags &= ~MOVER_DYNAMIC_LINKS;
    // The hook gets true here, where a mover loses its link, and false in dynamic_link_activate,
    // where it gains one.
    g_hooks.general_free_fall(other, true);
  }
  clear_side(l, 0, index);
  clear_side(l, 1, index);
  free_record(index);
  recompute_levels();
}

void deactivate(int index) {
  link_pool& p = pool();
  dynamic_link& l = p.records[index];
  clear_side(l, 0, index);
  clear_side(l, 1, index);
  // The record keeps its remaining strength for a later dynamic_link_activate, which needs this
  // mark to take it as it stands. Without the mark, a remaining 512 would be read as a contact
  // area of 0.5 and converted into a new strength.
  l.strength |= DYNAMIC_LINK_RESTORED;
  p.states[index] = LINK_INACTIVE;
}

}  // namespace

HOOK_TABLE_DEFINE(dynamic_links_hooks, g_hooks, DEFAULT_HOOKS);

dynamic_links_hooks& dynamic_links_hooks_get() { return g_hooks; }
void dynamic_links_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

// Writes 20 bytes, low byte first: pieces at 0 and 2, levels at 4 and 6, handles at 8 and 12,
// strength at 16. A piece number of 0x0102 is stored as 02 01. Going byte by byte keeps the stored
// form independent of the machine's byte order and of struct padding. dynamic_link_decode has to
// follow any change of the layout.
void dynamic_link_encode(const dynamic_link& l, uint8_t* out) {
  const uint16_t halves[4] = {l.pieces[0], l.pieces[1], l.levels[0], l.levels[1]};
  const uint32_t words[3] = {l.movers[0], l.movers[1], l.strength};
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = static_cast<uint8_t>(halves[i]);
    out[2 * i + 1] = static_cast<uint8_t>(halves[i] >> 8);
  }
  for (int i = 0; i < 3; ++i)
    for (int b = 0; b < 4; ++b) out[8 + 4 * i + b] = static_cast<uint8_t>(words[i] >> (8 * b));
}

// Checks nothing: the caller makes sure that a whole record can be read and validates the fields
// afterwards, as dynamic_links_restore does.
dynamic_link dynamic_link_decode(const uint8_t* in) {
  auto u16 = [&](int at) { return static_cast<uint16_t>(in[at] | (in[at + 1] << 8)); };
  auto u32 = [&](int at) {
    return static_cast<uint32_t>(in[at]) | static_cast<uint32_t>(in[at + 1]) << 8 |
           static_cast<uint32_t>(in[at + 2]) << 16 | static_cast<uint32_t>(in[at + 3]) << 24;
  };
  dynamic_link l;
  l.pieces[0] = u16(0);
  l.pieces[1] = u16(2);
  l.levels[0] = u16(4);
  l.levels[1] = u16(6);
  l.movers[0] = u32(8);
  l.movers[1] = u32(12);
  l.strength = u32(16);
  return l;
}

// Takes any number and gives null for one that is out of range or free. Inactive records are
// returned too, so ask dynamic_link_is_active where only a live link counts. The pointer leads
// into the pool, where the slot's content changes once the link is freed and the slot reused.
const dynamic_link* dynamic_link_get(int link) {
  if (link < 0 || link >= DYNAMIC_LINK_POOL_SIZE || pool().states[link] == LINK_FREE) return nullptr;
  return &pool().records[link];
}

bool dynamic_link_is_active(int link) {
  return link >= 0 && link < DYNAMIC_LINK_POOL_SIZE && pool().states[link] == LINK_ACTIVE;
}

// One test with two uses: dynamic_links_write stores a link with the mover for which this is true,
// and an unforced dynamic_link_break from that mover destroys the link instead of setting it
// aside.
bool dynamic_link_saved_by(const dynamic_link& link, object_handle handle) {
  return dynamic_link_is_dependent(&link, handle);
}

uint16_t building_support_level(zvk_mover* mover) {
  const building_runtime* r = building_runtime_find(mover);
  return r ? r->support_level : SUPPORT_LEVEL_UNKNOWN;
}

// Writes the level as given, higher or lower, and passes nothing on to linked buildings, unlike
// set_level.
void building_set_support_level(zvk_mover* mover, uint16_t level) {
  if (building_runtime* r = building_runtime_of(mover)) r->support_level = level;
}

// Answers for active links only and writes the outputs only when it returns true. The building
// output is null if the far side is some other kind of mover.
bool dynamic_link_levels(zvk_mover* mover, uint32_t piece, uint16_t* mine, uint16_t* other,
                         zvk_mover** other_building) {
  if (!piece_valid(mover, piece)) return false;
  const uint16_t index = piece_state(mover, piece).dynamic_link;
  if (index == PIECE_NONE || !dynamic_link_is_active(index)) return false;
  const dynamic_link& l = pool().records[index];
  const int side = side_of(l, mover->handle);
  if (side < 0) return false;
  *mine = l.levels[side];
  *other = l.levels[1 - side];
  *other_building = zvk_from(l.movers[1 - side]);
  return true;
}

// Changes the level noted in the link record; the support levels of the two buildings stay as they
// are.
void dynamic_link_set_side_level(zvk_mover* mover, uint32_t piece, bool other_side, uint16_t level) {
  if (!piece_valid(mover, piece)) return;
  const uint16_t index = piece_state(mover, piece).dynamic_link;
  if (index == PIECE_NONE || !dynamic_link_is_active(index)) return;
  dynamic_link& l = pool().records[index];
  const int side = side_of(l, mover->handle);
  if (side >= 0) l.levels[other_side ? 1 - side : side] = level;
}

// A stored link number can outlive its link, and the slot may hold a different one since. The
// building must therefore still be one of the two sides.
bool dynamic_link_live(object* building, int link) {
  const dynamic_link* l = dynamic_link_get(link);
  return l && building && dynamic_link_is_active(link) && side_of(*l, building->handle) >= 0;
}

// Returns true when the damage breaks the link. A strength of 500 hit by 200 is left at 300 and
// holds; a further 300 uses it up exactly and breaks it.
bool dynamic_link_damage(zvk_mover* mover, uint32_t piece, uint32_t damage) {
  if (!piece_valid(mover, piece)) return false;
  const uint16_t index = piece_state(mover, piece).dynamic_link;
  if (index == PIECE_NONE || !dynamic_link_is_active(index)) return false;
  dynamic_link& l = pool().records[index];
  const uint32_t strength = plain_strength(l.strength);
  if (strength > damage) {
    l.strength = strength - damage;
    return false;
  }
  dynamic_link_break(mover, piece, true);
  return true;
}

void building_links_settled(object* building) {
  zvk_mover* m = as_zvk(building);
  building_runtime* r = m ? building_runtime_find(m) : nullptr;
  if (r) r->marks &= ~BUILDING_ANCHORED_MASK;
  // Without this flag the next building_collect_anchors asks the kit again instead of returning at
  // once.
  if (m) m->mover_flags &= ~MOVER_ANCHORS_COLLECTED;
}

int dynamic_links_used_count() { return pool().used; }

// Counted from the states, since used includes the inactive records.
int dynamic_links_active_count() {
  int n = 0;
  for (uint8_t s : pool().states) n += s == LINK_ACTIVE;
  return n;
}

// Searches the pool instead of trusting the piece's own index, and so also finds inactive records,
// which leave no mark on the piece.
int dynamic_link_find(object_handle handle, uint32_t piece) {
  critical_section_guard guard(&pool().lock);
  for (int i = 0; i < DYNAMIC_LINK_POOL_SIZE; ++i) {
    if (pool().states[i] == LINK_FREE) continue;
    const int side = side_of(pool().records[i], handle);
    if (side >= 0 && pool().records[i].pieces[side] == piece) return i;
  }
  return DYNAMIC_LINK_NONE;
}

// Gives the lowest number if the mover has several links; inactive ones count as well.
int dynamic_link_of_mover(object_handle handle) {
  critical_section_guard guard(&pool().lock);
  for (int i = 0; i < DYNAMIC_LINK_POOL_SIZE; ++i)
    if (pool().states[i] != LINK_FREE && side_of(pool().records[i], handle) >= 0) return i;
  return DYNAMIC_LINK_NONE;
}

// Links piece_a of building a to b. If b is a building, piece_b names its piece; for another mover
// it is ignored. The checks come before any change, so a link refused by them leaves the existing
// links alone. The record starts with a contact area, which dynamic_link_activate turns into a
// strength.
int dynamic_link_create(zvk_mover* a, uint32_t piece_a, object* b, uint32_t piece_b) {
  critical_section_guard guard(&pool().lock);
  zvk_mover* zb = as_zvk(b);
  if (!piece_valid(a, piece_a) || !b || b == a || (zb && !piece_valid(zb, piece_b))) return DYNAMIC_LINK_NONE;
  const destroyable_piece& ca = a->shape->base->pieces[piece_a];
  if ((ca.flags & PIECE_NO_LINK) || (zb && (zb->shape->base->pieces[piece_b].flags & PIECE_NO_LINK)))
    return DYNAMIC_LINK_NONE;
  building_runtime* ra = building_runtime_of(a);
  building_runtime* rb = zb ? building_runtime_of(zb) : nullptr;
  if (!ra || (zb && !rb)) return DYNAMIC_LINK_NONE;
  // A link must lead to something that holds, so one of the buildings has to carry an anchored
  // mark already. This is why collect_into handles world contacts before the others.
  if (!(ra->marks & BUILDING_ANCHORED_MASK) && !(rb && (rb->marks & BUILDING_ANCHORED_MASK))) return DYNAMIC_LINK_NONE;
  destroyable_piece_state& pa = piece_state(a, piece_a);
  if (zb && (pa.flags & PIECE_ANCHORED) && (piece_state(zb, piece_b).flags & PIECE_ANCHORED)) return DYNAMIC_LINK_NONE;
  if (b->tie_owner == a || a->tie_owner == b) return DYNAMIC_LINK_NONE;
  // Links the two pieces hold now (or inactive records naming them).
  const int held[2] = {
      pa.dynamic_link != PIECE_NONE ? pa.dynamic_link : dynamic_link_find(a->handle, piece_a),
      zb ? (piece_state(zb, piece_b).dynamic_link != PIECE_NONE ? piece_state(zb, piece_b).dynamic_link
                                                                : dynamic_link_find(zb->handle, piece_b))
         : DYNAMIC_LINK_NONE};
  uint64_t held_sum = 0;
  for (int k = 0; k < 2; ++k) {
    const dynamic_link* l = dynamic_link_get(held[k]);
    if (!l) continue;
    const int side = side_of(*l, k == 0 ? a->handle : b->handle);
    // A piece takes part in one link at a time, so a held link to a different mover refuses the
    // new one. A record that does not name the expected mover yields OBJECT_HANDLE_NONE and is
    // refused in the same way.
    const object_handle third = side >= 0 ? l->movers[1 - side] : OBJECT_HANDLE_NONE;
    if (third != (k == 0 ? b->handle : a->handle)) return DYNAMIC_LINK_NONE;  // linked to a third mover
    if (!dynamic_link_is_active(held[k])) return DYNAMIC_LINK_NONE;           // an inactive record holds it
    held_sum += plain_strength(l->strength);
  }
  // Only two buildings have piece boxes to measure against each other. A link to another mover
  // gets this minimum, which is also the floor for a slight contact between buildings.
  float area = DYNAMIC_LINK_MIN_AREA;
  if (zb) {
    const float found = destroyable_piece_contact_area(piece_world_box(a, piece_a), piece_world_box(zb, piece_b));
    if (found > area) area = found;
  }
  // With a scale of 1024, an area of 2.5 is stored as 2560.
  const uint32_t strength = static_cast<uint32_t>(area * DYNAMIC_LINK_AREA_SCALE);
  if (held[0] != DYNAMIC_LINK_NONE || held[1] != DYNAMIC_LINK_NONE) {
    if (held_sum >= strength) return DYNAMIC_LINK_NONE;
    if (held[0] != DYNAMIC_LINK_NONE) dynamic_link_break(a, piece_a, true);
    // Both pieces may have held the same record. The first break has freed it then, and the lookup
    // keeps it from being broken again.
    if (held[1] != DYNAMIC_LINK_NONE && dynamic_link_get(held[1])) dynamic_link_break(zb, piece_b, true);
  }
  // Read after the breaks above, because destroying a link recomputes the levels. Neither side may
  // end more than one step above the other: 0 and unknown become 0 and 1, and 3 and 1 become 2 and
  // 1. Two unknown levels stay unknown.
  uint16_t la = ra->support_level, lb = rb ? rb->support_level : SUPPORT_LEVEL_UNKNOWN;
  if (la != SUPPORT_LEVEL_UNKNOWN && la + 1 <= lb) lb = static_cast<uint16_t>(la + 1);
  if (lb != SUPPORT_LEVEL_UNKNOWN && lb + 1 <= la) la = static_cast<uint16_t>(lb + 1);
  const int index = take_record();
  if (index == DYNAMIC_LINK_NONE) return DYNAMIC_LINK_NONE;
  dynamic_link& l = pool().records[index];
  l.movers[0] = a->handle;
  l.movers[1] = b->handle;
  l.pieces[0] = static_cast<uint16_t>(piece_a);
  l.pieces[1] = zb ? static_cast<uint16_t>(piece_b) : PIECE_NONE;
  l.levels[0] = la;
  l.levels[1] = lb;
  l.strength = strength;
  // A failed activation has already freed the record, so nothing is left to undo.
  return dynamic_link_activate(index) ? index : DYNAMIC_LINK_NONE;
}

// Turns a reserved or inactive record into a live link: it checks both sides, marks them, settles
// the strength and lowers the levels. A record whose sides fail the check is freed, not kept.
// Callers that want it to wait for an absent mover must test for that first, as
// dynamic_links_activate_all does.
bool dynamic_link_activate(int index) {
  critical_section_guard guard(&pool().lock);
  link_pool& p = pool();
  if (index < 0 || index >= DYNAMIC_LINK_POOL_SIZE || p.states[index] == LINK_FREE) return false;
  dynamic_link& l = p.records[index];
  zvk_mover* a = zvk_from(l.movers[0]);
  object* b = object_from_handle(l.movers[1]);
  zvk_mover* zb = as_zvk(b);
  // Side 0 has to be a building that still owns its piece. Side 1 may be any mover, but if it is a
  // building it must own its piece as well; pieces can have changed hands while the record was
  // inactive.
  const bool valid = a && a->shape && b && b->type == OBJECT_TYPE_MOVER &&
                     destroyable_shape_owns(a->shape, l.pieces[0]) &&
                     (!is_zvk(b) || (zb->shape && destroyable_shape_owns(zb->shape, l.pieces[1])));
  if (!valid) {
    free_record(index);
    return false;
  }
  p.states[index] = LINK_ACTIVE;
  destroyable_piece_state& pa = piece_state(a, l.pieces[0]);
  pa.flags |= PIECE_STATE_DYNAMIC_LINK;
  pa.dynamic_link = static_cast<uint16_t>(index);
  building_runtime* ra = building_runtime_of(a);
  if (ra) ra->marks |= BUILDING_HAS_DYNAMIC_LINKS;
  if (zb) {
    destroyable_piece_state& pb = piece_state(zb, l.pieces[1]);
    pb.flags |= PIECE_STATE_DYNAMIC_LINK;
    pb.dynamic_link = static_cast<uint16_t>(index);
    if (building_runtime* rb = building_runtime_of(zb)) rb->marks |= BUILDING_HAS_DYNAMIC_LINKS;
  } else {
    static_cast<object_mover*>(b)->mover_flags |= MOVER_DYNAMIC_LINKS;
    g_hooks.general_free_fall(b, false);
  }
  // A restored strength is used as it is; otherwise the record holds the contact area in 1/1024
  // units, and the link takes the strength the two pieces' materials give that area.
  if (l.strength & DYNAMIC_LINK_RESTORED) {
    l.strength = plain_strength(l.strength);
  } else {
    const uint8_t material_a = a->shape->base->pieces[l.pieces[0]].material_id;
    const uint8_t material_b = b->get_hit_material(0, zb ? l.pieces[1] : -1, BODY_NONE);
    const int32_t strength = destroyable_material_link_strength(
        material_a, material_b, static_cast<float>(l.strength) / DYNAMIC_LINK_AREA_SCALE);
    // The word is unsigned, so a negative result becomes 0 instead of a huge strength. A link of
    // strength 0 breaks at the first call of dynamic_link_damage, whatever the amount.
    l.strength = strength > 0 ? static_cast<uint32_t>(strength) : 0u;
  }
  // This comes after the record is active, because pass_level follows active links only. A noted
  // level that is not lower than the building's own has no effect.
  if (l.levels[0] != SUPPORT_LEVEL_UNKNOWN) set_level(a, l.levels[0]);
  if (zb && l.levels[1] != SUPPORT_LEVEL_UNKNOWN) set_level(zb, l.levels[1]);
  return true;
}

// Finds the record through the piece's own index, so a piece without a link is left as it is. A
// forced break destroys the link. An unforced one destroys it only if this mover is anchored to
// the world or is the side that saves the link; otherwise the record is set aside as inactive and
// the support levels are not recomputed.
void dynamic_link_break(zvk_mover* mover, uint32_t piece, bool forced) {
  critical_section_guard guard(&pool().lock);
  if (!piece_valid(mover, piece)) return;
  const uint16_t index = piece_state(mover, piece).dynamic_link;
  if (index == PIECE_NONE || !dynamic_link_get(index)) return;
  const dynamic_link& l = pool().records[index];
  if (!forced && !world_anchored(mover) && !dynamic_link_saved_by(l, mover->handle)) {
    deactivate(index);
    return;
  }
  destroy_link(index, mover, forced);
}

void dynamic_link_release(int link) {
  const dynamic_link* l = dynamic_link_get(link);
  if (!l) return;
  zvk_mover* a = zvk_from(l->movers[0]);
  if (a) {
    // Unforced and seen from side 0, so dynamic_link_break decides whether the record is destroyed
    // or kept as inactive.
    dynamic_link_break(a, l->pieces[0], false);
  } else {
    free_record(link);
  }
}

void dynamic_links_activate_all() {
  critical_section_guard guard(&pool().lock);
  for (int i = 0; i < DYNAMIC_LINK_POOL_SIZE; ++i) {
    if (pool().states[i] != LINK_INACTIVE) continue;
    const dynamic_link& l = pool().records[i];
    zvk_mover* a = zvk_from(l.movers[0]);
    object* b = object_from_handle(l.movers[1]);
    // A record whose movers or shapes are not there yet is passed over and keeps waiting;
    // dynamic_link_activate would free it.
    if (!a || !a->shape || !b || (is_zvk(b) && !static_cast<zvk_mover*>(b)->shape)) continue;
    dynamic_link_activate(i);
  }
}

void dynamic_links_free_all() {
  critical_section_guard guard(&pool().lock);
  for (int i = 0; i < DYNAMIC_LINK_POOL_SIZE; ++i) {
    // Inactive records have no marks on their sides, so only active ones need clearing before the
    // slot is freed.
    if (pool().states[i] == LINK_ACTIVE) {
      clear_side(pool().records[i], 0, i);
      clear_side(pool().records[i], 1, i);
    }
    free_record(i);
  }
}

// Drops the records that name the mover, active or inactive, together with the marks on both
// sides. Levels are not recomputed and the free fall hook is not called, unlike in destroy_link.
void dynamic_links_remove_mover(object_handle handle) {
  critical_section_guard guard(&pool().lock);
  for (int i = 0; i < DYNAMIC_LINK_POOL_SIZE; ++i) {
    if (pool().states[i] == LINK_FREE || side_of(pool().records[i], handle) < 0) continue;
    clear_side(pool().records[i], 0, i);
    clear_side(pool().records[i], 1, i);
    free_record(i);
  }
}

// Positive when this building stands further from the world than the far side: levels 2 and 1 give
// 1, the reverse gives -1, and equal levels give 0. The output is written only for an active link
// whose other mover still exists.
bool dynamic_link_direction(const zvk_mover* mover, uint32_t piece, int* direction) {
  if (!piece_valid(mover, piece)) return false;
  const uint16_t index = piece_state(mover, piece).dynamic_link;
  if (index == PIECE_NONE || !dynamic_link_is_active(index)) return false;
  const dynamic_link& l = pool().records[index];
  const int side = side_of(l, mover->handle);
  if (side < 0 || !object_from_handle(l.movers[1 - side])) return false;
  *direction = static_cast<int>(l.levels[side]) - static_cast<int>(l.levels[1 - side]);
  return true;
}

// The piece output is -1 when the other side is not a building, so it needs a check before use as
// an index. piece_valid rejects it, because -1 becomes a very large unsigned number there.
bool dynamic_link_other(const zvk_mover* mover, uint32_t piece, object** other, int* other_piece) {
  if (!piece_valid(mover, piece)) return false;
  const uint16_t index = piece_state(mover, piece).dynamic_link;
  if (index == PIECE_NONE || !dynamic_link_is_active(index)) return false;
  const dynamic_link& l = pool().records[index];
  const int side = side_of(l, mover->handle);
  object* o = side >= 0 ? object_from_handle(l.movers[1 - side]) : nullptr;
  if (!o) return false;
  *other = o;
  *other_piece = is_zvk(o) ? l.pieces[1 - side] : -1;
  return true;
}

// ---- anchors ----

namespace {

// Working state of one building_collect_anchors call. The ring lists, once each, the buildings
// that were not fully tied in when a contact brought them up.
struct collector {
  std::vector<zvk_mover*> ring;
  zvk_mover* current = nullptr;
};

void join_ring(collector& c, zvk_mover* m) {
  for (zvk_mover* r : c.ring)
    if (r == m) return;
  // building_collect_anchors registers the ring's other members for stress again if the starting
  // building proves to be anchored.
  stress_unregister(m);
  c.ring.push_back(m);
}

struct pending_contact {
  uint32_t piece;
  object* other;
  uint32_t other_piece;
};

// Only stores the contact. Links are made once the query is over, from the complete list that
// collect_into goes through twice.
void gather(void* user, uint32_t piece, object* other, uint32_t other_piece) {
  static_cast<std::vector<pending_contact>*>(user)->push_back({piece, other, other_piece});
}

// False when the kit could not answer (nothing is changed then).
bool collect_into(collector& c, zvk_mover* m) {
  std::vector<pending_contact> contacts;
  if (!g_hooks.contacts(m, gather, &contacts)) return false;
  // World contacts first, so that a building's links see its anchors whatever order the kit
  // reports its contacts in.
  for (int pass = 0; pass < 2; ++pass)
    for (const pending_contact& k : contacts) {
      if ((k.other == nullptr) != (pass == 0)) continue;
      c.current = m;
      building_anchor_contact(m, k.piece, k.other, k.other_piece);
      const building_runtime* r = building_runtime_find(m);
      if (!r || !(r->marks & BUILDING_ANCHORED_MASK)) join_ring(c, m);
      zvk_mover* zb = as_zvk(k.other);
      const building_runtime* rb = zb ? building_runtime_find(zb) : nullptr;
      // A neighbour joins if it has no anchored mark yet or its own contacts are still to be
      // collected. That lets building_collect_anchors go on from it to the buildings behind it.
      if (zb && zb->shape &&
          (!rb || !(rb->marks & BUILDING_ANCHORED_MASK) || !(zb->mover_flags & MOVER_ANCHORS_COLLECTED)))
        join_ring(c, zb);
    }
  // Set even if nothing was touched, because an empty answer is complete too and need not be asked
  // for again.
  m->mover_flags |= MOVER_ANCHORS_COLLECTED;
  return true;
}

}  // namespace

// Turns one contact into an anchor mark or a link. A null b, or one that is not a building,
// anchors the piece to the world; a building gets a link between the two pieces. Movers flagged as
// debris or MOVER_COLLECT_ANCHORS are left out on either side.
void building_anchor_contact(zvk_mover* a, uint32_t piece_a, object* b, uint32_t piece_b) {
  if (!piece_valid(a, piece_a) || (a->mover_flags & (MOVER_DEBRIS | MOVER_COLLECT_ANCHORS))) return;
  zvk_mover* zb = as_zvk(b);
  if (zb && (zb->mover_flags & (MOVER_DEBRIS | MOVER_COLLECT_ANCHORS))) return;
  destroyable_piece_state& pa = piece_state(a, piece_a);
  if (!b || !zb) {
    // Static world geometry (any other object counts as such).
    if ((a->shape->base->pieces[piece_a].flags & PIECE_NO_ANCHOR) || (pa.flags & PIECE_ANCHORED)) return;
    pa.flags |= PIECE_ANCHORED;
    a->mover_flags |= MOVER_WORLD_ANCHORS;
    if (building_runtime* r = building_runtime_of(a)) {
      r->marks |= BUILDING_HAS_WORLD_ANCHORS;
      // Touching the world is level 0, and set_level offers 1 to the buildings already linked to
      // this one.
      set_level(a, 0);
    }
  } else if (zb->shape) {
    // The same contact can be reported again. A link is tried only if the two pieces do not
    // already name the same record.
    if (piece_state(a, piece_a).dynamic_link == PIECE_NONE ||
        dynamic_link_find(zb->handle, piece_b) != pa.dynamic_link) {
      if (dynamic_link_create(a, piece_a, zb, piece_b) == DYNAMIC_LINK_NONE) return;
    }
  }
  // A piece anchored on both sides of its link needs no link.
  int other_piece = -1;
  object* other = nullptr;
  // A world contact can reach a piece that is already linked, so the pair is tested here too;
  // dynamic_link_create refuses such a pair only at the start.
  if ((pa.flags & PIECE_ANCHORED) && dynamic_link_other(a, piece_a, &other, &other_piece)) {
    zvk_mover* zo = as_zvk(other);
    if (zo && piece_valid(zo, other_piece) && (piece_state(zo, other_piece).flags & PIECE_ANCHORED))
      dynamic_link_break(a, piece_a, false);
  }
}

namespace {

// A placement followed by a wrapper's placement of its child.
kit_transform transform_then(const kit_transform& outer, const kit_transform& inner) {
  // The result applies inner first and outer second. With an unrotated outer at (10, 0, 0) and an
  // inner offset of (0, 2, 0), the child ends up at (10, 2, 0).
  kit_transform t;
  for (int i = 0; i < 3; ++i) t.rotation.column[i] = kit_rotate(outer.rotation, inner.rotation.column[i]);
  t.translation = kit_transform_point(outer, inner.translation);
  return t;
}

// What one touching body means for the mover: 2 a link made, 1 an anchor, 0 nothing.
int anchor_answer(object_mover* mover, const kit_body_pair& pair) {
  if (pair.b == mover->body) return 0;
  object* owner = physics_entity_owner(pair.b);
  if (owner == mover) return 0;
  // The building goes in as the first side, which has to be one, with the kit's shape key as its
  // piece. A refused link counts as nothing, not as an anchor.
  if (zvk_mover* building = as_zvk(owner))
    return dynamic_link_create(building, pair.key_b, mover, 0) != DYNAMIC_LINK_NONE ? 2 : 0;
  // Another owned body counts as an anchor whether it can move or not; a body without an owner
  // does so only if it cannot move.
  return owner || !physkit_body_is_movable(pair.b) ? 1 : 0;
}

}  // namespace

// Answers with the first contact that counts, so the kit's order of pairs decides between 1 and 2
// when both kinds are touched. 0 also stands for a mover whose body is not in a world and for a
// failed query, each of which leaves a message.
int mover_anchor_query(object_mover* mover) {
  kit_world* world = mover && mover->body != BODY_NONE ? kit_object_world(mover->body) : nullptr;
  kit_shape* shape = world ? physkit_body_get_shape(mover->body) : nullptr;
  if (!shape) {
    msg_set("anchor query: the mover's body is not in the physics world");
    return 0;
  }
  // The body's own shape at its placement (the kit measures distances between the shapes, not
  // through the wrapper that positions a piece in its building's frame).
  kit_transform place = transform_to_kit(mover->position, mover->orientation);
  if (kit_shape* inner = kit_shape_wrapped(shape)) {
    place = transform_then(place, kit_shape_wrapper_transform(shape));
    shape = inner;
  }
  const collision_filter_info layer =
      collision_filter_make(collision_filter_layer(kit_object_filter_info(mover->body)), 0);
  const kit_object_id phantom = kit_phantom_create_shape(KIT_PHANTOM_SIMPLE_SHAPE, shape, place, layer);
  if (phantom == KIT_NO_OBJECT) {
    msg_set("anchor query of %08x: %s", mover->handle, kit_last_error());
    return 0;
  }
  int found = 0;
  kit_array<kit_body_pair> pairs;
  if (!kit_world_add_phantom(world, phantom) ||
      !kit_phantom_get_penetrations(phantom, &pairs, PHYSICS_COLLISION_TOLERANCE)) {
    msg_set("anchor query of %08x: %s", mover->handle, kit_last_error());
  } else {
    for (int i = 0; i < pairs.count() && found == 0; ++i) found = anchor_answer(mover, pairs[i]);
  }
  // Adding the phantom may be the step that failed, so it is removed only if it is in a world. The
  // reference is given up in both cases.
  if (kit_object_world(phantom)) kit_world_remove_phantom(world, phantom);
  kit_object_remove_reference(phantom);
  return found;
}

// Collects the contacts of a building once and settles what follows from them: links, motion,
// stress, the navigation obstacle and damage. True means the contacts are known, not that the
// building is anchored. MOVER_ANCHORS_COLLECTED makes repeated calls cheap until
// building_links_settled or building_release_anchors clears it.
bool building_collect_anchors(zvk_mover* mover) {
  if (!mover) return false;
  if (mover->mover_flags & MOVER_ANCHORS_COLLECTED) return true;
  if (mover->body == BODY_NONE || !physkit_body_is_valid(mover->body)) return false;
  // The parent is collected first, so its anchored marks are in place when this building's
  // contacts are turned into links. Its result does not hold this building up.
  if (zvk_mover* parent = zvk_from(mover->parent_handle)) building_collect_anchors(parent);
  if (!mover->shape) return false;
  collector c;
  if (!collect_into(c, mover)) {
    // Asked inside the physics step: the building keeps its motion and collects after the step.
    anchor_check_add(mover->handle);
    return false;
  }
  building_runtime* r = building_runtime_of(mover);
  if (r && (r->marks & BUILDING_ANCHORED_MASK)) {
    // collect_into can append to the ring during this loop, so the loop goes by index, reads the
    // size each time and copies the pointer out. A chain is followed to its end this way: the
    // first building finds B, B finds C, and C gets its turn in the same loop.
    for (size_t i = 0; i < c.ring.size(); ++i) {
      zvk_mover* m = c.ring[i];
      if (m == mover) continue;
      if (!(m->mover_flags & MOVER_ANCHORS_COLLECTED)) collect_into(c, m);
      g_hooks.set_motion(m, 0, true);
      stress_register(m, true, false);
    }
  } else if (mover->mtype == 0 && mover->body != BODY_NONE) {
    g_hooks.set_motion(mover, 1, false);
  }
  if (!r || !(r->marks & BUILDING_HAS_WORLD_ANCHORS)) destruction_ai_services_get().building_nav_obstacle_add(mover);
  // Damage is computed last, when the links and the motion are settled.
  if (!(mover->zvk_flags & ZVK_UNTOUCHED)) building_compute_damage(mover);
  return true;
}

// Clears the collected flag and the two stored slots; the live records in the pool are not
// touched. The link slot is read before it is cleared, because its records name the other movers
// whose collected flag has to go as well.
void building_release_anchors(zvk_mover* mover) {
  if (!mover) return;
  mover->mover_flags &= ~MOVER_ANCHORS_COLLECTED;
  state_block_clear_slot(&mover->state_block, STATE_SLOT_ANCHORS);
  uint16_t size = 0;
  const uint8_t* bytes = state_block_slot(mover->state_block, STATE_SLOT_LINKS, &size);
  // Only whole records are read: with 20 bytes each, a slot of 45 bytes gives two, and the last 5
  // bytes are ignored.
  for (uint16_t at = 0; bytes && at + DYNAMIC_LINK_RECORD_BYTES <= size; at += DYNAMIC_LINK_RECORD_BYTES) {
    const dynamic_link l = dynamic_link_decode(bytes + at);
    const object_handle other = l.movers[0] == mover->handle ? l.movers[1] : l.movers[0];
    object* o = object_from_handle(other);
    if (o && o->type == OBJECT_TYPE_MOVER && !is_zvk(o))
      static_cast<object_mover*>(o)->mover_flags &= ~MOVER_ANCHORS_COLLECTED;
  }
  state_block_clear_slot(&mover->state_block, STATE_SLOT_LINKS);
}

// Brings stored records back into the pool for one building. The bytes are not taken on faith: a
// record that fails a check is skipped and the rest still go on, while a full pool ends the work.
void dynamic_links_restore(zvk_mover* mover, const uint8_t* records, int count) {
  if (!mover || !mover->shape || !records) return;
  const uint32_t pieces = mover->shape->base->piece_count;
  for (int i = 0; i < count; ++i) {
    dynamic_link l = dynamic_link_decode(records + i * DYNAMIC_LINK_RECORD_BYTES);
    const int side = side_of(l, mover->handle);
    // Each record is checked: it names this mover, its piece is in range, the other mover exists
    // and (a building) has the piece.
    if (side < 0 || l.pieces[side] >= pieces || l.movers[0] == l.movers[1]) {
      debug_printf("dynamic link %d of %08x refused: not its own\n", i, mover->handle);
      continue;
    }
    object* other = object_from_handle(l.movers[1 - side]);
    zvk_mover* zo = as_zvk(other);
    // An absent other mover is no reason to refuse the record; it stays inactive until
    // dynamic_links_activate_all finds both sides. If the other building has no shape yet, its
    // piece number is checked on activation.
    if (other &&
        (other->type != OBJECT_TYPE_MOVER || (zo && zo->shape && l.pieces[1 - side] >= zo->shape->base->piece_count))) {
      debug_printf("dynamic link %d of %08x refused: other side invalid\n", i, mover->handle);
      continue;
    }
    if (side == 1 && !zo) continue;  // side A must be a building
    // The pool may already hold a record for this piece, for example from the other building's own
    // restore. That one is used and the stored copy dropped.
    int index = dynamic_link_find(mover->handle, l.pieces[side]);
    if (index == DYNAMIC_LINK_NONE) {
      index = take_record();
      if (index == DYNAMIC_LINK_NONE) return;
      // The stored number is a finished strength, and the mark keeps dynamic_link_activate from
      // treating it as an area.
      l.strength |= DYNAMIC_LINK_RESTORED;
      pool().records[index] = l;
    }
    // Activation frees a record with a missing side, so it is tried only when the other side is
    // complete.
    if (other && (!zo || zo->shape)) dynamic_link_activate(index);
  }
}

// Replaces the mover's stored links with the present ones, inactive records included. Having none
// is a success and leaves the slot empty.
bool dynamic_links_write(zvk_mover* mover) {
  if (!mover) return false;
  std::vector<uint8_t> bytes;
  {
    // The lock covers only the walk over the pool; the state block is written after it is
    // released.
    critical_section_guard guard(&pool().lock);
    for (int i = 0; i < DYNAMIC_LINK_POOL_SIZE; ++i) {
      if (pool().states[i] == LINK_FREE) continue;
      const dynamic_link& l = pool().records[i];
      // Only the side named by dynamic_link_saved_by stores the link; the other side skips it.
      if (side_of(l, mover->handle) < 0 || !dynamic_link_saved_by(l, mover->handle)) continue;
      uint8_t record[DYNAMIC_LINK_RECORD_BYTES];
      dynamic_link encoded = l;
      encoded.strength |= DYNAMIC_LINK_RESTORED;
      dynamic_link_encode(encoded, record);
      bytes.insert(bytes.end(), record, record + sizeof record);
    }
  }
  state_block_clear_slot(&mover->state_block, STATE_SLOT_LINKS);
  if (bytes.empty()) return true;
  // The slot's size is a 16-bit number, so the data is cut to whole records: with 20 bytes each,
  // at most 3276 records or 65520 bytes.
  if (bytes.size() > 0xffff) bytes.resize(0xffff / DYNAMIC_LINK_RECORD_BYTES * DYNAMIC_LINK_RECORD_BYTES);
  return state_block_set_slot(&mover->state_block, STATE_SLOT_LINKS, bytes.data(), static_cast<uint16_t>(bytes.size()));
}

// Keeps the pool in line with the movers that exist. A link that has lost a side or a shape is set
// aside with its strength, and one whose sides are both back is made live again.
void dynamic_links_frame() {
  critical_section_guard guard(&pool().lock);
  for (int i = 0; i < DYNAMIC_LINK_POOL_SIZE; ++i) {
    if (pool().states[i] != LINK_ACTIVE) continue;
    const dynamic_link& l = pool().records[i];
    zvk_mover* a = zvk_from(l.movers[0]);
    object* b = object_from_handle(l.movers[1]);
    zvk_mover* zb = as_zvk(b);
    if (!a || !a->shape || !b || (zb && !zb->shape)) deactivate(i);
  }
  // Runs after the loop above; a link set aside just now fails the same presence test there and
  // stays inactive.
  dynamic_links_activate_all();
}
