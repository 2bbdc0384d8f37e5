#pragma once
// The collision shape of a destroyable building, or of a part of it that broke away. Every shape
// made for one building instance carries the building's key and shares one run-time state buffer
// with the others of that key: one record per piece (hit points, owner, rings, flags, intact
// links), one strength per link and one record per piece group. A shape owns a subset of the
// pieces, kept in an intrusive ring by 16-bit piece index; pieces pass between shapes without
// copying. In the physics kit the shape is a collection whose children are the owned pieces'
// child shapes keyed by piece index, so ray hits and key queries name pieces.

#include <cstddef>
#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "destruction/destroyable_base.h"
#include "destruction/destroyable_tree.h"
#include "world/object_handle.h"

class object;
struct kit_shape;
struct zvk_destroyable_shape;

constexpr uint16_t PIECE_NONE = 0xFFFF;
constexpr uint32_t DESTROYABLE_KEY_TABLE_SIZE = 9216;

// Piece state flags.
constexpr uint32_t PIECE_STATE_LOOSENED = 0x1;
constexpr uint32_t PIECE_STATE_DYNAMIC_LINK = 0x2;
constexpr uint32_t PIECE_STATE_REMOVE = 0x4;
constexpr uint32_t PIECE_STATE_QUEUED = 0x10;
constexpr uint32_t PIECE_STATE_ISOLATED = 0x80;
constexpr uint32_t PIECE_STATE_QUEUED_WORK = 0x800;
constexpr uint32_t PIECE_STATE_DEBRIS = 0x2000;
constexpr uint32_t PIECE_STATE_NO_DEBRIS = 0x4000;
constexpr uint32_t PIECE_STATE_UNSOUND_A = 0x10000;
constexpr uint32_t PIECE_STATE_UNSOUND_B = 0x20000;
constexpr uint32_t PIECE_STATE_OWNER_HANDLE = 0x100000;
constexpr uint32_t PIECE_STATE_OWNER_SHAPE = 0x20000000;
constexpr uint32_t PIECE_STATE_PENDING_REMOVAL = 0x40000000;

// Group state flags.
constexpr uint8_t GROUP_STATE_DETACHED = 0x01;
constexpr uint8_t GROUP_STATE_OWNER_STALE = 0x04;
constexpr uint8_t GROUP_STATE_SOUND = 0x08;
constexpr uint8_t GROUP_STATE_SOUND_STALE = 0x10;

// Shape flags. The heavy-impact flags (heavy, very heavy) raise the damage the shape's pieces take
// until the shape's timer runs out.
constexpr uint32_t SHAPE_HEAVY = 0x4;
constexpr uint32_t SHAPE_VERY_HEAVY = 0x8;
constexpr uint32_t SHAPE_CHANGED = 0x10;
constexpr uint32_t SHAPE_BOX_STALE = 0x400;
constexpr uint32_t SHAPE_FIRST_COMPACTION = 0x800;
constexpr uint32_t SHAPE_HOLDS_SHATTER = 0x1000;
constexpr uint32_t SHAPE_RECHECK_SHATTER = 0x2000;
constexpr uint32_t SHAPE_REMOVAL_PENDING = 0x4000;
constexpr uint32_t SHAPE_BODY_STALE = 0x8000;

struct destroyable_piece_state {
  int32_t hit_points = 0;
  uint32_t link_list = 0;  // its first entry in the buffer's link lists
  zvk_destroyable_shape* owner_shape = nullptr;
  object_handle owner_handle = OBJECT_HANDLE_NONE;  // with PIECE_STATE_OWNER_HANDLE
  uint16_t next = PIECE_NONE;                       // the owner's piece ring or the pending-removal ring
  uint16_t previous = PIECE_NONE;
  uint16_t work_next = PIECE_NONE;
  uint16_t work_previous = PIECE_NONE;
  uint16_t stress_next = PIECE_NONE;
  uint16_t stress_previous = PIECE_NONE;
  uint32_t flags = 0;
  uint16_t dynamic_link = PIECE_NONE;
  uint16_t stress_record = PIECE_NONE;
  uint8_t intact_links = 0;  // the link list keeps the intact links first
};

struct destroyable_group_state {
  object* owner = nullptr;  // cached common owner of the group's pieces (null: mixed or none)
  uint32_t first_piece = 0;
  uint8_t present = 0;
  uint8_t flags = 0;
  uint8_t piece_count = 0;
};

// One building instance's run-time state, shared by the shapes of its key.
struct destroyable_state {
  destroyable_piece_state* pieces = nullptr;
  int32_t* links = nullptr;  // remaining strength; -1 or less when broken
  destroyable_group_state* groups = nullptr;
  uint16_t* link_lists = nullptr;
};

// A dynamic link between a piece of a building (side 0) and a piece of another mover (side 1;
// no piece for a general mover): the two movers, pieces, support levels when linked, and the
// strength (bit 31: restored, used as it is). Saved as a 20-byte record (dynamic_links.h).
struct dynamic_link {
  object_handle movers[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  uint16_t pieces[2] = {PIECE_NONE, PIECE_NONE};
  uint16_t levels[2] = {0, 0};
  uint32_t strength = 0;
};

struct zvk_destroyable_shape {
  vector3 mass_sum;  // mass-weighted centres of the owned pieces
  destroyable_state* state = nullptr;
  object* owner_mover = nullptr;
  piece_tree tree;                        // in use: the base's hierarchy or the packed block
  destroyable_node* compacted = nullptr;  // the packed block ("rbb_dyn_buf"), null for the base tree
  const destroyable_base* base = nullptr;
  uint16_t piece_head = PIECE_NONE;
  uint16_t removal_head = PIECE_NONE;
  uint16_t work_head = PIECE_NONE;
  uint16_t spare_head = PIECE_NONE;
  uint32_t owned_count = 0;
  uint32_t built_count = 0;  // pieces when the tree was last built
  float structural_mass = 0.0f;
  float base_structural_mass = 0.0f;
  uint32_t flags = SHAPE_RECHECK_SHATTER;
  vector3 center_of_mass;
  vector3 box_min;
  vector3 box_max;
  float total_mass = 0.0f;
  uint32_t key = 0;
  zvk_destroyable_shape* key_next = this;
  zvk_destroyable_shape* key_previous = this;
  timestamp timer;  // unset at creation
  int references = 1;
  kit_shape* kit = nullptr;  // the collection the kit collides with
  void* kit_source = nullptr;
};

// What the shape calls on the mover side; every entry has a do-nothing default.
struct destroyable_shape_hooks {
  void (*mover_refresh_pieces)(object* mover);  // the mover's piece refresh (its slot 38)
  void (*mover_mark_dirty)(object* mover, uint8_t bits);
  void (*mover_flag_loosened)(object* mover);             // the mover's flag 0x4000000
  void (*piece_loosened)(object* mover, uint32_t piece);  // the destruction manager
  void (*mover_queued)(object* mover);                    // the destruction manager's active-mover queue
  void (*mover_stress_register)(object* mover);           // the stress pass
  zvk_destroyable_shape* (*mover_shape)(object* mover);   // the shape of a zvk_mover, null otherwise
  void (*mover_clear_shape)(object* mover, zvk_destroyable_shape* shape);
  bool (*is_general_mover)(object* object);
  void (*general_mover_destroy)(object* mover);
  object* (*object_from_handle)(object_handle handle);
};
destroyable_shape_hooks& destroyable_shape_hooks_get();
void destroyable_shape_hooks_reset();

// A shape sharing its key's state buffer (a fresh copy of the base's state image for a new key).
// Null, with a reason, without a state image, without memory, or when the key table is full and
// the key is not in it (two buffers never serve one building).
zvk_destroyable_shape* destroyable_shape_create(const destroyable_base* base, uint32_t key);
// Teardown, then drops the caller's reference.
void destroyable_shape_release(zvk_destroyable_shape* shape);
void destroyable_shape_add_reference(zvk_destroyable_shape* shape);
zvk_destroyable_shape* destroyable_shape_find(uint32_t key);
// Shapes alive (tests).
int destroyable_shape_live_count();

// Takes the first piece off the shape's pending-removal ring (PIECE_NONE when it is empty).
uint16_t destroyable_shape_removal_take(zvk_destroyable_shape* shape);

// Walks the shape's piece ring from its head: f(piece) for each piece, the next link read before f
// runs (f may take the piece out). The walk stops at a link that names no piece of the base or
// after the base's piece count of steps, so a broken ring never leads it past the piece array.
template <typename F>
void destroyable_shape_for_each_piece(const zvk_destroyable_shape* shape, F f);

// The shape's owner mover (its shape field is the mover's to set).
void destroyable_shape_set_owner_mover(zvk_destroyable_shape* shape, object* mover);

void destroyable_shape_set_piece(zvk_destroyable_shape* shape, uint32_t piece, bool attach);
bool destroyable_shape_owns(const zvk_destroyable_shape* shape, uint32_t piece);
void destroyable_shape_break_link(uint32_t link, zvk_destroyable_shape* shape);
void destroyable_shape_restore_link(uint32_t link, zvk_destroyable_shape* shape);
// After a shape took its saved pieces: when no other shape of its key holds a piece (the family's
// root), every link of the building is broken first; then each link between two of its pieces is
// made whole and each link from one of its pieces to a piece it does not hold is broken.
void destroyable_shape_restore_links(zvk_destroyable_shape* shape);
// Whether another shape of the key holds at least one piece.
bool destroyable_shape_family_holds_pieces(const zvk_destroyable_shape* shape);
void destroyable_shape_isolate_piece(zvk_destroyable_shape* shape, uint32_t piece);
void destroyable_shape_loosen_piece(object* mover, uint32_t piece, zvk_destroyable_shape* shape);
void destroyable_shape_remove_piece(zvk_destroyable_shape* shape, uint32_t piece, bool with_debris);
void destroyable_shape_queue_piece(zvk_destroyable_shape* shape, uint32_t piece);
void destroyable_shape_unqueue_piece(zvk_destroyable_shape* shape, uint32_t piece);
void destroyable_shape_update(zvk_destroyable_shape* shape);

// The shape's box placed by the transform, grown by the tolerance on every side.
void destroyable_shape_aabb(const zvk_destroyable_shape* shape, const vector3& position, const matrix33& orientation,
                            float tolerance, vector3* min, vector3* max);

// The owned pieces whose boxes overlap the box (shape frame) through the box tree: into the
// caller's buffer (the count, at most `capacity`) or appended to a growable array.
int destroyable_shape_keys_in_aabb(const zvk_destroyable_shape* shape, const vector3& min, const vector3& max,
                                   uint32_t* keys, int capacity);
bool destroyable_shape_keys_in_aabb(const zvk_destroyable_shape* shape, const vector3& min, const vector3& max,
                                    kit_array<uint32_t>* out);

// Brings the kit's collection up to the owned pieces and has the body re-collide (pairs cleaned).
// Runs between steps or in a post-collide hook; false with a reason inside the pair walk.
bool destroyable_shape_sync_kit(zvk_destroyable_shape* shape, uint32_t body);

// the box tree over the owned pieces (see destroyable_compact.cpp).
constexpr uint32_t COMPACT_MIN_BUILT = 11;
constexpr uint32_t COMPACT_LEFT = 251;
constexpr uint32_t COMPACT_FIRST_LEFT = 126;
constexpr size_t COMPACT_POOL_SIZE = 1u << 21;
constexpr size_t COMPACT_PAGE_SIZE = 256;
void destroyable_shape_compact_tree(zvk_destroyable_shape* shape);
void destroyable_shape_release_tree(zvk_destroyable_shape* shape);
// Free pages of the shared tree pool (tests).
uint32_t destroyable_tree_pool_free_pages();

// Piece geometry and owners.
void destroyable_piece_box(const zvk_destroyable_shape* shape, uint32_t piece, vector3* min, vector3* max);
void destroyable_shape_piece_transform(uint32_t piece, const zvk_destroyable_shape* shape, vector3* position,
                                       matrix33* orientation);
void destroyable_shape_assign_owner(object* owner, uint32_t piece, zvk_destroyable_shape* shape);
object* destroyable_shape_piece_owner(uint32_t piece, const zvk_destroyable_shape* shape);
object* destroyable_group_owner(zvk_destroyable_shape* shape, uint32_t group);
bool destroyable_group_is_sound(zvk_destroyable_shape* shape, uint32_t group);
// Appends (up to `capacity`) the group's pieces that have a shape owner; returns the new count.
int destroyable_group_owned_pieces(const zvk_destroyable_shape* shape, uint32_t group, uint32_t* out, int count,
                                   int capacity);
int destroyable_group_by_name(const zvk_destroyable_shape* shape, const char* name);
const destroyable_group* destroyable_group_record(const zvk_destroyable_shape* shape, uint32_t group);
matrix33 destroyable_shape_box_inertia(const zvk_destroyable_shape* shape);

// For a dynamic link and a mover: the mover's side depends on the other one.
bool dynamic_link_is_dependent(const dynamic_link* link, object_handle mover);

template <typename F>
void destroyable_shape_for_each_piece(const zvk_destroyable_shape* shape, F f) {
  if (!shape || !shape->state || !shape->base) return;
  const uint32_t count = shape->base->piece_count;
  uint16_t piece = shape->piece_head;
  for (uint32_t steps = 0; piece < count && steps < count; ++steps) {
    const uint16_t next = shape->state->pieces[piece].next;
    f(piece);
    if (shape->piece_head == PIECE_NONE || next == shape->piece_head) return;
    piece = next;
  }
}
