#pragma once
// What a building keeps of its breakage while it is streamed out and in saved games: a state block
// of four raw buffers from the "zvk_mover state pool" (world anchors, dynamic links, shape state,
// decal list), the compact encoding of which pieces are still part of the building, and the
// checks every saved buffer passes before anything reads it.
//
// Shape state: u16 mode, then data. Modes 0/1/2: list of missing pieces / list of present pieces /
// bit mask (bit i%16 of u16 word i/16 set when piece i is present). Modes 3/4/5 are the same with
// a u32 chunk content stamp after the mode word. The writer always stamps, so a state saved
// against other chunk content is refused instead of attaching the wrong pieces.

#include <cstddef>
#include <cstdint>

constexpr size_t BUILDING_STATE_POOL_BYTES = 475136;
constexpr size_t BUILDING_STATE_PAGE_BYTES = 16;
constexpr int STATE_SLOT_ANCHORS = 0;
constexpr int STATE_SLOT_LINKS = 1;
constexpr int STATE_SLOT_SHAPE = 2;
constexpr int STATE_SLOT_DECALS = 3;
constexpr int STATE_SLOT_COUNT = 4;
constexpr size_t DYNAMIC_LINK_RECORD_BYTES = 20;
constexpr size_t DECAL_RECORD_BYTES = 36;
constexpr uint16_t SHAPE_STATE_MODE_MISSING = 0;
constexpr uint16_t SHAPE_STATE_MODE_PRESENT = 1;
constexpr uint16_t SHAPE_STATE_MODE_MASK = 2;
constexpr uint16_t SHAPE_STATE_STAMPED = 3;  // added to a mode when a content stamp follows
// Largest encoded state: mode, stamp and a mask of 65536 pieces.
constexpr size_t SHAPE_STATE_MAX_BYTES = 6 + 8192;

struct building_state_block {
  uint8_t* slot[STATE_SLOT_COUNT] = {};
  uint16_t size[STATE_SLOT_COUNT] = {};
};

// The block behind `*holder`, made (zeroed) on demand; null with a reason when the pool is full.
building_state_block* state_block_ensure(building_state_block** holder);
// Copies `size` bytes (zeros when `bytes` is null) into a new buffer of the slot. A slot already
// set keeps its buffer (true). False with a reason when the pool is full: the slot stays empty.
bool state_block_set_slot(building_state_block** holder, int slot, const void* bytes, uint16_t size);
void state_block_clear_slot(building_state_block** holder, int slot);
// Frees the block when all four slots are empty.
void state_block_release_if_empty(building_state_block** holder);
// The slot's bytes and size (null and 0 when empty; `size` may be null).
const uint8_t* state_block_slot(const building_state_block* block, int slot, uint16_t* size);
uint32_t building_state_pool_free_pages();

// Encodes which of `total` pieces are present (one byte each, non-zero = present) into `out`
// (at least SHAPE_STATE_MAX_BYTES). Returns the bytes written; 0 when all or none are present
// (nothing to save) or total is past 65536.
size_t shape_state_encode(const uint8_t* present, uint32_t total, uint32_t stamp, uint8_t* out);
// Decodes a saved state into `present` (piece_count bytes, set to 0 or 1). Modes 3-5 must carry
// `stamp`. False with a reason for a stamp mismatch or a damaged buffer (odd or short size, mode
// past 5, an index at or past the piece count, a mask of the wrong length or with bits past it).
bool shape_state_decode(const uint8_t* bytes, size_t size, uint32_t piece_count, uint32_t stamp, uint8_t* present);
// Saved anchors: u16 piece indices, each below the piece count.
bool world_anchors_check(const uint8_t* bytes, size_t size, uint32_t piece_count);
// Saved dynamic links: whole 20-byte records.
bool dynamic_links_check(size_t size);
// Saved decals: u32 count, then exactly count 36-byte records.
bool decal_list_check(const uint8_t* bytes, size_t size);
