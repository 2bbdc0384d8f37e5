/*
 * Holds the world's memory pools and string pools in one object, together with the static buffers
 * some of them use. The accessors at the end go through pools(), which builds that object on first
 * use, and return references into it, so callers share the same pools. The constructor names the
 * string pools from a table and gives a slice of one buffer to those with a size.
 */
#include "world/world_pools.h"

namespace {

struct string_pool_row {
  const char* name;
  size_t size;  // 0: the owner gives the buffer
};

// A row's index is its world_string_pool_id, so the rows must keep the enum's order.
constexpr string_pool_row STRING_POOLS[WORLD_STRINGS_COUNT] = {
    {"District Name Pool", 1024},
    {"District Thumbnail Name Pool", 1024},
    {"District Radio Lines", 512},
    {"persona name string pool", 9600},
    {"Gameplay Property Names", 0},
    {"Vehicle interaction info strings", 0},
    {"Ambient Spawn Info Pool", 0},
    {"Spawn Group strings", 0},
    {"Spawn Resource Data", 0},
    {"Action Node String Pool", 0},
    {"ASD String Pool", 0},
    {"Convoy String Pool", 0},
    {"Courier String Pool", 0},
    {"Squad Def String Pool", 0},
    {"Human hap strings", 0},
    {"Human info strings", 0},
    {"Handbook String Pool", 0},
    {"", 0},
    {"", 0},
    {"", 0},
};

// 12160 bytes. This must match the sum of the sizes in STRING_POOLS, because the constructor cuts
// its slices by those sizes alone.
constexpr size_t STRING_BUFFER_TOTAL = 1024 + 1024 + 512 + 9600;

struct world_pools {
  alignas(16) uint8_t prop_block_buffer[PROP_BLOCK_POOL_SIZE];
  alignas(16) uint8_t npc_sound_buffer[NPC_SOUND_INFO_POOL_SIZE];
  char string_buffers[STRING_BUFFER_TOTAL];
  page_mempool prop_blocks{prop_block_buffer, sizeof prop_block_buffer, PROP_BLOCK_POOL_PAGE, "prop block pool", 4};
  fixed_mempool<ROAD_SPLINES_POOL_SIZE> road_splines{"road splines"};
  async_mempool npc_sound{npc_sound_buffer, sizeof npc_sound_buffer, "npc sound info pool"};
  fixed_mempool<LOGGING_EVENTS_POOL_SIZE> logging_events{"logging events"};
  string_pool strings[WORLD_STRINGS_COUNT];
  mempool destruction_materials;
  page_mempool mover_state;
  page_mempool destroyable_shapes;
  page_mempool explosions;

  world_pools() {
    char* buffer = string_buffers;
    for (int i = 0; i < WORLD_STRINGS_COUNT; ++i) {
      const string_pool_row& row = STRING_POOLS[i];
      if (row.size) {
        // The first four rows start at offsets 0, 1024, 2048 and 2560; a row of size 0 does not
        // move the buffer on.
        strings[i].attach(buffer, row.size, row.name);
        buffer += row.size;
      } else {
        strings[i] = string_pool(row.name);
      }
    }
  }
};

world_pools& pools() {
  // Built by the first accessor call, so static initialisers in other files can use a pool
  // whatever order they run in.
  static world_pools instance;
  return instance;
}

}  // namespace

page_mempool& prop_block_pool() { return pools().prop_blocks; }
mempool& road_splines_pool() { return pools().road_splines; }
async_mempool& npc_sound_info_pool() { return pools().npc_sound; }
mempool& logging_events_pool() { return pools().logging_events; }
// The id indexes the array directly and must be below WORLD_STRINGS_COUNT.
string_pool& world_string_pool(world_string_pool_id id) { return pools().strings[id]; }
mempool& destruction_materials_pool() { return pools().destruction_materials; }
page_mempool& mover_state_pages() { return pools().mover_state; }
page_mempool& destroyable_shape_pages() { return pools().destroyable_shapes; }
page_mempool& explosion_pages() { return pools().explosions; }
