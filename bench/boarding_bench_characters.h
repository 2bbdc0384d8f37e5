#pragma once
// Characters for the boarding benchmarks: the character table (the demo guard's row) and the
// animation sets its row names, read from the data folder as the game loads them, and guards made
// in a zone of their own (no rig: no character containers are loaded here).

#include "base/cfile.h"
#include "base/mempool.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_instance.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_tables.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "tests/build_paths.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace boarding_bench {

inline bool load_character_rows() {
  static bool loaded = false;
  if (loaded) return true;
  cf_init(build_paths::data_dir().c_str());
  // The game's start-up steps for the animation layer, in its order: the controllers' free ring
  // ("animation triggers"), the library and its instances, then the tables. Without the ring no
  // character gets an animation controller, so none can be made.
  anim_controllers_startup_step();
  anim_lib_init();
  anim_instances_init();
  anim_tables_startup_step();
  static static_mempool pool{4u << 20, "bench character rows"};
  loaded = character_tables_load(-1, &pool) && character_info_find("zvk_demo_guard");
  return loaded;
}

// A demo guard standing at the point, in the zone of the object `beside` (the bench's cars stand
// in a zone of their own); null when it cannot be made.
inline human* make_guard(const vector3& at, const object* beside) {
  world_zone* zone = beside ? zone_from_handle(beside->handle, &world_main()) : nullptr;
  prop_block block;
  float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string("zvk_demo_guard", &block, pk_npc_type);
  human* h = human_of(object_create(&world_main(), object_type_id("npc"), &block, zone, OBJECT_HANDLE_NONE));
  prop_block_free(&block);
  return h;
}

}  // namespace boarding_bench
