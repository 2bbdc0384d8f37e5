// Destroyable shapes: the shared state buffers and their key table, creation and teardown, the
// piece, pending-removal and work rings, attaching and detaching, links, isolating, loosening,
// removing, the update and the shape's face in the physics kit.
#include "destruction/destroyable_shape.h"

#include <cstring>
#include <new>

#include "base/byte_stream.h"
#include "base/geometry.h"
#include "base/hash_table.h"
#include "base/heap_manager.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_shape.h"
#include "world/materials.h"
#include "world/object.h"
#include "world/object_moved.h"
#include "world/world.h"

namespace {

using key_table = data_hash_table<hash_uint_key_policy, zvk_destroyable_shape*, DESTROYABLE_KEY_TABLE_SIZE>;
// Maps a key to one shape of its family, the shapes that share a state buffer. The other members
// are reached through the key_next / key_previous ring. The table is allocated once and not
// destroyed, so shapes released during program exit still find it.
key_table& shape_keys() {
  static key_table* table = new key_table();
  return *table;
}
// Counts shape objects, including those already torn down but still referenced. It also bounds the
// walk around a key ring.
int live_shapes = 0;

// ---- hooks ----
void no_mover(object*) {}
void no_piece(object*, uint32_t) {}
zvk_destroyable_shape* no_shape(object*) { return nullptr; }
void no_clear(object*, zvk_destroyable_shape*) {}
bool is_general(object* o) { return o && o->type == 2 && o->subtype == 0; }
object* from_handle(object_handle h) { return object_from_handle(h); }
void mark_dirty(object* o, uint8_t bits) { object_mark_dirty(o, bits); }

// Every entry has a function, so the calls in this code need no null test. The values are given by
// position and must follow the member order of destroyable_shape_hooks.
destroyable_shape_hooks default_hooks() {
  return {no_mover, mark_dirty, no_mover,   no_piece, no_mover,   no_mover,
          no_shape, no_clear,   is_general, no_mover, from_handle};
}
const destroyable_shape_hooks DEFAULT_HOOKS = default_hooks();
// Defined after DEFAULT_HOOKS on purpose: dynamic initialisation runs in order of definition
// within a source file, so the copy is taken from a filled table.
destroyable_shape_hooks installed = DEFAULT_HOOKS;

// ---- the kit's view: owned pieces keyed by index ----
class piece_source : public kit_collection_source {
 public:
  explicit piece_source(zvk_destroyable_shape* shape) : shape_(shape) {}
  // The kit may keep the collection, and with it this source, longer than the shape lives. After
  // this call the source reports no keys and no children instead of reading a deleted shape.
  void forget() { shape_ = nullptr; }
  uint32_t first_key() override {
    return shape_ && shape_->piece_head != PIECE_NONE ? shape_->piece_head : KIT_KEY_NONE;
  }
  uint32_t next_key(uint32_t key) override {
    if (!shape_ || key >= shape_->base->piece_count) return KIT_KEY_NONE;
    const uint16_t next = shape_->state->pieces[key].next;
    // The ring is circular, so coming back to the head is the end of the enumeration.
    return next == shape_->piece_head ? KIT_KEY_NONE : next;
  }
  kit_shape* child_shape(uint32_t key) override {
    // The state is shared with other shapes of the same key, so a valid index is not enough: a
    // piece owned by another shape has no child here.
    if (!shape_ || key >= shape_->base->piece_count || !destroyable_shape_owns(shape_, key)) return nullptr;
    return shape_->base->piece_shapes[key].child;
  }

 private:
  zvk_destroyable_shape* shape_;
};

// Handed to the kit together with the source; from then on the collection decides when the source
// is deleted.
void release_source(void* source) { delete static_cast<piece_source*>(source); }

// ---- the state buffer: one heap block holding the header and the four arrays ----
size_t aligned(size_t v) { return (v + 15) & ~size_t{15}; }

// Lays out one block as header, pieces, links, groups and link lists, each part starting on a
// multiple of 16. Five link strengths take 20 bytes and are given 32. Since the arrays lie inside
// the block, a single free releases them all. Returns null with a message when the base has no
// image or memory runs out.
destroyable_state* state_create(const destroyable_base* base) {
  if (!base->state_image) return msg_set("destroyable: no state image"), nullptr;
  const size_t pieces_at = aligned(sizeof(destroyable_state));
  const size_t links_at = pieces_at + aligned(sizeof(destroyable_piece_state) * base->piece_count);
  const size_t groups_at = links_at + aligned(sizeof(int32_t) * base->link_count);
  const size_t lists_at = groups_at + aligned(sizeof(destroyable_group_state) * base->group_count);
  const size_t size = lists_at + aligned(sizeof(uint16_t) * base->link_list_size);
  auto* block = static_cast<uint8_t*>(heap_manager::alloc(size, "zvk_destroyable_shape::allocate_buffer", 16));
  if (!block) return msg_set("destroyable: no memory for a state buffer of %zu bytes", size), nullptr;
  auto* s = new (block) destroyable_state();
  s->pieces = new (block + pieces_at) destroyable_piece_state[base->piece_count];
  s->links = reinterpret_cast<int32_t*>(block + links_at);
  s->groups = new (block + groups_at) destroyable_group_state[base->group_count];
  s->link_lists = reinterpret_cast<uint16_t*>(block + lists_at);
  const uint8_t* image = base->state_image;
  // The image's words, its link-list offsets turned into indices into the native lists.
  uint32_t list_at = 0;
  for (uint32_t i = 0; i < base->piece_count; ++i) {
    const uint8_t* in = image + base->state_pieces + i * DESTROYABLE_PIECE_STATE_SIZE;
    destroyable_piece_state& p = s->pieces[i];
    p.hit_points = static_cast<int32_t>(load_le32(in));
    // Lists are stored back to back in piece order, so link counts of 3, 2 and 4 put the lists at
    // 0, 3 and 5.
    p.link_list = list_at;
    const uint32_t list = load_le32(in + 4);
    const uint8_t count = base->pieces[i].link_count;
    for (uint32_t k = 0; k < count && list_at < base->link_list_size; ++k) {
      // In the image `list` is a byte offset and an entry takes two bytes; in the native array the
      // position counts entries.
      s->link_lists[list_at++] = load_le16(image + list + 2 * k);
    }
    // No shape owns a piece of a new buffer and no ring holds it, so ownership and pending-removal
    // bits from the image are dropped. If one stayed, destroyable_shape_set_piece would refuse to
    // attach the piece.
    p.flags = load_le32(in + 24) & ~(PIECE_STATE_OWNER_SHAPE | PIECE_STATE_OWNER_HANDLE | PIECE_STATE_PENDING_REMOVAL);
    p.dynamic_link = load_le16(in + 28);
    p.stress_record = load_le16(in + 30);
    // The intact part cannot be longer than the list itself: a stored 7 for a piece with 5 links
    // becomes 5.
    p.intact_links = in[35] <= count ? in[35] : count;
  }
  for (uint32_t i = 0; i < base->link_count; ++i) {
    s->links[i] = static_cast<int32_t>(load_le32(image + base->state_links + i * DESTROYABLE_LINK_STATE_SIZE));
  }
  for (uint32_t i = 0; i < base->group_count; ++i) {
    const uint8_t* in = image + base->state_groups + i * DESTROYABLE_GROUP_STATE_SIZE;
    destroyable_group_state& g = s->groups[i];
    g.first_piece = base->groups[i].first_piece;
    // Nothing is attached yet; group_changed counts the pieces in as shapes take them. Both caches
    // start stale, so the first query works them out from the pieces.
    g.present = 0;
    g.flags = in[9] | GROUP_STATE_OWNER_STALE | GROUP_STATE_SOUND_STALE;
    g.piece_count = in[10];
  }
  return s;
}

void state_free(destroyable_state* s) { heap_manager::free(s); }

destroyable_piece_state& piece_state(const zvk_destroyable_shape* shape, uint32_t piece) {
  return shape->state->pieces[piece];
}

bool valid_piece(const zvk_destroyable_shape* shape, uint32_t piece) {
  return shape && shape->state && piece < shape->base->piece_count;
}

// Either flag is enough to keep a piece out of the structural mass; its mass still counts in the
// total.
bool structural(const destroyable_piece& p) { return !(p.flags & (PIECE_NON_STRUCTURAL | PIECE_INDESTRUCTIBLE)); }

// ---- rings over next / previous (the piece and pending-removal rings) and work_next / work_previous ----
// Every link is checked before it is followed: a ring whose links name no piece of the base or do
// not name each other back is relinked from what is known of its members, never walked past the
// piece array.
using ring_link = uint16_t destroyable_piece_state::*;
struct ring_kind {
  ring_link next;
  ring_link previous;
  const char* name;
};
// The piece ring and the pending-removal ring use the same two link fields, so a piece can be in
// one of them at a time; in_a_ring is the test for that. The work ring has fields of its own and
// can hold a piece that is also in the piece ring.
constexpr ring_kind MAIN_RING{&destroyable_piece_state::next, &destroyable_piece_state::previous, "piece"};
constexpr ring_kind WORK_RING{&destroyable_piece_state::work_next, &destroyable_piece_state::work_previous, "work"};

// The new piece goes between the last one and the head, which is the end of the ring; for `front`
// the head then moves back onto it. With 3, 5 in the ring, adding 7 gives 3, 5, 7, or 7, 3, 5 with
// `front`. The existing links are followed without a test, so ring_add checks the head first.
void ring_link_in(destroyable_state* s, const ring_kind& kind, uint16_t* head, uint16_t piece, bool front) {
  destroyable_piece_state& p = s->pieces[piece];
  if (*head == PIECE_NONE) {
    p.*kind.next = p.*kind.previous = piece;
    *head = piece;
    return;
  }
  destroyable_piece_state& first = s->pieces[*head];
  p.*kind.next = *head;
  p.*kind.previous = first.*kind.previous;
  s->pieces[first.*kind.previous].*kind.next = piece;
  first.*kind.previous = piece;
  if (front) *head = piece;
}

// Whether the ring around `piece` is sound: both links name pieces of the base that link back.
bool ring_sound_at(const zvk_destroyable_shape* shape, const ring_kind& kind, uint16_t piece) {
  const destroyable_state* s = shape->state;
  const uint32_t count = shape->base->piece_count;
  if (piece >= count) return false;
  const uint16_t next = s->pieces[piece].*kind.next, previous = s->pieces[piece].*kind.previous;
  // Only the two neighbours are looked at, which keeps the test cheap enough for each insert and
  // removal; damage further along shows up when a piece next to it is touched.
  return next < count && previous < count && s->pieces[next].*kind.previous == piece &&
         s->pieces[previous].*kind.next == piece;
}

// Relinks a broken ring from its members (leaving `leave_out` out, its links emptied).
void ring_relink(zvk_destroyable_shape* shape, const ring_kind& kind, uint16_t* head, uint16_t leave_out) {
  destroyable_state* s = shape->state;
  const uint32_t count = shape->base->piece_count;
  // One byte per piece marks the members, because the links cannot be relied on while the ring is
  // rebuilt.
  uint8_t* member = static_cast<uint8_t*>(heap_manager::alloc(count ? count : 1, "destroyable ring relink", 16));
  const bool piece_ring = head == &shape->piece_head;
  if (member) {
    std::memset(member, 0, count);
    // Membership of the piece and work rings can be told from the piece states: owned by this
    // shape, and for the work ring also queued. The old links are not needed for that.
    if (piece_ring || kind.next == WORK_RING.next) {
      for (uint32_t i = 0; i < count; ++i)
        member[i] = destroyable_shape_owns(shape, i) &&
                    (kind.next != WORK_RING.next || (s->pieces[i].flags & PIECE_STATE_QUEUED));
    } else {
      uint16_t at = *head;
      // Pending removals are collected by following the old links from the head, until one leaves
      // the piece array or comes back to a piece already marked. Pieces beyond the break are not
      // found.
      for (uint32_t steps = 0; at < count && !member[at] && steps < count; ++steps) {
        member[at] = 1;
        at = s->pieces[at].*kind.next;
      }
    }
    if (leave_out < count) member[leave_out] = 0;
  }
  *head = PIECE_NONE;
  uint32_t kept = 0;
  // The ring is rebuilt in ascending piece order, so its former order is lost. Without memory for
  // the marks there are no members and the ring ends up empty.
  for (uint32_t i = 0; member && i < count; ++i) {
    if (!member[i]) continue;
    ring_link_in(s, kind, head, static_cast<uint16_t>(i), false);
    ++kept;
  }
  if (leave_out < count) s->pieces[leave_out].*kind.next = s->pieces[leave_out].*kind.previous = PIECE_NONE;
  heap_manager::free(member);
  debug_printf("destroyable shape %08x: its %s ring was broken; relinked with %u pieces\n", shape->key,
               piece_ring || kind.next == WORK_RING.next ? kind.name : "pending-removal", kept);
}

void ring_add(zvk_destroyable_shape* shape, const ring_kind& kind, uint16_t* head, uint16_t piece, bool front) {
  // The piece is left out of a relink because its flags may already name it a member:
  // destroyable_shape_queue_piece sets PIECE_STATE_QUEUED before inserting. Otherwise it would be
  // linked twice.
  if (*head != PIECE_NONE && !ring_sound_at(shape, kind, *head)) ring_relink(shape, kind, head, piece);
  ring_link_in(shape->state, kind, head, piece, front);
}

void ring_remove(zvk_destroyable_shape* shape, const ring_kind& kind, uint16_t* head, uint16_t piece) {
  destroyable_state* s = shape->state;
  destroyable_piece_state& p = s->pieces[piece];
  // A piece that is its own neighbour is the last of its ring. The head is cleared only if it
  // names this piece.
  if (p.*kind.next == piece && p.*kind.previous == piece) {
    if (*head == piece) *head = PIECE_NONE;
  } else if (ring_sound_at(shape, kind, piece)) {
    s->pieces[p.*kind.previous].*kind.next = p.*kind.next;
    s->pieces[p.*kind.next].*kind.previous = p.*kind.previous;
    if (*head == piece) *head = p.*kind.next;
  } else {
    ring_relink(shape, kind, head, piece);
  }
  // Empty links are how a piece outside the ring is recognised; work_unlink relies on it.
  p.*kind.next = p.*kind.previous = PIECE_NONE;
}

void ring_append(zvk_destroyable_shape* shape, uint16_t* head, uint16_t piece) {
  ring_add(shape, MAIN_RING, head, piece, false);
}

void ring_unlink(zvk_destroyable_shape* shape, uint16_t* head, uint16_t piece) {
  ring_remove(shape, MAIN_RING, head, piece);
}

// Does nothing for a piece that is not in the work ring, so callers need not check first.
void work_unlink(zvk_destroyable_shape* shape, uint16_t piece) {
  if (shape->state->pieces[piece].work_next == PIECE_NONE) return;
  ring_remove(shape, WORK_RING, &shape->work_head, piece);
}

void work_insert(zvk_destroyable_shape* shape, uint16_t piece, bool front) {
  ring_add(shape, WORK_RING, &shape->work_head, piece, front);
}

bool in_a_ring(const destroyable_piece_state& p) {
  return (p.flags & (PIECE_STATE_OWNER_SHAPE | PIECE_STATE_PENDING_REMOVAL)) != 0;
}

// The piece must not be in the piece ring or already pending, since the same link fields are used;
// callers test in_a_ring before.
void join_pending_removal(zvk_destroyable_shape* shape, uint32_t piece) {
  ring_append(shape, &shape->removal_head, static_cast<uint16_t>(piece));
  piece_state(shape, piece).flags |= PIECE_STATE_PENDING_REMOVAL;
  if (shape->owner_mover) {
    installed.mover_refresh_pieces(shape->owner_mover);
    installed.mover_mark_dirty(shape->owner_mover, 8);
  }
}

// Keeps the count of attached pieces in the group and makes the cached owner stale. Detaching also
// leaves GROUP_STATE_DETACHED set, and attaching the piece again does not clear it. The count
// stops at 0 instead of wrapping.
void group_changed(zvk_destroyable_shape* shape, uint32_t piece, bool attach) {
  const uint16_t group = shape->base->pieces[piece].group;
  if (group >= shape->base->group_count) return;
  destroyable_group_state& g = shape->state->groups[group];
  if (attach) {
    ++g.present;
    g.flags |= GROUP_STATE_OWNER_STALE;
  } else {
    if (g.present) --g.present;
    g.flags |= GROUP_STATE_OWNER_STALE | GROUP_STATE_DETACHED;
  }
}

// Moves a link between the intact front and the broken back of a piece's list.
void move_link(destroyable_state* s, const destroyable_base* base, uint32_t piece, uint32_t link, bool intact) {
  // The list is split at intact_links, and a link changes sides by swapping with the entry at the
  // border. With 4, 7, 9, 2 and three intact, breaking 4 gives 9, 7, 4, 2 with two intact;
  // restoring 2 then gives 9, 7, 2, 4 with three. A link already on the wanted side stays put, so
  // repeated calls are harmless. Positions change, so no index into the list may be kept across a
  // call.
  if (piece >= base->piece_count) return;
  destroyable_piece_state& p = s->pieces[piece];
  uint16_t* list = s->link_lists + p.link_list;
  const uint8_t count = base->pieces[piece].link_count;
  for (uint8_t k = 0; k < count; ++k) {
    if (list[k] != link) continue;
    if (!intact && k < p.intact_links) {
      list[k] = list[p.intact_links - 1];
      list[--p.intact_links] = static_cast<uint16_t>(link);
    } else if (intact && k >= p.intact_links && p.intact_links < count) {
      list[k] = list[p.intact_links];
      list[p.intact_links++] = static_cast<uint16_t>(link);
    }
    return;
  }
}

// A ring head that names no piece of the base, or a ring longer than the base's pieces, is
// broken: the ring is dropped (its pieces keep stale links) with a reason in the log.
bool ring_walk_broken(const zvk_destroyable_shape* shape, uint16_t head, uint32_t steps, const char* ring) {
  if (head < shape->base->piece_count && steps <= shape->base->piece_count) return false;
  debug_printf("destroyable shape %08x: its %s ring is broken at piece %u after %u steps; dropped\n", shape->key, ring,
               head, steps);
  return true;
}

// Takes the shape apart while the object itself lives on. The rings are emptied first, because
// that needs the base and the state; then the mover is told, the tree goes back to the pool, the
// shape leaves its key family and the kit lets go. At the end base and state are null, which is
// how other functions recognise a dead shape.
void teardown(zvk_destroyable_shape* shape) {
  if (shape->state) {
    destroyable_state* s = shape->state;
    // Every walk is bounded by the piece count, so a damaged ring cannot hold the teardown.
    for (uint32_t steps = 0; shape->piece_head != PIECE_NONE; ++steps) {
      const uint16_t piece = shape->piece_head;
      if (ring_walk_broken(shape, piece, steps, "piece")) {
        shape->piece_head = PIECE_NONE;
        break;
      }
      destroyable_piece_state& p = s->pieces[piece];
      if (!destroyable_shape_owns(shape, piece)) {
        // In this ring but owned elsewhere: leave the owner as it is and take the piece out.
        debug_printf("destroyable shape %08x: piece %u in its ring is owned elsewhere; unlinked\n", shape->key,
                     static_cast<unsigned>(piece));
        work_unlink(shape, piece);
        ring_unlink(shape, &shape->piece_head, piece);
        continue;
      }
      if (p.flags & PIECE_STATE_DYNAMIC_LINK) p.dynamic_link = PIECE_NONE;  // its record is freed with the mover
      // Detaching takes the piece out of the work ring and the piece ring, so the head moves on
      // and the loop advances. It also removes the owner pointer from the shared state, where
      // other shapes of the key would otherwise still find this one.
      destroyable_shape_set_piece(shape, piece, false);
      p.flags = 0;
    }
    for (uint32_t steps = 0; shape->removal_head != PIECE_NONE; ++steps) {
      const uint16_t piece = shape->removal_head;
      if (ring_walk_broken(shape, piece, steps, "removal")) {
        shape->removal_head = PIECE_NONE;
        break;
      }
      ring_unlink(shape, &shape->removal_head, piece);
      s->pieces[piece].flags = 0;
    }
    for (uint32_t steps = 0; shape->work_head != PIECE_NONE; ++steps) {
      const uint16_t piece = shape->work_head;
      // A head with empty links would make work_unlink return without moving the head, so the ring
      // is dropped instead.
      if (ring_walk_broken(shape, piece, steps, "work") || s->pieces[piece].work_next == PIECE_NONE) {
        shape->work_head = PIECE_NONE;
        break;
      }
      work_unlink(shape, piece);
      s->pieces[piece].flags &= ~(PIECE_STATE_QUEUED | PIECE_STATE_QUEUED_WORK);
    }
  }
  // The hook runs while the shape still has its base and state, so it can still query it.
  if (shape->owner_mover) installed.mover_clear_shape(shape->owner_mover, shape);
  shape->owner_mover = nullptr;
  destroyable_shape_release_tree(shape);
  // A shape alone on its key ring is the last user of the state and frees it along with the table
  // entry. Otherwise the state stays with the others, and if the table named this shape, the next
  // one in the ring takes its place.
  if (shape->key_next == shape) {
    if (shape->state) state_free(shape->state);
    zvk_destroyable_shape** first = shape_keys().find(shape->key);
    if (first && *first == shape) shape_keys().erase(shape->key);
  } else {
    zvk_destroyable_shape** first = shape_keys().find(shape->key);
    if (first && *first == shape) *first = shape->key_next;
    shape->key_next->key_previous = shape->key_previous;
    shape->key_previous->key_next = shape->key_next;
    shape->key_next = shape->key_previous = shape;
  }
  // The source must forget the shape before the rebuild below: with no keys to report, the rebuild
  // leaves the collection empty.
  if (shape->kit_source) static_cast<piece_source*>(shape->kit_source)->forget();
  if (shape->kit) {
    // A body may still hold the collection: its children go now, the source stays with it.
    kit_shape_collection_rebuild(shape->kit);
    kit_shape_remove_reference(shape->kit);
  }
  shape->kit = nullptr;
  shape->kit_source = nullptr;
  shape->base = nullptr;
  shape->state = nullptr;
}

}  // namespace

HOOK_TABLE_DEFINE(destroyable_shape_hooks, installed, DEFAULT_HOOKS);

destroyable_shape_hooks& destroyable_shape_hooks_get() { return installed; }
void destroyable_shape_hooks_reset() { installed = default_hooks(); }

// The first shape of a key creates the state buffer and enters the table; later ones share the
// buffer and join the key ring, so they see the same pieces, links and groups. A new shape owns no
// pieces until destroyable_shape_set_piece attaches them. Null with a message when something
// cannot be made.
zvk_destroyable_shape* destroyable_shape_create(const destroyable_base* base, uint32_t key) {
  if (!base) return msg_set("destroyable: no base"), nullptr;
  key_table& keys = shape_keys();
  zvk_destroyable_shape** first = keys.find(key);
  if (!first && keys.full()) {
    // A shape outside the table would get a buffer of its own beside a later one of its key.
    msg_set("destroyable: the shape key table is full (%u keys), key %08x refused", DESTROYABLE_KEY_TABLE_SIZE, key);
    return nullptr;
  }
  auto* shape = new (std::nothrow) zvk_destroyable_shape();
  if (!shape) return msg_set("destroyable: no memory for a shape"), nullptr;
  ++live_shapes;
  shape->base = base;
  shape->key = key;
  shape->tree = {base->nodes, base->items, base->node_count, base->item_count};
  shape->built_count = base->piece_count;
  shape->base_structural_mass = base->structural_mass;
  // An empty root (count -1) has no box to unpack, so the shape's box keeps its initial values.
  if (base->node_count > 0 && base->nodes[0].count >= 0)
    bbox16_to_min_max(base->nodes[0].box, shape->box_min, shape->box_max);
  if (first) {
    zvk_destroyable_shape* other = *first;
    shape->state = other->state;
    // Joins the ring just before the table's shape, at the end of the family; the table entry does
    // not change.
    shape->key_next = other;
    shape->key_previous = other->key_previous;
    other->key_previous->key_next = shape;
    other->key_previous = shape;
  } else {
    shape->state = state_create(base);
    if (!shape->state || keys.insert(key, shape) == key_table::NONE) {
      shape->base = base;
      // Releasing runs the teardown, which frees the state if it was made and leaves the table
      // alone when the key was not inserted.
      destroyable_shape_release(shape);
      return nullptr;
    }
  }
  auto* source = new (std::nothrow) piece_source(shape);
  shape->kit = source ? kit_shape_create_collection(source) : nullptr;
  if (!shape->kit) {
    // The source still belongs to this function here. It passes to the collection with
    // kit_shape_set_user_data below, after which release_source deletes it.
    delete source;
    msg_set("destroyable: the kit refused the shape's collection");
    destroyable_shape_release(shape);
    return nullptr;
  }
  kit_shape_set_user_data(shape->kit, source, release_source);
  shape->kit_source = source;
  return shape;
}

void destroyable_shape_add_reference(zvk_destroyable_shape* shape) {
  if (shape) ++shape->references;
}

void destroyable_shape_release(zvk_destroyable_shape* shape) {
  if (!shape) return;
  // The first release tears the shape down even when other references remain. Those keep the
  // object's memory valid but find base and state null, so a later release skips the teardown and
  // just counts down.
  if (shape->base) teardown(shape);
  if (--shape->references > 0) return;
  --live_shapes;
  delete shape;
}

zvk_destroyable_shape* destroyable_shape_find(uint32_t key) {
  zvk_destroyable_shape** first = shape_keys().find(key);
  return first ? *first : nullptr;
}

int destroyable_shape_live_count() { return live_shapes; }

// Takes the oldest pending piece out of its ring, or returns PIECE_NONE when there is none.
// PIECE_STATE_PENDING_REMOVAL stays set, so in_a_ring still reports the piece until the flag is
// cleared.
uint16_t destroyable_shape_removal_take(zvk_destroyable_shape* shape) {
  if (!shape || !shape->state || shape->removal_head == PIECE_NONE) return PIECE_NONE;
  const uint16_t piece = shape->removal_head;
  if (piece >= shape->base->piece_count) {
    // Collecting members from a head outside the piece array finds none, so the relink empties the
    // ring and the repeated call returns PIECE_NONE at once.
    ring_relink(shape, MAIN_RING, &shape->removal_head, PIECE_NONE);
    return destroyable_shape_removal_take(shape);
  }
  ring_unlink(shape, &shape->removal_head, piece);
  return piece;
}

void destroyable_shape_set_owner_mover(zvk_destroyable_shape* shape, object* mover) {
  if (shape) shape->owner_mover = mover;
}

// Both tests are needed: the flag tells that some shape owns the piece, the pointer that it is
// this one and not another of the same key.
bool destroyable_shape_owns(const zvk_destroyable_shape* shape, uint32_t piece) {
  if (!valid_piece(shape, piece)) return false;
  const destroyable_piece_state& p = piece_state(shape, piece);
  return (p.flags & PIECE_STATE_OWNER_SHAPE) && p.owner_shape == shape;
}

// The one place where a piece enters or leaves a shape. It keeps the ring, the owner fields,
// owned_count, the mass sums and the group's count in step, so none of them should be changed
// alone. Attaching a piece that already has an owner or is pending removal, or detaching one the
// shape does not own, changes nothing but SHAPE_BODY_STALE.
void destroyable_shape_set_piece(zvk_destroyable_shape* shape, uint32_t piece, bool attach) {
  if (!valid_piece(shape, piece)) return;
  shape->flags |= SHAPE_BODY_STALE;
  destroyable_piece_state& p = piece_state(shape, piece);
  const destroyable_piece& data = shape->base->pieces[piece];
  const float sign = attach ? 1.0f : -1.0f;
  if (attach) {
    if ((p.flags & PIECE_STATE_OWNER_SHAPE) || destroyable_shape_piece_owner(piece, shape) || in_a_ring(p)) return;
    ring_append(shape, &shape->piece_head, static_cast<uint16_t>(piece));
    p.stress_record = PIECE_NONE;
    p.owner_shape = shape;
    p.owner_handle = OBJECT_HANDLE_NONE;
    p.flags = (p.flags & ~PIECE_STATE_OWNER_HANDLE) | PIECE_STATE_OWNER_SHAPE;
    ++shape->owned_count;
  } else {
    if (!destroyable_shape_owns(shape, piece)) return;
    // A piece has to leave the work ring while the shape still owns it, since that ring holds
    // owned pieces only.
    work_unlink(shape, static_cast<uint16_t>(piece));
    p.flags &= ~(PIECE_STATE_QUEUED | PIECE_STATE_QUEUED_WORK);
    ring_unlink(shape, &shape->piece_head, static_cast<uint16_t>(piece));
    p.owner_shape = nullptr;
    p.owner_handle = OBJECT_HANDLE_NONE;
    p.flags &= ~(PIECE_STATE_OWNER_SHAPE | PIECE_STATE_OWNER_HANDLE);
    --shape->owned_count;
  }
  if (structural(data)) shape->structural_mass += sign * data.mass;
  shape->total_mass += sign * data.mass;
  // The sum is weighted by mass so that pieces can be added and taken away one by one;
  // destroyable_shape_update divides it by the total mass to get the centre.
  shape->mass_sum += data.center_of_mass * (sign * data.mass);
  if (shape->owned_count == 0) {
    // Sums of floats drift: an empty shape holds exactly nothing.
    shape->total_mass = shape->structural_mass = 0.0f;
    shape->mass_sum = vector3{};
  }
  group_changed(shape, piece, attach);
}

void destroyable_shape_break_link(uint32_t link, zvk_destroyable_shape* shape) {
  if (!shape || !shape->state || link >= shape->base->link_count) return;
  int32_t& strength = shape->state->links[link];
  // Strengths of -1 and above become -1, while a lower value is kept: 300 turns into -1 and -7
  // stays -7.
  if (strength >= -1) strength = -1;
  const destroyable_link& l = shape->base->links[link];
  // Both ends keep the link in their own lists, so both are updated. The piece numbers are signed
  // in the record; the cast turns -1 into 65535, which move_link ignores in a base with fewer
  // pieces.
  move_link(shape->state, shape->base, static_cast<uint16_t>(l.piece_a), link, false);
  move_link(shape->state, shape->base, static_cast<uint16_t>(l.piece_b), link, false);
}

void destroyable_shape_restore_link(uint32_t link, zvk_destroyable_shape* shape) {
  if (!shape || !shape->state || link >= shape->base->link_count) return;
  const destroyable_link& l = shape->base->links[link];
  // The link gets back its full strength from the base, whatever damage it had taken before.
  shape->state->links[link] = l.strength;
  move_link(shape->state, shape->base, static_cast<uint16_t>(l.piece_a), link, true);
  move_link(shape->state, shape->base, static_cast<uint16_t>(l.piece_b), link, true);
}

bool destroyable_shape_family_holds_pieces(const zvk_destroyable_shape* shape) {
  if (!shape) return false;
  // The key ring is walked at most once around the live shapes, so a damaged ring cannot hold it.
  int steps = 0;
  for (const zvk_destroyable_shape* other = shape->key_next; other && other != shape && steps < live_shapes;
       other = other->key_next, ++steps)
    if (other->owned_count > 0) return true;
  return false;
}

// A link with both ends in this shape is made whole, and one with a single end here is broken. A
// link with neither end here may join pieces of another shape of the key and is left alone, unless
// no other shape of the key holds any pieces; then it is broken as well.
void destroyable_shape_restore_links(zvk_destroyable_shape* shape) {
  if (!shape || !shape->state) return;
  const destroyable_base* base = shape->base;
  const bool root = !destroyable_shape_family_holds_pieces(shape);
  for (uint32_t link = 0; link < base->link_count; ++link) {
    const destroyable_link& l = base->links[link];
    const bool own_a = destroyable_shape_owns(shape, static_cast<uint16_t>(l.piece_a));
    const bool own_b = destroyable_shape_owns(shape, static_cast<uint16_t>(l.piece_b));
    if (own_a && own_b)
      destroyable_shape_restore_link(link, shape);
    else if (root || own_a || own_b)
      destroyable_shape_break_link(link, shape);
  }
}

void destroyable_shape_isolate_piece(zvk_destroyable_shape* shape, uint32_t piece) {
  if (!destroyable_shape_owns(shape, piece)) return;
  destroyable_piece_state& p = piece_state(shape, piece);
  // Breaking a link swaps it out of the intact front, so the first entry is a different intact
  // link each time and the loop runs until none is left.
  while (p.intact_links > 0) {
    const uint16_t link = shape->state->link_lists[p.link_list];
    const destroyable_link& l = shape->base->links[link];
    const uint32_t other =
        static_cast<uint16_t>(l.piece_a) == piece ? static_cast<uint16_t>(l.piece_b) : static_cast<uint16_t>(l.piece_a);
    // The neighbour loses a link too and is queued for it. If this shape does not own it, the call
    // does nothing.
    destroyable_shape_queue_piece(shape, other);
    const uint8_t before = p.intact_links;
    destroyable_shape_break_link(link, shape);
    if (p.intact_links == before) break;  // a list that does not name its own link
  }
  // Set before queueing, because destroyable_shape_queue_piece reads it to put the piece at the
  // front of the work ring. A piece that was already queued keeps its place.
  p.flags |= PIECE_STATE_ISOLATED;
  destroyable_shape_queue_piece(shape, piece);
}

void destroyable_shape_loosen_piece(object* mover, uint32_t piece, zvk_destroyable_shape* shape) {
  if (!destroyable_shape_owns(shape, piece)) return;
  // The hook is called even when the mover is null, unlike mover_flag_loosened below.
  installed.piece_loosened(mover, piece);
  const destroyable_piece& data = shape->base->pieces[piece];
  if (structural(data)) {
    shape->structural_mass -= data.mass;
    shape->base_structural_mass -= data.mass;
  }
  destroyable_piece_state& p = piece_state(shape, piece);
  p.flags |= PIECE_STATE_LOOSENED;
  shape->flags |= SHAPE_CHANGED;
  if (mover) installed.mover_flag_loosened(mover);
  if (data.flags & PIECE_INDESTRUCTIBLE) {
    p.hit_points = DESTROYABLE_UNBREAKABLE;
    return;
  }
  // Area and strength are both in 1/256 units, so the product is shifted by 16. A footprint of 2
  // by 3 with link strength 500 gives 1536 * 128000 >> 16 = 3000. The product needs 64 bits: for
  // 10 by 10 it is already 3276800000, beyond a signed 32-bit value.
  const int64_t area =
      static_cast<int64_t>((data.box_max.x - data.box_min.x) * (data.box_max.z - data.box_min.z) * 256.0f);
  const int64_t strength = static_cast<int64_t>(material_from_id(data.material_id)->link_strength) * 256;
  p.hit_points = static_cast<int32_t>((area * strength) >> 16);
}

// Marks a piece for removal; it does not detach it. Without debris, a piece in no ring joins the
// pending-removal ring, while one still in a ring just gets the flag. With debris, whatever
// carries the piece is dealt with first, and the shape is flagged with SHAPE_REMOVAL_PENDING.
void destroyable_shape_remove_piece(zvk_destroyable_shape* shape, uint32_t piece, bool with_debris) {
  if (!valid_piece(shape, piece)) return;
  destroyable_piece_state& p = piece_state(shape, piece);
  if (!with_debris) {
    if (!in_a_ring(p)) join_pending_removal(shape, piece);
  } else {
    object* carrier = destroyable_shape_piece_owner(piece, shape);
    if (carrier) {
      zvk_destroyable_shape* other = installed.mover_shape(carrier);
      // Another shape holds the piece: its links are broken there and it is queued in that shape's
      // work ring.
      if (other && other != shape) {
        destroyable_shape_isolate_piece(other, piece);
      } else if (!other && installed.is_general_mover(carrier) && (p.flags & PIECE_STATE_OWNER_HANDLE)) {
        installed.general_mover_destroy(carrier);
      }
    }
    // PIECE_STATE_DEBRIS is set at the end of the function, so a repeated request does not raise
    // PIECE_STATE_REMOVE a second time.
    if (!(p.flags & PIECE_STATE_DEBRIS)) {
      p.flags |= PIECE_STATE_REMOVE;
      shape->flags |= SHAPE_REMOVAL_PENDING;
    }
    // Reached with effect only when debris was asked for before and PIECE_STATE_REMOVE has been
    // cleared since; on a first request the flag has just been set above.
    if (!(p.flags & PIECE_STATE_REMOVE) && !in_a_ring(p)) join_pending_removal(shape, piece);
  }
  p.flags |= with_debris ? PIECE_STATE_DEBRIS : PIECE_STATE_NO_DEBRIS;
}

// Puts an owned piece into the work ring once; while PIECE_STATE_QUEUED is set, further calls
// return early and the mover hook is not called again. Isolated pieces go to the front, others to
// the end.
void destroyable_shape_queue_piece(zvk_destroyable_shape* shape, uint32_t piece) {
  if (!destroyable_shape_owns(shape, piece)) return;
  destroyable_piece_state& p = piece_state(shape, piece);
  if (p.flags & PIECE_STATE_QUEUED) return;
  p.flags |= PIECE_STATE_QUEUED | PIECE_STATE_QUEUED_WORK;
  work_insert(shape, static_cast<uint16_t>(piece), (p.flags & PIECE_STATE_ISOLATED) != 0);
  if (shape->owner_mover) installed.mover_queued(shape->owner_mover);
}

void destroyable_shape_unqueue_piece(zvk_destroyable_shape* shape, uint32_t piece) {
  if (!valid_piece(shape, piece)) {
    // A head that names no piece is dropped, so that a caller emptying the ring from its head ends.
    if (shape && shape->state && piece == shape->work_head)
      ring_relink(shape, WORK_RING, &shape->work_head, PIECE_NONE);
    return;
  }
  // The flag goes first, so that if the ring has to be relinked this piece no longer counts as a
  // member. PIECE_STATE_QUEUED_WORK is left set here; destroyable_shape_set_piece clears both when
  // the piece is detached.
  piece_state(shape, piece).flags &= ~PIECE_STATE_QUEUED;
  work_unlink(shape, static_cast<uint16_t>(piece));
}

// Nothing is checked here: the shape must still have its base and the piece must be below its
// piece count.
void destroyable_piece_box(const zvk_destroyable_shape* shape, uint32_t piece, vector3* min, vector3* max) {
  *min = shape->base->pieces[piece].box_min;
  *max = shape->base->pieces[piece].box_max;
}

// Brings derived values up to date after pieces have changed. The box is refreshed before the body
// part, which computes the mover's world box from it. An empty shape returns at once and keeps its
// flags, so the box loop has at least one piece to work with.
void destroyable_shape_update(zvk_destroyable_shape* shape) {
  if (!shape || !shape->state || shape->owned_count == 0) return;
  if ((shape->flags & SHAPE_VERY_HEAVY) && shape->total_mass < 50000.0f) {
    shape->flags &= ~SHAPE_VERY_HEAVY;
    // The timer is only ever shortened: 25000 left becomes 10000, while 4000 stays as it is.
    if (timestamp_time_left(shape->timer) > 10000) timestamp_set(shape->timer, 10000);
  }
  if (shape->flags & SHAPE_BOX_STALE) {
    bbox box;
    bbox_set_empty(box);
    destroyable_shape_for_each_piece(shape, [&](uint16_t piece) {
      bbox_add_point(box, shape->base->pieces[piece].box_min);
      bbox_add_point(box, shape->base->pieces[piece].box_max);
    });
    shape->box_min = box.min;
    shape->box_max = box.max;
    shape->flags &= ~SHAPE_BOX_STALE;
  }
  if (shape->flags & SHAPE_RECHECK_SHATTER) {
    shape->flags &= ~SHAPE_RECHECK_SHATTER;
    destroyable_shape_for_each_piece(shape, [&](uint16_t piece) {
      if (shape->base->pieces[piece].flags & PIECE_SHATTERS) shape->flags |= SHAPE_HOLDS_SHATTER;
    });
  }
  // Masses of 100 at x = 0 and 300 at x = 4 give a sum of 1200 and a centre at x = 3. Without mass
  // the old centre is kept and a division by zero avoided.
  if (shape->total_mass > 0.0f) shape->center_of_mass = shape->mass_sum * (1.0f / shape->total_mass);
  object* mover = shape->owner_mover;
  // The flag is cleared only once there is a body to update, so a shape without one keeps it until
  // a later update finds a body.
  if ((shape->flags & SHAPE_BODY_STALE) && mover && mover->body != BODY_NONE) {
    shape->flags &= ~SHAPE_BODY_STALE;
    destroyable_shape_sync_kit(shape, mover->body);
    bbox local{shape->box_min, shape->box_max};
    bbox_transform(mover->world_box, local, mover->orientation, mover->position);
  }
}

// The collection is rebuilt from the pieces owned now, and the body is told afterwards so that it
// sees the new children. With BODY_NONE just the collection is rebuilt.
bool destroyable_shape_sync_kit(zvk_destroyable_shape* shape, uint32_t body) {
  if (!shape || !shape->kit) return msg_set("destroyable: no shape"), false;
  if (!kit_shape_collection_rebuild(shape->kit)) {
    msg_set("destroyable: %s", kit_last_error());
    return false;
  }
  if (body != BODY_NONE) physkit_body_shape_changed(body);
  return true;
}

int destroyable_shape_keys_in_aabb(const zvk_destroyable_shape* shape, const vector3& min, const vector3& max,
                                   uint32_t* keys, int capacity) {
  kit_array<uint32_t> found;
  if (!keys || capacity <= 0 || !piece_tree_query_aabb(shape, min, max, &found)) return 0;
  // Keys beyond the capacity are dropped, so a result equal to the capacity may be incomplete; the
  // overload with a kit_array returns them all.
  const int count = found.count() < capacity ? found.count() : capacity;
  for (int i = 0; i < count; ++i) keys[i] = found[i];
  return count;
}

bool destroyable_shape_keys_in_aabb(const zvk_destroyable_shape* shape, const vector3& min, const vector3& max,
                                    kit_array<uint32_t>* out) {
  return out && piece_tree_query_aabb(shape, min, max, out);
}

void destroyable_shape_aabb(const zvk_destroyable_shape* shape, const vector3& position, const matrix33& orientation,
                            float tolerance, vector3* min, vector3* max) {
  // Uses the box as last computed, so while SHAPE_BOX_STALE is set the result still covers the
  // earlier pieces. The tolerance is added on each side after the rotation: 2 to 6 with 0.5
  // becomes 1.5 to 6.5.
  bbox_transform_min_max(*min, *max, shape->box_min, shape->box_max, orientation, position);
  const vector3 grow{tolerance, tolerance, tolerance};
  *min -= grow;
  *max += grow;
}
