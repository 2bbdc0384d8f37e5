/*
 * Passes sound records from the threads that raise them to a consumer, through two lock-free
 * stacks over one fixed set of blocks. A block goes from the free stack to the raised one, then to
 * the consumer, and returns by npc_sound_release.
 */
#include "ai/npc_sound_list.h"

#include <atomic>
#include <cstring>

namespace {

struct alignas(16) sound_block {
  uint8_t bytes[NPC_SOUND_BLOCK_SIZE];
};

struct sound_pool {
  sound_block blocks[NPC_SOUND_BLOCKS];
  slist_lock_free_stack free_list;
  slist_lock_free_stack raised;
  std::atomic<int> free_count{0};
  sound_pool() {
    for (sound_block& b : blocks) give(&b);
  }
  // A free block's own first bytes serve as its link, so its old contents are lost.
  void give(sound_block* b) {
    free_list.push(reinterpret_cast<slist_entry*>(b));
    ++free_count;
  }
};

sound_pool& pool() {
  // Never deleted, so the pool can still be used while static objects are destroyed.
  static sound_pool* p = new sound_pool();
  return *p;
}

}  // namespace

bool npc_sound_raise(const npc_sound_info& record, size_t size) {
  // The size may exceed npc_sound_info so that a larger record is copied whole.
  if (size < sizeof(npc_sound_info) || size > NPC_SOUND_BLOCK_SIZE) return false;
  slist_entry* block = pool().free_list.pop();
  if (!block) return false;
  --pool().free_count;
  std::memcpy(static_cast<void*>(block), &record, size);
  auto* copy = reinterpret_cast<npc_sound_info*>(block);
  // The copied bytes hold the source's pointer; npc_sound_release finds the block through this
  // one.
  copy->self = copy;
  copy->link.next = nullptr;
  pool().raised.push(&copy->link);
  return true;
}

npc_sound_info* npc_sound_take() {
  // The list is a stack: the oldest entry is the last of the chain.
  slist_entry* chain = pool().raised.flush();
  if (!chain) return nullptr;
  slist_entry* previous = nullptr;
  slist_entry* last = chain;
  while (last->next) {
    previous = last;
    last = last->next;
  }
  if (previous) previous->next = nullptr;
  // Put the rest back in the same order (most recent first).
  slist_entry* reversed = nullptr;
  // With A, B, C raised in turn the chain is C, B, A. A is taken, the rest turns into B, C, and
  // pushing in that order leaves C on top again.
  for (slist_entry* e = previous ? chain : nullptr; e;) {
    slist_entry* next = e->next;
    e->next = reversed;
    reversed = e;
    e = next;
  }
  while (reversed) {
    slist_entry* next = reversed->next;
    pool().raised.push(reversed);
    reversed = next;
  }
  return reinterpret_cast<npc_sound_info*>(last);
}

void npc_sound_release(npc_sound_info* stimulus) {
  if (stimulus) pool().give(reinterpret_cast<sound_block*>(stimulus->self));
}

// Blocks already taken by a consumer aren't reached and still need their release.
void npc_sound_clear() {
  while (npc_sound_info* s = npc_sound_take()) npc_sound_release(s);
}

int npc_sound_blocks_free() { return pool().free_count.load(); }
