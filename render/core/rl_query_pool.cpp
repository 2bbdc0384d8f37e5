/*
 * Hands out device occlusion queries and refuses handles that have outlived them. rl_query_begin
 * pairs an element's index with the current generation, and end, result and free pass that handle
 * through slot_of before they touch the element. A device reset runs release_all and then create,
 * which keeps the pool's memory and replaces its queries; destroy frees the memory too.
 */
#include "render/core/rl_query_pool.h"

#include <new>

#include "render/core/rl_renderer.h"

namespace {

uint32_t g_generation = 0;

// The element of a handle that is still good, else null.
rl_query_slot* slot_of(rl_renderer* renderer, rl_query_handle handle) {
  rl_query_pool* pool = renderer->queries;
  if (pool == nullptr || handle.index < 0 || handle.index >= RL_QUERY_POOL_SIZE) return nullptr;
  // Handles from before the last release_all stop here: one made at generation 0 is refused once
  // the counter is 1.
  if (static_cast<uint32_t>(handle.generation) != g_generation) return nullptr;
  return static_cast<rl_query_slot*>(pool->slots.record(static_cast<uint16_t>(handle.index)));
}

}  // namespace

uint32_t rl_query_generation() { return g_generation; }

// Writes over each element's query without releasing the old one, so an existing pool must have
// been through rl_query_pool_release_all first.
void rl_query_pool_create(rl_renderer* renderer) {
  if (renderer->queries == nullptr) renderer->queries = new (std::nothrow) rl_query_pool;
  if (renderer->queries == nullptr || renderer->main_device == nullptr) return;
  for (uint16_t i = 0; i < RL_QUERY_POOL_SIZE; ++i) {
    static_cast<rl_query_slot*>(renderer->queries->slots.record(i))->query = renderer->main_device->create_query();
  }
}

void rl_query_pool_release_all(rl_renderer* renderer) {
  // Raised even when there is no pool, so outstanding handles die in either case.
  ++g_generation;
  rl_query_pool* pool = renderer->queries;
  if (pool == nullptr) return;
  for (uint16_t i = 0; i < RL_QUERY_POOL_SIZE; ++i) {
    auto* slot = static_cast<rl_query_slot*>(pool->slots.record(i));
    if (slot->query != 0 && renderer->main_device != nullptr) renderer->main_device->release_query(slot->query);
    slot->query = 0;
  }
  // The walk goes on from what free returns, so it does not read an element already given back.
  for (rl_query_slot* used = pool->slots.first(); used != nullptr;) used = pool->slots.free(used);
}

void rl_query_pool_destroy(rl_renderer* renderer) {
  if (renderer->queries == nullptr) return;
  rl_query_pool_release_all(renderer);
  delete renderer->queries;
  renderer->queries = nullptr;
}

rl_query_handle rl_query_begin(rl_renderer* renderer) {
  rl_query_pool* pool = renderer->queries;
  rl_query_slot* slot = pool != nullptr ? pool->slots.take() : nullptr;
  if (slot == nullptr) return {};
  if (renderer->main_device != nullptr) renderer->main_device->begin_query(slot->query);
  return {pool->slots.index_of(slot), static_cast<int32_t>(g_generation)};
}

void rl_query_end(rl_renderer* renderer, rl_query_handle handle) {
  rl_query_slot* slot = slot_of(renderer, handle);
  if (slot != nullptr && renderer->main_device != nullptr) renderer->main_device->end_query(slot->query);
}

int32_t rl_query_result(rl_renderer* renderer, rl_query_handle handle) {
  rl_query_slot* slot = slot_of(renderer, handle);
  if (slot == nullptr || renderer->main_device == nullptr) return -1;
  return renderer->main_device->get_query_result(slot->query, false);
}

void rl_query_free(rl_renderer* renderer, rl_query_handle handle) {
  rl_query_slot* slot = slot_of(renderer, handle);
  if (slot != nullptr) renderer->queries->slots.free(slot);
}
