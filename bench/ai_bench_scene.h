#pragma once
// The AI benchmarks' common scene: the game's wiring with the AI's sensing and reactions, one
// standing animation set, two character types ("viz" of team VIZ and "korid" of team Korid, hostile
// to each other), characters placed from the npc class, the AI's view tweaks, and the per-frame
// statistics (mean, 99th percentile).

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/perception/ai_tweaks.h"
#include "base/cfile.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "bench/bench_wiring.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_tables.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_classes.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "game/ai_services_wiring.h"
#include "game/alerts_wiring.h"
#include "game/awareness_wiring.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_world.h"
#include "tests/ai/view_tweaks.h"
#include "tests/characters/demo_anim_set_tables.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"
#include "world/world_zone.h"

inline const char* const AI_BENCH_CHARACTERS =
    "<root><Table>"
    "<Character><Name>korid</Name><Model><Filename>g.cmesh_pc</Filename></Model><Rig><Filename>g</Filename>"
    "</Rig><Anim_Set>demo_human</Anim_Set><Team>Korid</Team><max_hit_points>100</max_hit_points><knock_down_hits>1</"
    "knock_down_hits>"
    "<Flags></Flags><Sex>Male</Sex><Inventory></Inventory></Character>"
    "<Character><Name>viz</Name><Model><Filename>a.cmesh_pc</Filename></Model><Rig><Filename>g</Filename>"
    "</Rig><Anim_Set>demo_human</Anim_Set><Team>VIZ</Team><max_hit_points>100</max_hit_points><knock_down_hits>1</"
    "knock_down_hits>"
    "<Flags></Flags><Sex>Male</Sex><Inventory></Inventory></Character>"
    "</Table></root>";

// The characters' animation set of one standing state, written as tables into a folder of its own
// and loaded (a character instance needs its set).
inline bool ai_bench_anim_set_load() {
  if (anim_controllers_free_count() == 0) anim_controllers_init();
  if (anim_set_find(DEMO_ANIM_SET)) return true;
  char folder[] = "/tmp/zvk_ai_bench_XXXXXX";
  if (!mkdtemp(folder)) return false;
  const auto table = [&](const char* name, const std::string& records) {
    const std::string path = std::string(folder) + "/" + name;
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return;
    fprintf(f, "<root><Table>%s</Table></root>", records.c_str());
    fclose(f);
  };
  demo_anim_set_tables_write(table);
  char saved[4096] = {};
  if (!getcwd(saved, sizeof saved) || chdir(folder) != 0) return false;
  cf_init(folder);
  anim_set_tables_clear();
  anim_tables_init();
  const bool loaded = anim_set_tables_load(-1) && anim_set_find(DEMO_ANIM_SET);
  cf_shutdown();
  return chdir(saved) == 0 && loaded;
}

// The game's hook tables, the physics world, the AI's wiring (sensing, the pair table and the
// reactions that turn sightings into facts), the animation set and the two character types read
// into `table_pool`; VIZ and Korid hostile to each other; the view tweaks at the tweak table's
// values. False with a reason.
inline bool ai_bench_world_init(mempool* table_pool) {
  human_classes_install();  // the game's registration may have installed them already
  if (!bench_wiring_install() || !world_module_init()) return false;
  msg_set("%s", "");
  static kit_world* physics = physics_world_init();
  if (!physics) return false;
  static const bool wired = ai_services_wiring_install() && awareness_wiring_install() && alerts_wiring_install();
  if (!wired || !ai_bench_anim_set_load()) return false;
  character_tables_clear();
  const xml_node* parsed = xtbl_open_text(AI_BENCH_CHARACTERS);
  int refused = 0;
  if (!parsed || !character_table_read(parsed, "bench", table_pool, true, &refused)) return false;
  xtbl_close(parsed);
  if (refused > 0 || !character_info_find("korid")) {
    msg_set("ai bench: %d character entries refused", refused);
    return false;
  }
  team_set_attitude(TEAM_VIZ, ATTITUDE_HOSTILE, TEAM_KORID);
  team_set_attitude(TEAM_KORID, ATTITUDE_HOSTILE, TEAM_VIZ);
  ai_view_tweaks_set();
  return true;
}

// The scene's zone, its objects counted as created, and the ground point at its centre.
inline world_zone* ai_bench_zone(world* w, vector3* origin) {
  world_zone* zone = world_zone_add(w, "terr_07_07");
  if (!zone) return nullptr;
  zone->state = ZONE_STATE_OBJECTS_CREATED;
  *origin = (zone->bounds_min + zone->bounds_max) * 0.5f;
  origin->y = 0.0f;
  return zone;
}

// A character of the type ("viz", "korid") from the class ("npc", "player": a player record that is
// not the local player senses and is sensed as any other human) standing at the point, facing the
// yaw, active.
inline human* ai_bench_place(world* w, world_zone* zone, const char* class_name, const char* type, const vector3& at,
                             float yaw) {
  prop_block block;
  float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string(type, &block, pk_npc_type);
  object* o = object_create(w, object_type_id(class_name), &block, zone, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  human* h = o ? human_from_handle(o->handle) : nullptr;
  if (!h) return nullptr;
  const character_info* info = character_info_find(type);
  h->hit_points = 100.0f;
  if (info) h->team = info->team;
  h->human_flags[1] |= HUMAN_F1_ACTIVE;
  h->orientation.forward = {std::sin(yaw), 0.0f, std::cos(yaw)};
  h->orientation.right = {std::cos(yaw), 0.0f, -std::sin(yaw)};
  return h;
}

// A non-player character of the type at the point.
inline npc* ai_bench_place_npc(world* w, world_zone* zone, const char* type, const vector3& at, float yaw) {
  human* h = ai_bench_place(w, zone, "npc", type, at, yaw);
  return h ? npc_from_handle(h->handle) : nullptr;
}

// A seeded uniform number in [0, 1).
// A fixed box body of the zone's collision layer in the physics world (a crate, a wall, the
// ground); KIT_NO_OBJECT when the kit refused it.
inline kit_object_id ai_bench_fixed_box(const vector3& at, const vector3& half) {
  kit_body_info body;
  body.shape = kit_shape_create_box({half.x, half.y, half.z}, 0.0f);
  body.position = {at.x, at.y, at.z};
  body.motion_type = KIT_MOTION_FIXED;
  body.filter_info = COLLISION_INFO_ZONE;
  const kit_object_id id = kit_body_create(body);
  kit_shape_remove_reference(body.shape);
  if (id != KIT_NO_OBJECT) kit_world_add_body(physics_world_get(), id, false);
  return id;
}

inline float ai_bench_unit(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
}
