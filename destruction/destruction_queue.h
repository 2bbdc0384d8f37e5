#pragma once
// The destruction request queue: every change to a destroyable building is described as a
// request, queued, and handled by the pass that runs inside the physics step. In a networked match
// the authority reports each handled request; the others replay what they receive through the
// same adders with `from_network` set.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class object;
class zvk_mover;
struct kit_shape;

constexpr int DESTRUCTION_QUEUE_CAPACITY = 1024;
constexpr int DESTRUCTION_KIND_COUNT = 14;
constexpr int MOVER_QUEUE_CAPACITY = 4000;
constexpr int DESTRUCTION_HISTORY_SIZE = 360;
constexpr int REPAIR_SPHERE_CAPACITY = 128;

enum destruction_request_kind : int32_t {
  DESTRUCTION_EXPLOSION = 0,
  DESTRUCTION_DIRECT_HIT = 1,
  DESTRUCTION_SUB_PIECES = 2,
  DESTRUCTION_COLLISION = 3,
  DESTRUCTION_COLLISION_PAIR = 4,
  DESTRUCTION_SHATTER = 5,
  DESTRUCTION_CUT = 6,
  DESTRUCTION_REPAIR = 7,
  DESTRUCTION_NETWORK_DESTROY = 8,
  DESTRUCTION_VEHICLE_BOX = 9,
  DESTRUCTION_SHARDIFY = 10,
  DESTRUCTION_MODE = 11,
  DESTRUCTION_LINK_BROKEN = 12,
  DESTRUCTION_SLICE = 13,
};

constexpr uint8_t REQUEST_INVALID = 0x01;
constexpr uint8_t REQUEST_CANCELLED = 0x02;
constexpr uint8_t REQUEST_DEFERRED = 0x04;
constexpr uint8_t REQUEST_STRONG = 0x08;
constexpr uint8_t REQUEST_VEHICLE = 0x10;
constexpr uint8_t REQUEST_PIECE_ENTRIES = 0x20;
constexpr uint8_t REQUEST_HANDLED_OUT = REQUEST_INVALID | REQUEST_CANCELLED;
constexpr uint16_t REQUEST_KEY_EMPTY = 0xffff;
constexpr int REQUEST_PART_KEYS = 10;

struct destruction_request {
  vector3 raw_position;
  vector3 raw_direction;
  uint16_t net_handle = 0;
  vector3 position;
  vector3 direction;
  int32_t piece = -1;
  object_handle target = OBJECT_HANDLE_NONE;
  vector3 raw_position_b;
  vector3 raw_direction_b;
  vector3 position_b;
  vector3 direction_b;
  int32_t piece_b = -1;
  object_handle target_b = OBJECT_HANDLE_NONE;
  int32_t kind = 0;
  union {
    uint32_t damage;
    float radius;
  } amount = {0};
  int32_t info = 255;
  float scale = 0.0f;
  object_handle cause = OBJECT_HANDLE_NONE;
  uint8_t flags = 0;
  uint8_t entry_count = 0;
  union {
    struct {
      int16_t piece;
      uint16_t damage;
    } hits[7];
    uint16_t pieces[15];
    int32_t handles[8];
    int32_t links[7];
    int32_t axis;
    uint8_t bytes[32];
  } entries = {};
  void* hit_piece = nullptr;
  void* hit_piece_b = nullptr;
  uint8_t part_count = 0;
  const kit_shape* contact_shape = nullptr;
  uint16_t part_keys[REQUEST_PART_KEYS] = {0xffff, 0xffff, 0xffff, 0xffff, 0xffff,
                                           0xffff, 0xffff, 0xffff, 0xffff, 0xffff};
};

// Damage kept in 16 bits: an 11-bit mantissa and a 5-bit exponent.
uint16_t destruction_damage_encode(uint32_t damage);
uint32_t destruction_damage_decode(uint16_t packed);

// Authority: single player, or a networked machine that is not a client and not migrating hosts.
bool destruction_is_authority();
bool destruction_is_network_client();
bool destruction_is_network_host();

// What the queue asks of the buildings and of the network layer. Every entry may stay null.
struct destruction_queue_hooks {
  // The object a handle names (null: the main world's table).
  object* (*resolve)(object_handle handle) = nullptr;
  // The number of pieces of the building's shape (-1: not streamed in); links likewise.
  int (*piece_count)(object* building) = nullptr;
  int (*link_count)(object* building) = nullptr;
  bool (*invulnerable)(object* building) = nullptr;
  // The fracture pass over the buildings whose pieces changed.
  // The fracture pass over the buildings it takes from the active-mover queue; the number taken.
  int (*fracture_pass)() = nullptr;
  // This is the last physics substep of the frame.
  bool (*last_substep)() = nullptr;
  // The building's motion type (0 fixed); repairs are refused for others (null: unknown).
  int (*motion_type)(object* building) = nullptr;
  // Pass step 1: the handlers' pool of piece impulses is emptied.
  void (*piece_impulses_reset)() = nullptr;
  // One building taken from the active-mover queue: the fragment split and, when it changed, the
  // new movers and debris and the building's finish. True when something changed.
  bool (*fracture_building)(const struct mover_queue_entry& entry) = nullptr;
  // Level reset: every rubble area released after its navigation blocker; the stress pass's rings
  // emptied, its current building finished and its node pool rebuilt.
  void (*rubble_release_all)() = nullptr;
  void (*stress_reset)() = nullptr;
  // Level reset: the handlers' own state (impulses, fracture lists, debris load, stimuli).
  void (*level_reset)() = nullptr;
  // Fracture preparation: whether a piece's dynamic link index still names a live link (null: it does).
  bool (*dynamic_link_live)(object* building, int link) = nullptr;
  // A fixed building left without live dynamic links: its shape's link and anchor flags are
  // cleared and its motion type follows its pieces again (body, quality, lighting).
  void (*links_settled)(object* building) = nullptr;
};
void destruction_queue_hooks_install(const destruction_queue_hooks* hooks);
// The installed table, for owners that fill single entries.
destruction_queue_hooks& destruction_queue_hooks_get();

// The handler of each kind; tests and the handler module install them (null: nothing).
using destruction_handler = void (*)(destruction_request& request);
void destruction_handler_set(int kind, destruction_handler handler);

// Guards the count and the records; re-entrant. A caller that fills the record it got holds it
// around the add and the fill, so no other thread claims or merges into a half-filled record.
struct critical_section;
critical_section* destruction_queue_lock();

// Claims a record (merging on the authority for kinds 1, 3, 4, 11 and 12); null when full.
destruction_request* destruction_request_add(int kind, object_handle target, object_handle target_b, int piece,
                                             int piece_b, uint8_t flags, const kit_shape* contact_shape,
                                             uint16_t part_key, const vector3& position, const vector3& direction,
                                             int count);
bool destruction_request_merge_test(const destruction_request& candidate, int kind, int piece, int piece_b,
                                    uint8_t flags, const kit_shape* contact_shape, uint16_t part_key,
                                    const vector3& position, const vector3& direction, int count);

// Kind adders; a replayed request sets from_network. False (with a message) when refused.
struct direct_hit_entry {
  int32_t piece = -1;
  uint32_t damage = 0;
};
bool destruction_queue_add_explosion(object_handle target, object_handle cause, int info, float scale,
                                     const vector3& position, const vector3& direction, bool from_network);
bool destruction_queue_add_direct_hit(object_handle target, object_handle cause, int count,
                                      const direct_hit_entry* entries, const vector3& position,
                                      const vector3& direction, bool from_network);
bool destruction_queue_add_sub_pieces(object_handle target, const int32_t* pieces, int count, bool from_network);
bool destruction_queue_add_repair(object_handle target, const vector3& position, float radius, int rate,
                                  object_handle cause, bool from_network);
bool destruction_queue_add_network_destroy(object_handle target, object_handle cause, bool from_network);
bool destruction_queue_add_shardify(bool from_network);
bool destruction_queue_add_destruction_mode(const int32_t* handles, int count, bool from_network);
// Kind 3, or kind 4 when target_b names a second building; index 0 of the arrays is the target's
// side, 1 the second building's (pieces -1: none).
bool destruction_queue_add_collision(object_handle target, object_handle target_b, uint32_t damage,
                                     const vector3 positions[2], const vector3 directions[2], const int32_t pieces[2],
                                     bool strong, bool from_network);
bool destruction_queue_add_shatter(object_handle target, object_handle cause, int piece, uint32_t strength,
                                   const vector3& position, const vector3& direction, bool from_network);
// Refused with "uh... trying to cut a zvk_mover that isn't streamed in: %d" when the building has
// no shape.
bool destruction_queue_add_cut(object_handle target, float radius, const vector3& position, object_handle cause,
                               int info, bool from_network);
bool destruction_queue_add_vehicle_box(object_handle target, object_handle cause, uint32_t damage,
                                       const vector3& position, const vector3& direction, const vector3& half_extents,
                                       bool from_network);
// Link indices, or piece indices with REQUEST_PIECE_ENTRIES in flags.
bool destruction_queue_add_link_broken(object_handle target, const int32_t* indices, int count, uint8_t flags,
                                       bool from_network);
bool destruction_queue_add_slice(object_handle target, const vector3& position, int axis, float angle_1, float angle_2,
                                 bool from_network);
// Kind 7 for every fixed building within the radius (up to 128), in the building's frame. The
// number of requests queued.
int destruction_queue_repair_sphere(const vector3& position, float radius, int rate, object_handle cause);

int destruction_kind_priority(int kind);
// Negative when a goes first: handled-out records first, then higher priorities.
int destruction_request_compare(const destruction_request& a, const destruction_request& b);
void destruction_request_validate(destruction_request& request);
// Orders the queue by destruction_request_compare (unstable, as the authority's pass does).
void destruction_queue_sort();

// The pass, run inside the physics step.
void destruction_queue_process();
// Level start and unload: empty queue, stamps at -1, the fragment gate by match type, rubble and
// stress reset through their hooks.
void destruction_queue_reset();
// Networked authority: a handled request goes into the open destruction frame (one is opened when
// none is).
void destruction_request_report(const destruction_request& request);

// Frame stamps the handlers keep (-1: never).
struct destruction_stamps {
  int32_t slice = -1;
  int32_t crumble = -1;
  int32_t explosion_effect = -1;
};
destruction_stamps& destruction_stamps_get();
// Whether the fracture pass keeps the new building parts it makes in a networked match (on in
// single player; the first handled kind-11 request turns it on).
bool destruction_keep_fragments();
void destruction_set_keep_fragments(bool keep);
// Host of a networked match: the requests handled over the last 360 passes.
int destruction_history_total();

// The buildings whose pieces changed, waiting for the fracture pass.
struct mover_queue_entry {
  zvk_mover* building = nullptr;
  object_handle handle = OBJECT_HANDLE_NONE;
  uint32_t destruct_uid = 0xffffffffu;
};
void mover_queue_add(zvk_mover* building);
void mover_queue_remove(zvk_mover* building);
// Empties the queue into the list (the buildings that take part, see mover_prepare_fracture); in a
// networked match ordered by destruct_uid (none last), then handle. The number listed.
int mover_queue_take(mover_queue_entry* list, int capacity);
int mover_queue_count();
// Level reset: every queued building forgotten.
void mover_queue_clear();
// Drops dynamic links that died, settles a fixed building left without them; true when the
// building has pieces waiting to be split or removed.
bool mover_prepare_fracture(zvk_mover* building);
// Fills the shape layer's "mover queued" hook with mover_queue_add, and the entries of the queue's
// hooks still empty with the building movers' answers (pieces, links, invulnerability, motion type);
// the level flow resets the queue at level start.
void destruction_queue_install();

int destruction_queue_count();
destruction_request* destruction_queue_at(int index);

// Adds the level-end gameplay hook that empties the queue (destruction's registry).
bool destruction_queue_hooks_register();
