// The Bullet bodies of kit bodies, side by side in chunks. The step walks every moving body several
// times; bodies allocated one at a time between their kit records, broad-phase proxies and tree nodes
// would spread over twice the memory (twice the cache lines and pages for each walk). A chunk goes
// back to the heap when its last body goes, so the kit's memory figures return to where they were.

#include "platform/physics/kit_local.h"

// Small enough that one chunk stays far below the room the game's memory watch keeps.
constexpr int KIT_BODIES_PER_CHUNK = 32;

struct kit_body_chunk {
  // Chunks with a free slot, newest first: bodies made in a row fill one chunk after another.
  kit_body_chunk* previous_open = nullptr;
  kit_body_chunk* next_open = nullptr;
  int used = 0;
  int free_count = KIT_BODIES_PER_CHUNK;
  int free_slots[KIT_BODIES_PER_CHUNK] = {};  // a stack, lowest slot on top
  alignas(kit_rigid_body) unsigned char slots[KIT_BODIES_PER_CHUNK][sizeof(kit_rigid_body)];
};

namespace {

kit_body_chunk* open_chunks = nullptr;

void link_open(kit_body_chunk* c) {
  c->previous_open = nullptr;
  c->next_open = open_chunks;
  if (open_chunks) open_chunks->previous_open = c;
  open_chunks = c;
}

void unlink_open(kit_body_chunk* c) {
  if (c->previous_open) c->previous_open->next_open = c->next_open;
  if (c->next_open) c->next_open->previous_open = c->previous_open;
  if (open_chunks == c) open_chunks = c->next_open;
  c->previous_open = c->next_open = nullptr;
}

kit_body_chunk* open_chunk() {
  if (open_chunks) return open_chunks;
  void* memory = kit_memory_alloc(sizeof(kit_body_chunk), alignof(kit_body_chunk));
  if (!memory) return nullptr;
  auto* c = new (memory) kit_body_chunk();
  for (int i = 0; i < KIT_BODIES_PER_CHUNK; ++i) c->free_slots[i] = KIT_BODIES_PER_CHUNK - 1 - i;
  link_open(c);
  return c;
}

}  // namespace

kit_rigid_body* kit_rigid_body_create(const btRigidBody::btRigidBodyConstructionInfo& info) {
  kit_body_chunk* c = open_chunk();
  if (!c) return kit_fail("the heap refused %zu bytes for bodies", sizeof(kit_body_chunk)), nullptr;
  int slot = c->free_slots[--c->free_count];
  ++c->used;
  if (c->free_count == 0) unlink_open(c);
  auto* body = new (c->slots[slot]) kit_rigid_body(info);
  body->chunk = c;
  return body;
}

void kit_rigid_body_destroy(kit_rigid_body* body) {
  if (!body) return;
  kit_body_chunk* c = body->chunk;
  int slot = int((reinterpret_cast<unsigned char*>(body) - c->slots[0]) / sizeof(kit_rigid_body));
  body->~kit_rigid_body();
  if (c->free_count == 0) link_open(c);
  c->free_slots[c->free_count++] = slot;
  if (--c->used > 0) return;
  unlink_open(c);
  c->~kit_body_chunk();
  kit_memory_free(c);
}
