#pragma once
// Squads for the AI's small scenes: the two-member definition "pair", the members' view the squads
// read, and a squad with orders made in the scene's zone.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "ai/npc_ai_info.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/npc.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/level_objects/squad_hooks.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace goal_scenes {

// Squads see their members as the game shows them.
inline void squad_scene_members_install() {
  squad_object_hooks_get().member = [](object_handle handle, squad_member_view* out) {
    human* h = human_from_handle(handle);
    if (!h) return false;
    *out = squad_member_view{};
    out->npc = h->subtype == OBJECT_SUBTYPE_NPC;
    out->alive = !h->is_dead();
    out->being_destroyed = h->is_being_destroyed();
    out->team = h->team;
    out->position = h->position;
    out->vehicle = h->vehicle_handle;
    return true;
  };
}

// A squad of the two-member definition "pair" at `p` with orders of the kind and the target; the
// members join in order (the first leads). The orders' id is kept in `orders` for the tear-down.
inline object_squad* squad_scene_create(world* w, world_zone* zone, const vector3& p, int kind,
                                        std::initializer_list<npc*> members, object* target,
                                        std::vector<int32_t>* orders) {
  prop_block block;
  const float xyz[3] = {p.x, p.y, p.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  const int32_t index = squad_definition_index_of("pair");
  prop_block_set_value(&block, pk_squad_def_index.hash, &index, 4);
  object_squad* s =
      squad_from_object(object_create(w, object_type_id("object_squad"), &block, zone, OBJECT_HANDLE_NONE));
  EXPECT_NE(s, nullptr) << thread_scratch_text();
  if (!s) return nullptr;
  orders_info o;
  o.kind = kind;
  o.team = 0;
  o.target = target ? target->handle : OBJECT_HANDLE_NONE;
  o.position = target ? target->position : p;
  s->orders = orders_create(o);
  orders->push_back(s->orders);
  EXPECT_NE(s->orders, -1);
  for (npc* m : members) {
    squad_add_member(s, m->handle);
    m->ai_info->squad = s->handle;
  }
  if (members.size() > 0) s->leader = (*members.begin())->handle;
  return s;
}

// The two-member squad definition the scenes' squads use.
inline void squad_scene_definitions_load() {
  squad_tables_clear();
  xml_node* t = xtbl_open_text(
      "<root><Table><Squads><Name>pair</Name><team_name>VIZ</team_name><member_count>2</member_count></Squads>"
      "</Table></root>");
  ASSERT_NE(t, nullptr);
  squad_definitions_load_from(t);
  xtbl_close(t);
}

}  // namespace goal_scenes
