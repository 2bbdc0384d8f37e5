/*
 * Stores a building's saved buffers in a fixed page pool and converts piece presence to and from a
 * compact byte form. A block is allocated with its first filled slot and freed with its last, so
 * the holder pointer is null whenever nothing is kept. The encoder picks the smallest of three
 * layouts. The decoder and the check functions test sizes and indices and leave a message when
 * they refuse a buffer.
 */
#include "destruction/building_state.h"

#include <cstring>
#include <new>

#include "base/mempool_page.h"
#include "base/message.h"

namespace {

// Buffer and pool are function statics, so the pool is constructed on the first call, whichever
// function makes it.
page_mempool& state_pool() {
  alignas(16) static uint8_t buffer[BUILDING_STATE_POOL_BYTES];
  static page_mempool pool(buffer, sizeof buffer, BUILDING_STATE_PAGE_BYTES, "zvk_mover state pool", 16);
  return pool;
}

// These helpers work byte by byte, low byte first, so the saved form depends neither on the host's
// byte order nor on the alignment of the buffer.
uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t read_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void write_u16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void write_u32(uint8_t* p, uint32_t v) {
  write_u16(p, v);
  write_u16(p + 2, v >> 16);
}

bool slot_ok(int slot) { return slot >= 0 && slot < STATE_SLOT_COUNT; }

}  // namespace

building_state_block* state_block_ensure(building_state_block** holder) {
  if (*holder) return *holder;
  void* memory = state_pool().allocate(sizeof(building_state_block));
  if (!memory) {
    msg_set("zvk_mover state pool is full");
    return nullptr;
  }
  *holder = new (memory) building_state_block();
  return *holder;
}

bool state_block_set_slot(building_state_block** holder, int slot, const void* bytes, uint16_t size) {
  if (!slot_ok(slot) || size == 0) return false;
  building_state_block* block = state_block_ensure(holder);
  if (!block) return false;
  // The new bytes are not copied over an existing buffer, even if they differ. To replace a slot's
  // content, clear the slot first.
  if (block->slot[slot]) return true;
  auto* buffer = static_cast<uint8_t*>(state_pool().allocate(size));
  if (!buffer) {
    msg_set("zvk_mover state pool is full");
    // The block may have been made just above for this slot alone; without this an empty block
    // would keep its pages.
    state_block_release_if_empty(holder);
    return false;
  }
  if (bytes)
    std::memcpy(buffer, bytes, size);
  else
    std::memset(buffer, 0, size);
  block->slot[slot] = buffer;
  block->size[slot] = size;
  return true;
}

void state_block_clear_slot(building_state_block** holder, int slot) {
  building_state_block* block = *holder;
  if (!block || !slot_ok(slot)) return;
  if (block->slot[slot]) state_pool().free(block->slot[slot]);
  block->slot[slot] = nullptr;
  block->size[slot] = 0;
  // May free the block and null the holder, so a block pointer taken before the call must not be
  // used after it.
  state_block_release_if_empty(holder);
}

void state_block_release_if_empty(building_state_block** holder) {
  building_state_block* block = *holder;
  if (!block) return;
  for (uint8_t* buffer : block->slot)
    if (buffer) return;
  state_pool().free(block);
  *holder = nullptr;
}

const uint8_t* state_block_slot(const building_state_block* block, int slot, uint16_t* size) {
  // Size 0 stands for an empty slot, which is why setting a slot with size 0 is refused.
  const uint16_t bytes = block && slot_ok(slot) ? block->size[slot] : 0;
  if (size) *size = bytes;
  return bytes ? block->slot[slot] : nullptr;
}

uint32_t building_state_pool_free_pages() { return state_pool().free_pages(); }

size_t shape_state_encode(const uint8_t* present, uint32_t total, uint32_t stamp, uint8_t* out) {
  if (total == 0 || total > 65536) return 0;
  uint32_t present_count = 0;
  for (uint32_t i = 0; i < total; ++i) present_count += present[i] ? 1 : 0;
  if (present_count == 0 || present_count == total) return 0;
  const uint32_t missing = total - present_count;
  const uint32_t mask = (total + 7) / 8;
  // The cheapest layout wins, at two bytes per listed index or one bit per piece. With 100 pieces
  // the mask needs 13 bytes: 3 missing give a missing list of 6 bytes, 5 present give a present
  // list of 10, and 50 present give a mask, rounded up to 14 for whole u16 words. As the data
  // never exceeds the rounded mask, 65536 pieces need at most 8192 bytes.
  const uint32_t e = 2 * missing < mask ? 2 * missing : mask;
  uint16_t mode;
  uint32_t data_size;
  if (2 * present_count <= e) {
    mode = SHAPE_STATE_MODE_PRESENT;
    data_size = 2 * present_count;
  } else if (e == 2 * missing) {
    mode = SHAPE_STATE_MODE_MISSING;
    data_size = e;
  } else {
    mode = SHAPE_STATE_MODE_MASK;
    data_size = (e + 1) & ~1u;
  }
  write_u16(out, mode + SHAPE_STATE_STAMPED);
  write_u32(out + 2, stamp);
  uint8_t* data = out + 6;
  if (mode == SHAPE_STATE_MODE_MASK) {
    std::memset(data, 0, data_size);
    // The byte index spells out the low-byte-first layout of the u16 words: piece 21 is bit 5 of
    // word 1, which lies in byte 2.
    for (uint32_t i = 0; i < total; ++i)
      if (present[i]) data[(i / 16) * 2 + (i % 16) / 8] |= static_cast<uint8_t>(1u << (i % 8));
  } else {
    const bool want = mode == SHAPE_STATE_MODE_PRESENT;
    uint32_t n = 0;
    for (uint32_t i = 0; i < total; ++i)
      if ((present[i] != 0) == want) write_u16(data + 2 * n++, i);
  }
  return 6 + data_size;
}

bool shape_state_decode(const uint8_t* bytes, size_t size, uint32_t piece_count, uint32_t stamp, uint8_t* present) {
  // Every layout is made of u16 words, so an odd size cannot be whole, and two bytes are needed
  // before the mode can be read.
  if (size < 2 || size % 2 != 0) {
    msg_set("shape state of %zu bytes is damaged", size);
    return false;
  }
  uint16_t mode = read_u16(bytes);
  if (mode > SHAPE_STATE_MODE_MASK + SHAPE_STATE_STAMPED) {
    msg_set("shape state mode %u is unknown", mode);
    return false;
  }
  size_t header = 2;
  if (mode >= SHAPE_STATE_STAMPED) {
    if (size < 6) {
      msg_set("stamped shape state of %zu bytes is damaged", size);
      return false;
    }
    const uint32_t saved = read_u32(bytes + 2);
    if (saved != stamp) {
      msg_set("shape state stamp %08x does not match the chunk's %08x", saved, stamp);
      return false;
    }
    mode = static_cast<uint16_t>(mode - SHAPE_STATE_STAMPED);
    header = 6;
  }
  const uint8_t* data = bytes + header;
  const size_t entries = (size - header) / 2;
  if (mode == SHAPE_STATE_MODE_MASK) {
    // Must round as the writer does: 100 pieces take 7 words, and bits 100 to 111 are then
    // required to be zero.
    if (entries != (piece_count + 15) / 16) {
      msg_set("shape state mask of %zu words does not fit %u pieces", entries, piece_count);
      return false;
    }
    for (uint32_t i = piece_count; i < entries * 16; ++i)
      if (read_u16(data + (i / 16) * 2) & (1u << (i % 16))) {
        msg_set("shape state mask names piece %u of %u", i, piece_count);
        return false;
      }
    for (uint32_t i = 0; i < piece_count; ++i) present[i] = (read_u16(data + (i / 16) * 2) >> (i % 16)) & 1u;
    return true;
  }
  // All indices are checked before the first write to the output, so a refused state leaves the
  // caller's array untouched.
  for (size_t n = 0; n < entries; ++n)
    if (read_u16(data + 2 * n) >= piece_count) {
      msg_set("shape state names piece %u of %u", read_u16(data + 2 * n), piece_count);
      return false;
    }
  const uint8_t listed = mode == SHAPE_STATE_MODE_PRESENT ? 1 : 0;
  // Everything starts as the opposite of what the list names. An empty missing list therefore
  // yields all pieces present, and a repeated index does no harm.
  std::memset(present, listed ? 0 : 1, piece_count);
  for (size_t n = 0; n < entries; ++n) present[read_u16(data + 2 * n)] = listed;
  return true;
}

bool world_anchors_check(const uint8_t* bytes, size_t size, uint32_t piece_count) {
  if (size % 2 != 0) {
    msg_set("world anchors of %zu bytes are damaged", size);
    return false;
  }
  for (size_t n = 0; n < size / 2; ++n)
    if (read_u16(bytes + 2 * n) >= piece_count) {
      msg_set("world anchor names piece %u of %u", read_u16(bytes + 2 * n), piece_count);
      return false;
    }
  return true;
}

bool dynamic_links_check(size_t size) {
  if (size % DYNAMIC_LINK_RECORD_BYTES == 0) return true;
  msg_set("dynamic links of %zu bytes are damaged", size);
  return false;
}

bool decal_list_check(const uint8_t* bytes, size_t size) {
  if (size >= 4) {
    // The count is widened to 64 bits so the product cannot wrap. In 32 bits a count of 1073741824
    // times 36 would come out as 0, and a buffer of 4 bytes would pass.
    const uint64_t count = read_u32(bytes);
    if (4 + count * DECAL_RECORD_BYTES == size) return true;
  }
  msg_set("decal list of %zu bytes is damaged", size);
  return false;
}
