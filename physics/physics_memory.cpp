/*
 * Starts and stops the kit's memory, reports its use, and frees room by destroying objects before
 * the arena runs out. physics_memory_init hooks the kit's allocations to the game heap;
 * physics_memory_check then compares the free figures with the limits and calls the watch-dog,
 * which walks the islands level by level through physics_remove_island_entities. A refused
 * allocation comes in through the listener and takes the separate emergency release. The passes
 * share one static body buffer and g_physics_watch_dog, which holds back fruitless passes and
 * delays the garbage collection.
 */
#include "physics/physics_memory.h"

#include <cstdio>

#include "app/match_state.h"
#include "app/startup.h"
#include "base/frame_timer.h"
#include "base/heap_manager.h"
#include "base/message.h"
#include "base/profile_zone.h"
#include "base/say_once.h"
#include "base/text.h"
#include "physics/physics_hooks.h"
#include "physics/physics_kit_view.h"
#include "physics/physics_world_state.h"
#include "platform/physics/kit_memory.h"
#include "platform/physics/kit_system.h"
#include "world/object.h"

// Each size after the first is half the one before it. physics_memory_init takes the biggest,
// 1,038,336, as the limit that physics_island_maintenance holds islands to.
const physics_solver_block PHYSICS_SOLVER_BLOCKS[PHYSICS_SOLVER_BLOCK_KINDS] = {
    {1038336, 1}, {519168, 2}, {259584, 2}, {129792, 2}, {64896, 4}, {32448, 4}, {16224, 6},
};
uint64_t physics_largest_solver_block = 0;
physics_watch_dog_state g_physics_watch_dog;

namespace {

constexpr int ISLAND_BODY_CAPACITY = 16384;
// Scratch for physics_remove_island_entities alone: a call overwrites what the last one left, so
// two calls must not overlap.
kit_object_id g_bodies[ISLAND_BODY_CAPACITY];

void* g_main_stack = nullptr;
bool g_allocation_failed = false;
bool g_started = false;
bool g_refusing_bodies = false;
int g_shortages = 0;
char g_last_line[512];

// The line with its four figures in groups of three digits.
const char* format_line(const char* format, uint64_t requested) {
  physics_memory_figures f;
  physics_memory_get_figures(&f);
  snprintf(g_last_line, sizeof g_last_line, format, format_count_grouped(f.used), format_count_grouped(f.total_free),
           format_count_grouped(f.largest_block), format_count_grouped(requested));
  return g_last_line;
}

void cannot_allocate_listener(void*, uint64_t requested) { physics_memory_cannot_allocate(requested); }

int64_t current_frame() { return int64_t(frame_timer_get().frame_count); }

}  // namespace

void physics_memory_get_figures(physics_memory_figures* out) {
  kit_memory_statistics stats;
  physics_kit().memory_statistics(&stats);
  out->used = stats.used;
  out->total_free = stats.total_free;
  // The test keeps the unsigned subtraction from wrapping once use passes the figure. With
  // 20,000,000 bytes used it gives 20,869,120 - 20,000,000 = 869,120, which stands unless the kit
  // has a larger free block.
  uint64_t figure = PHYSICS_ARENA_SIZE_FIGURE > stats.used ? PHYSICS_ARENA_SIZE_FIGURE - stats.used : 0;
  out->largest_block = stats.largest_block > figure ? stats.largest_block : figure;
}

const char* physics_memory_last_line() { return g_last_line; }

bool physics_memory_failed() { return g_allocation_failed; }

bool physics_memory_init() {
  if (g_started) return true;
  // The routines go in before the kit starts, so that its allocations come from the game heap from
  // the beginning; a failed start takes them out again.
  kit_memory_set_system_routines(physics_alloc, physics_free);
  kit_system_info info;
  info.memory_budget = PHYSICS_ARENA_SIZE;
  info.memory_soft_limit = PHYSICS_ARENA_SOFT_LIMIT;
  if (!kit_system_init(info)) {
    msg_set("The physics kit cannot start: %s", kit_last_error());
    kit_memory_set_system_routines(nullptr, nullptr);
    return false;
  }
  kit_memory_set_listener(cannot_allocate_listener, nullptr);
  // The kit keeps no solver blocks of its own over Bullet: the sizes stay the figures islands are
  // held against.
  physics_largest_solver_block = 0;
  for (const physics_solver_block& b : PHYSICS_SOLVER_BLOCKS) {
    if (b.size > physics_largest_solver_block) physics_largest_solver_block = b.size;
  }
  g_main_stack = kit_memory_alloc(PHYSICS_MAIN_STACK_SIZE, 16);
  g_physics_watch_dog = physics_watch_dog_state{};
  g_started = true;
  return true;
}

void physics_memory_shutdown() {
  if (!g_started) return;
  // The stack came from the kit's own allocator and has to go back before the kit shuts down. The
  // routines go last, as the shut-down may still free through them.
  if (g_main_stack) kit_memory_free(g_main_stack);
  g_main_stack = nullptr;
  int left = kit_system_shutdown();
  if (left > 0) debug_printf("Physkit: %d objects were still alive at shut-down\n", left);
  kit_memory_set_listener(nullptr, nullptr);
  kit_memory_set_system_routines(nullptr, nullptr);
  g_started = false;
}

void physics_memory_check() {
  if (multi_match_active()) return;
  kit_world* world = physics_world_get();
  if (!physics_kit().memory_can_provide(PHYSICS_WATCH_DOG_MIN_FREE)) {
    profile_zone zone("TtWatchDog:FreeMem");
    physics_watch_dog_free_memory(world);
  }
  physics_memory_figures f;
  physics_memory_get_figures(&f);
  // If the pass above removed nothing it has set the retry time, and this call returns at once.
  if (f.largest_block < PHYSICS_LARGEST_BLOCK_MIN) physics_watch_dog_free_memory(world);
  // Collection waits for a later frame than the pass: after objects are destroyed in frame 100,
  // the first check from frame 101 on collects, and -1 then stops a repeat.
  if (g_physics_watch_dog.last_pass_frame >= 0 && g_physics_watch_dog.last_pass_frame != current_frame()) {
    g_physics_watch_dog.last_pass_frame = -1;
    kit_memory_garbage_collect();
  }
}

bool physics_memory_admits_body() {
  if (physics_kit().memory_can_provide(PHYSICS_WATCH_DOG_MIN_FREE)) {
    g_refusing_bodies = false;
    return true;
  }
  physics_memory_figures f;
  physics_memory_get_figures(&f);
  msg_set("Physkit memory is short (used: %s free: %s): no new bodies", format_count_grouped(f.used),
          format_count_grouped(f.total_free));
  // A shortage that ends and comes back is the same cause: said once, counted by the summary.
  if (!g_refusing_bodies) say_once(PHYSICS_NO_BODIES_CAUSE, "*** Warning: %s ***\n", thread_scratch_text());
  g_refusing_bodies = true;
  return false;
}

bool physics_memory_refusing_bodies() { return g_refusing_bodies; }

int physics_watch_dog_floor_level(uint64_t free_bytes) {
  // 2 MB free gives 0, 3 MB gives 2.5 and so 2, 4 MB gives 5, cut to 4. The watch-dog visits only
  // levels above the floor, so with 3 MB free it goes through 5, 4 and 3 at most.
  int64_t level = (5 * int64_t(free_bytes) - 10 * 1048576) / 2097152;
  if (level < 0) return 0;
  return level > 4 ? 4 : int(level);
}

int physics_remove_island_entities(kit_world* world, physics_island_ref island, int level, int limit,
                                   int* skipped_level) {
  const physics_kit_view& kit = physics_kit();
  int n = kit.island_bodies(world, island.active, island.index, g_bodies, ISLAND_BODY_CAPACITY);
  if (n > ISLAND_BODY_CAPACITY) n = ISLAND_BODY_CAPACITY;
  int removed = 0;
  int skipped = 0;
  for (int i = n - 1; i >= 0 && removed < limit; --i) {
    int entity_level = kit.auto_remove_level(g_bodies[i]);
    // A level of 0 or less is never removed. The highest level passed over tells the caller where
    // to go next: with bodies at 5, 3 and 0 and `level` 5, the first goes and 3 is reported.
    if (entity_level < level || entity_level <= 0) {
      if (entity_level > skipped) skipped = entity_level;
      continue;
    }
    object* owner = kit.owner(g_bodies[i]);
    // An owner already on its way out (another of its bodies, or an earlier pass) frees nothing more.
    if (owner && owner->is_being_destroyed()) continue;
    if (owner) kit.destroy_owner(owner);
    ++removed;
  }
  if (skipped_level) *skipped_level = skipped;
  return removed;
}

int physics_trim_island(kit_world* world, int count, physics_island_ref island) {
  int removed = 0;
  int level = PHYSICS_AUTO_REMOVE_TOP_LEVEL;
  while (removed < count && level > 0) {
    int skipped = 0;
    // Each round may take only what is left of `count`. For a count of 3 and levels 5, 4, 4, 1 the
    // first round takes one and reports 4, the second takes two, and the level 1 body stays.
    removed += physics_remove_island_entities(world, island, level, count - removed, &skipped);
    level = skipped;  // always below the level just visited
  }
  return removed;
}

int physics_watch_dog_free_memory(kit_world* world) {
  physics_load_warning_raise(1, PHYSICS_WARNING_MEMORY);
  if (multi_match_active() || !world) return 0;
  // An elapsed retry time is cleared; one still running ends the call, so a pass that found
  // nothing is not repeated within 500 ms.
  if (timestamp_elapsed(g_physics_watch_dog.retry)) g_physics_watch_dog.retry = timestamp{};
  if (timestamp_valid(g_physics_watch_dog.retry)) return 0;
  const physics_kit_view& kit = physics_kit();
  kit_memory_statistics stats;
  kit.memory_statistics(&stats);
  int floor = physics_watch_dog_floor_level(stats.total_free);
  int removed = 0;
  int level = PHYSICS_AUTO_REMOVE_TOP_LEVEL;
  // Every island is visited at one level before the next level down starts, so importance counts
  // before place. The limit of 50 holds for the whole call.
  while (level > floor && removed < PHYSICS_WATCH_DOG_MAX_REMOVALS) {
    int next = 0;
    auto visit = [&](bool active, int index) {
      int skipped = 0;
      removed += physics_remove_island_entities(world, {active, index}, level, PHYSICS_WATCH_DOG_MAX_REMOVALS - removed,
                                                &skipped);
      if (skipped > next) next = skipped;
      return removed < PHYSICS_WATCH_DOG_MAX_REMOVALS;
    };
    bool more = true;
    // At the same level, bodies of inactive islands go before those of active ones. The active
    // count is read only afterwards, when these removals are done.
    for (int i = kit.island_count(world, false) - 1; more && i >= 0; --i) more = visit(false, i);
    int active = kit.island_count(world, true);
    for (int i = 0; more && i < active; ++i) more = visit(true, i);
    level = next;  // always below the level just visited
  }
  if (removed == 0) {
    timestamp_set(g_physics_watch_dog.retry, PHYSICS_WATCH_DOG_RETRY_MS);
  } else {
    g_physics_watch_dog.last_pass_frame = current_frame();
  }
  return removed;
}

void physics_memory_emergency_release() {
  const physics_world_hooks& hooks = physics_world_hooks_get();
  if (hooks.spatial_pair_buffers_release_empty) hooks.spatial_pair_buffers_release_empty();
  if (hooks.debris_release_all) hooks.debris_release_all();
  if (hooks.ragdolls_reclaim) hooks.ragdolls_reclaim();
  kit_memory_garbage_collect();
}

void physics_memory_cannot_allocate(uint64_t requested_bytes) {
  ++g_shortages;
  char before[sizeof g_last_line];
  // Copied away, because the second format_line below writes to the same buffer, and formatted
  // here so that the figures are those before the release.
  snprintf(before, sizeof before, "%s",
           format_line("Physkit is running low on memory - used: %s free: %s largest block: %s (requested size: %s)\n",
                       requested_bytes));
  physics_load_warning_raise(2, PHYSICS_WARNING_MEMORY);
  physics_memory_emergency_release();
  // A shortage lasts while the kit stays over its limit, and the kit reports it at every step that
  // allocates: the pair is said once, and the run's summary says it again with the count.
  say_once(PHYSICS_LOW_MEMORY_CAUSE, "%s%s", before,
           format_line("       After reclaiming memory - used: %s free: %s largest block: %s (requested size: %s)\n",
                       requested_bytes));
}

int physics_memory_shortages() { return g_shortages; }

void physics_memory_exit_line() {
  if (g_shortages == 0) return;
  kit_memory_statistics stats;
  physics_kit().memory_statistics(&stats);
  printf("zvk: physics memory: peak %s bytes, %s at the end, budget %s; ran low %d times\n",
         format_count_grouped(stats.peak), format_count_grouped(stats.used), format_count_grouped(stats.budget),
         g_shortages);
}

void* physics_alloc(size_t size, size_t alignment) {
  void* block = heap_manager::alloc(size, "physkit_mem_alloc", alignment);
  if (block) return block;
  // The allocation failed for good: the kit cannot go on from here, and the shut-down that the
  // fatal path runs must not call into it again.
  g_allocation_failed = true;
  app_fatal(format_line("used: %s free: %s largest block: %s requested size: %s\n", size));
}

void physics_free(void* block) { heap_manager::free(block); }
