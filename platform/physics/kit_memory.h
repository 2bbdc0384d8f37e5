#pragma once
// Memory accounting of the physics kit. Every Bullet allocation and every record of the kit goes
// through one counting allocator, which takes its blocks from the system routines (the C heap until
// the game installs its own). The budget (the game's arena size) is reported, never enforced inside
// the allocator: no game code may run there. The world step reports a crossed soft limit to the
// listener at its safe points instead.

#include <cstddef>
#include <cstdint>

struct kit_memory_statistics {
  uint64_t budget = 0;
  uint64_t soft_limit = 0;
  uint64_t used = 0;  // bytes of the live blocks, as requested
  uint64_t peak = 0;
  uint64_t live_blocks = 0;
  uint64_t total_free = 0;  // budget - used, 0 when over
  // Blocks come from the system heap, not from a fixed arena, so one block may take everything
  // that is free: the largest block equals the total free figure.
  uint64_t largest_block = 0;
};

void kit_memory_set_limits(uint64_t budget, uint64_t soft_limit);
void kit_memory_get_statistics(kit_memory_statistics* out);
// True when `bytes` more fit the budget.
bool kit_memory_can_provide(uint64_t bytes);
// Blocks go straight back to the system heap, so there is nothing cached to give back; kept so that
// the game's calls have their place.
void kit_memory_garbage_collect();
// True once an allocation took the used figure past the budget since the last reset; the largest
// such request goes to `largest_request` (may be null).
bool kit_memory_out_of_memory(uint64_t* largest_request);
void kit_memory_reset_out_of_memory();
// Forgets every crossing not yet reported: a new start of the kit begins with none, so a shortage
// noted in an earlier run never reaches the new run's listener.
void kit_memory_reset_reports();

// The limited-memory listener: called with the largest request that crossed the soft limit since
// the last report, at a safe point on the stepping thread (kit_world_step calls
// kit_memory_report_safe_point before and after each step).
using kit_memory_listener_fn = void (*)(void* data, uint64_t requested_bytes);
void kit_memory_set_listener(kit_memory_listener_fn listener, void* data);
void kit_memory_report_safe_point();

// The system routines the allocator takes its blocks from. Each block remembers the routine that
// frees it, so the pair may be swapped while blocks are alive. Null restores the C heap.
using kit_system_alloc_fn = void* (*)(size_t size, size_t alignment);
using kit_system_free_fn = void (*)(void* block);
void kit_memory_set_system_routines(kit_system_alloc_fn alloc, kit_system_free_fn free);

// The counting allocator itself (also what Bullet calls). Null only when the system routine fails.
void* kit_memory_alloc(size_t size, size_t alignment);
void kit_memory_free(void* block);
