#pragma once
// Anchors and dynamic links of buildings. When a building is first needed it collects its
// anchors from the contacts of its body: a piece touching static world geometry is anchored to
// the world, a piece touching a piece of another building gets a dynamic link to it. Links carry
// support levels (0 for a building anchored to the world, one more for each building it rests
// on) and a strength, tell the stress pass where a building rests on another, break when a linked
// piece goes, and are saved by one of their two buildings (state slot 1, 20-byte records).
//
// Pool: 2400 records, each free, active (both movers present, pieces marked) or inactive (kept,
// strength restored-marked, while one side is streamed out). One critical section guards it.

#include <cstddef>
#include <cstdint>

#include "destruction/destroyable_shape.h"
#include "world/object_handle.h"

class object;
class object_mover;
class zvk_mover;

constexpr int DYNAMIC_LINK_POOL_SIZE = 2400;
constexpr uint32_t DYNAMIC_LINK_RESTORED = 0x80000000u;
constexpr float DYNAMIC_LINK_MIN_AREA = 0.01f;
constexpr float DYNAMIC_LINK_AREA_SCALE = 1024.0f;
constexpr int DYNAMIC_LINK_NONE = -1;
// Chunk piece flags that keep a piece out of anchors (0x44) and links (0xc0).
constexpr uint8_t PIECE_NO_ANCHOR = 0x44;
constexpr uint8_t PIECE_NO_LINK = 0xc0;

// One saved record: i16 piece a, i16 piece b, u16 level a, u16 level b, u32 mover a, u32 mover b,
// u32 strength, little-endian.
void dynamic_link_encode(const dynamic_link& link, uint8_t* out);
dynamic_link dynamic_link_decode(const uint8_t* in);

// A link between piece_a of `a` and piece_b of `b` (a zvk_mover or a general mover, whose piece
// is unused): its index, or DYNAMIC_LINK_NONE when refused or the pool is full.
int dynamic_link_create(zvk_mover* a, uint32_t piece_a, object* b, uint32_t piece_b);
// Marks both pieces, fixes the strength and propagates support levels; a record whose movers or
// pieces are not (or no longer) valid is freed (false).
bool dynamic_link_activate(int link);
// Breaks the link of the mover's piece: unforced, on a building without world anchors and from
// the side that does not save the link, it is only deactivated; otherwise destroyed.
void dynamic_link_break(zvk_mover* mover, uint32_t piece, bool forced);
// The unforced break seen from side A.
void dynamic_link_release(int link);
// Activates every inactive record whose movers are both present with shapes.
void dynamic_links_activate_all();
void dynamic_links_free_all();
// Frees every record naming the handle.
void dynamic_links_remove_mover(object_handle handle);
int dynamic_link_of_mover(object_handle handle);
int dynamic_link_find(object_handle handle, uint32_t piece);
const dynamic_link* dynamic_link_get(int link);
bool dynamic_link_is_active(int link);
// The support direction d of the mover's linked piece (this side's level minus the other's: below
// 0 the piece holds the other building up, above 0 it rests on it); false when the piece has no
// link or the other mover is gone.
bool dynamic_link_direction(const zvk_mover* mover, uint32_t piece, int* direction);
// The other side of the piece's link: its mover, and for a building its piece (else -1).
bool dynamic_link_other(const zvk_mover* mover, uint32_t piece, object** other, int* other_piece);
// Whether this side saves the link (dynamic_link_is_dependent).
bool dynamic_link_saved_by(const dynamic_link& link, object_handle handle);
int dynamic_links_used_count();
int dynamic_links_active_count();
// The building's support level (SUPPORT_LEVEL_UNKNOWN when not known), and setting it as it is.
uint16_t building_support_level(zvk_mover* mover);
void building_set_support_level(zvk_mover* mover, uint16_t level);
// The levels of the piece's live link (this side's, the other side's) and the other building
// (null for a general mover); false without a live link. Setting one side's level as it is.
bool dynamic_link_levels(zvk_mover* mover, uint32_t piece, uint16_t* mine, uint16_t* other, zvk_mover** other_building);
void dynamic_link_set_side_level(zvk_mover* mover, uint32_t piece, bool other_side, uint16_t level);
// Whether a link index still names a live link of the building.
bool dynamic_link_live(object* building, int link);
// The piece's link loses `damage` of its strength; true when that broke it (destroyed).
bool dynamic_link_damage(zvk_mover* mover, uint32_t piece, uint32_t damage);
// A fixed building left without live links: its anchor and link marks go, so that they are
// collected again.
void building_links_settled(object* building);

// Anchor collection (slot 33): true when the anchors are known. Release (slot 34).
bool building_collect_anchors(zvk_mover* mover);
void building_release_anchors(zvk_mover* mover);
// One contact of piece_a of `a` with `b` (null: static world geometry), as the collector sees it.
void building_anchor_contact(zvk_mover* a, uint32_t piece_a, object* b, uint32_t piece_b);
// The anchor query of a mover that is not a building (a general mover): what its body touches.
// A building piece it touches takes a dynamic link to it (2; the query stops there); the static
// world or any other object holds it (1); 0 when it touches nothing, or when its body is not in
// the physics world or the kit answers no query now (with a reason).
int mover_anchor_query(object_mover* mover);

// Saved links: restores checked records (the zvk_mover hook), and writes the links this mover
// saves into its state slot 1 (at stream-out; false when the state pool is full).
void dynamic_links_restore(zvk_mover* mover, const uint8_t* records, int count);
bool dynamic_links_write(zvk_mover* mover);
// The per-frame link pass: deactivates links whose building lost its shape, activates the rest.
void dynamic_links_frame();

// What the links call elsewhere; defaults: the kit's penetrations of each piece (contacts), the
// body's motion set directly (motion), nothing (navigation, free fall, machine response).
using anchor_contact_fn = void (*)(void* user, uint32_t piece, object* other, uint32_t other_piece);
struct dynamic_links_hooks {
  // Every contact of the building's pieces with the world (other null: static geometry); false
  // with a reason when none can be had now (the body is not in the world, or inside the step).
  bool (*contacts)(zvk_mover* mover, anchor_contact_fn contact, void* user);
  // Motion 0 fixed, 1 dynamic (forced: even for a building held by others).
  void (*set_motion)(zvk_mover* mover, int motion, bool forced);
  // A general mover linked (false) or let go (true) to fall.
  void (*general_free_fall)(object* mover, bool fall);
};
dynamic_links_hooks& dynamic_links_hooks_get();
void dynamic_links_hooks_reset();
