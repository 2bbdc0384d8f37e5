/*
 * Hands out aligned blocks from replaceable system routines and keeps the running totals that the
 * limits are judged by. An allocation pads the request, places the header and then counts it; a
 * free reads the header to undo the count and find the right routine. Crossing the budget sets a
 * flag that stays until it is reset, while crossing the soft limit leaves a request size that the
 * next safe point takes and passes to the listener. The totals are relaxed atomics: they are only
 * numbers, and no other data is published through them.
 */
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_memory.h"

// Every block carries a header just below the address handed out: the system block to free, the
// routine that frees it and the size asked for. The routine travels with the block so that the
// system routines may be swapped while blocks are alive.
namespace {

struct block_header {
  void* system_block;
  kit_system_free_fn free;
  uint64_t size;
  uint64_t pad;
};
// The size must stay a multiple of 16: the header ends where the user's address begins, so it is
// then aligned whenever that address is.
static_assert(sizeof(block_header) == 32);

// The alignment can be ignored because kit_memory_alloc asks for slack and aligns the user's
// address itself.
void* heap_alloc(size_t size, size_t) { return std::malloc(size); }
void heap_free(void* block) { std::free(block); }

struct memory_state {
  std::atomic<uint64_t> used{0};
  std::atomic<uint64_t> peak{0};
  std::atomic<uint64_t> live_blocks{0};
  std::atomic<uint64_t> budget{UINT64_MAX};
  std::atomic<uint64_t> soft_limit{UINT64_MAX};
  std::atomic<bool> out_of_memory{false};
  std::atomic<uint64_t> largest_over_budget{0};
  std::atomic<uint64_t> largest_over_soft_limit{0};  // 0: nothing to report
  std::atomic<kit_system_alloc_fn> system_alloc{heap_alloc};
  std::atomic<kit_system_free_fn> system_free{heap_free};
  kit_memory_listener_fn listener = nullptr;
  void* listener_data = nullptr;
};

// Constant-initialised, so it serves allocations made before anything else of the kit runs.
constinit memory_state memory;

memory_state& state() { return memory; }

void raise_to(std::atomic<uint64_t>& value, uint64_t candidate) {
  uint64_t seen = value.load(std::memory_order_relaxed);
  // A failed exchange reloads `seen`, so the loop ends as soon as another thread has stored a
  // value at least as large.
  while (candidate > seen && !value.compare_exchange_weak(seen, candidate, std::memory_order_relaxed)) {
  }
}

// Counting only: the limits are noted for the safe points, never acted on here.
void count_allocation(uint64_t size) {
  memory_state& s = state();
  // fetch_add returns the figure before the addition, hence the second `+ size`.
  uint64_t used = s.used.fetch_add(size, std::memory_order_relaxed) + size;
  s.live_blocks.fetch_add(1, std::memory_order_relaxed);
  raise_to(s.peak, used);
  if (used > s.budget.load(std::memory_order_relaxed)) {
    s.out_of_memory.store(true, std::memory_order_relaxed);
    // The whole request is noted, not the excess: with a budget of 1000 and 950 in use, a request
    // of 100 records 100, not 50.
    raise_to(s.largest_over_budget, size);
  }
  if (used > s.soft_limit.load(std::memory_order_relaxed)) raise_to(s.largest_over_soft_limit, size);
}

}  // namespace

void* kit_memory_alloc(size_t size, size_t alignment) {
  if (alignment < 16) alignment = 16;
  memory_state& s = state();
  kit_system_free_fn free_fn = s.system_free.load(std::memory_order_relaxed);
  // The extra `alignment` bytes cover the worst rounding below. For 100 bytes aligned to 64, the
  // total is 196; a system block at 4112 gives 4144 after the header, rounded up to 4160, and the
  // user's bytes end at 4260, within the block's end at 4308.
  size_t total = size + sizeof(block_header) + alignment;
  auto* system_block = static_cast<unsigned char*>(s.system_alloc.load(std::memory_order_relaxed)(total, 16));
  if (!system_block) return nullptr;
  uintptr_t user = reinterpret_cast<uintptr_t>(system_block) + sizeof(block_header);
  // The mask works only for an alignment that is a power of two.
  user = (user + alignment - 1) & ~(uintptr_t(alignment) - 1);
  block_header* header = reinterpret_cast<block_header*>(user) - 1;
  header->system_block = system_block;
  header->free = free_fn;
  header->size = size;
  // Counted only once the system routine has delivered, so a refused request leaves the figures
  // and limit marks alone.
  count_allocation(size);
  return reinterpret_cast<void*>(user);
}

void kit_memory_free(void* block) {
  if (!block) return;
  block_header* header = static_cast<block_header*>(block) - 1;
  memory_state& s = state();
  s.used.fetch_sub(header->size, std::memory_order_relaxed);
  s.live_blocks.fetch_sub(1, std::memory_order_relaxed);
  // The header lies inside the block being released, so everything needed from it is read before
  // this call returns.
  header->free(header->system_block);
}

void kit_out_of_system_memory(size_t bytes) {
  std::fprintf(stderr, "physics kit: the system heap refused %zu bytes\n", bytes);
  std::abort();
}

// New limits are compared at the next allocation; usage already above a lowered budget raises no
// flag by itself.
void kit_memory_set_limits(uint64_t budget, uint64_t soft_limit) {
  state().budget.store(budget, std::memory_order_relaxed);
  state().soft_limit.store(soft_limit, std::memory_order_relaxed);
}

void kit_memory_get_statistics(kit_memory_statistics* out) {
  // Each figure is loaded separately, so while other threads allocate they need not belong to the
  // same moment.
  memory_state& s = state();
  out->budget = s.budget.load(std::memory_order_relaxed);
  out->soft_limit = s.soft_limit.load(std::memory_order_relaxed);
  out->used = s.used.load(std::memory_order_relaxed);
  out->peak = s.peak.load(std::memory_order_relaxed);
  out->live_blocks = s.live_blocks.load(std::memory_order_relaxed);
  // The figures are unsigned, so without the comparison a budget of 1000 with 1050 used would wrap
  // to a huge free amount.
  out->total_free = out->used < out->budget ? out->budget - out->used : 0;
  out->largest_block = out->total_free;
}

bool kit_memory_can_provide(uint64_t bytes) {
  kit_memory_statistics stats;
  kit_memory_get_statistics(&stats);
  // Comparing with the free figure avoids the sum used + bytes, which could wrap for a very large
  // request.
  return bytes <= stats.total_free;
}

void kit_memory_garbage_collect() {}

bool kit_memory_out_of_memory(uint64_t* largest_request) {
  memory_state& s = state();
  if (largest_request) *largest_request = s.largest_over_budget.load(std::memory_order_relaxed);
  return s.out_of_memory.load(std::memory_order_relaxed);
}

void kit_memory_reset_out_of_memory() {
  state().out_of_memory.store(false, std::memory_order_relaxed);
  state().largest_over_budget.store(0, std::memory_order_relaxed);
}

void kit_memory_reset_reports() {
  kit_memory_reset_out_of_memory();
  state().largest_over_soft_limit.store(0, std::memory_order_relaxed);
}

void kit_memory_set_listener(kit_memory_listener_fn listener, void* data) {
  // The listener and its data are plain fields, so setting them must not overlap a safe point on
  // another thread.
  state().listener = listener;
  state().listener_data = data;
}

void kit_memory_report_safe_point() {
  memory_state& s = state();
  // Reading and clearing in one exchange keeps a crossing noted meanwhile by another thread for
  // the next report. The note is cleared even when no listener is set.
  uint64_t requested = s.largest_over_soft_limit.exchange(0, std::memory_order_relaxed);
  if (requested && s.listener) s.listener(s.listener_data, requested);
}

void kit_memory_set_system_routines(kit_system_alloc_fn alloc, kit_system_free_fn free) {
  // If either routine is null both fall back to the C heap, so a custom allocator is not paired
  // with std::free or the reverse.
  state().system_alloc.store(alloc && free ? alloc : heap_alloc, std::memory_order_relaxed);
  state().system_free.store(alloc && free ? free : heap_free, std::memory_order_relaxed);
}
