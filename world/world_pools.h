#pragma once
// The named memory pools and string pools the world modules build before the program's entry.
// Owners that are not built yet take theirs by id when they come.

#include "base/mempool.h"
#include "base/mempool_page.h"
#include "base/string_pool.h"

constexpr size_t PROP_BLOCK_POOL_SIZE = 65536;
constexpr size_t PROP_BLOCK_POOL_PAGE = 1024;
constexpr size_t ROAD_SPLINES_POOL_SIZE = 141680;
constexpr size_t NPC_SOUND_INFO_POOL_SIZE = 10240;
constexpr size_t LOGGING_EVENTS_POOL_SIZE = 16384;

// Data of every owning property block (pages of 1024 bytes).
page_mempool& prop_block_pool();
mempool& road_splines_pool();
async_mempool& npc_sound_info_pool();
mempool& logging_events_pool();

// String pools; the first four have static buffers, the others get theirs from their owners
// (string_pool::attach). The last three have an empty name.
enum world_string_pool_id {
  WORLD_STRINGS_DISTRICT_NAMES,
  WORLD_STRINGS_DISTRICT_THUMBNAILS,
  WORLD_STRINGS_DISTRICT_RADIO_LINES,
  WORLD_STRINGS_PERSONA_NAMES,
  WORLD_STRINGS_GAMEPLAY_PROPERTY_NAMES,
  WORLD_STRINGS_VEHICLE_INTERACTION,
  WORLD_STRINGS_AMBIENT_SPAWN,
  WORLD_STRINGS_SPAWN_GROUPS,
  WORLD_STRINGS_SPAWN_RESOURCES,
  WORLD_STRINGS_ACTION_NODES,
  WORLD_STRINGS_AIR_STRIKE_DEFENSE,
  WORLD_STRINGS_CONVOYS,
  WORLD_STRINGS_COURIERS,
  WORLD_STRINGS_SQUAD_DEFS,
  WORLD_STRINGS_HUMAN_HAP,
  WORLD_STRINGS_HUMAN_INFO,
  WORLD_STRINGS_HANDBOOK,
  WORLD_STRINGS_DEMOLITIONS_MASTER,
  WORLD_STRINGS_HOUSE_ARREST,
  WORLD_STRINGS_ROADBLOCKS,
  WORLD_STRINGS_COUNT
};
string_pool& world_string_pool(world_string_pool_id id);

// Unnamed pools whose owners attach their buffers later.
mempool& destruction_materials_pool();
page_mempool& mover_state_pages();
page_mempool& destroyable_shape_pages();
page_mempool& explosion_pages();
