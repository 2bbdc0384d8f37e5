/*
 * Sets up the characters' awareness and connects it to the movement requests and the world-state
 * computation. The install builds the fact pool and the tables before it fills the hooks that read
 * them. After that the frame pass steps the tables and then runs the building search, and leaving
 * a world clears both the tables and the building queue.
 */
#include "game/awareness_wiring.h"

#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/los_table.h"
#include "ai/perception/target_acquisition.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/world_state_hooks.h"
#include "ai/population/ambient_props.h"
#include "ai/reactions/investigation.h"
#include "app/gameplay_tables.h"
#include "characters/ai_services.h"
#include "characters/human.h"
#include "characters/human_look.h"
#include "world/world.h"

namespace {

constexpr uint32_t BUILDING_WIDE_REACH = 0x10;  // the building's flag bit 4: a reach of 15 m

// The first "building" fact marked unsafe: its object's box and reach.
bool unsafe_building(const npc_ai_info* info, vector3* bbox_min, vector3* bbox_max, bool* wide) {
  if (!info) return false;
  const ai_awareness_filter unsafe{AI_AW_F_BUILDING_UNSAFE, 0, 0};
  const ai_awareness_entry* e = ai_awareness_find_match(&info->awareness, AI_AW_BUILDING, unsafe, -1);
  // The fact keeps a handle rather than a pointer, so a building that no longer resolves gives
  // null and the answer is false, with the outputs untouched.
  object* building = e ? object_from_handle(e->handle) : nullptr;
  if (!building) return false;
  building->get_world_bbox(bbox_min, bbox_max);
  // The reach is optional and may be null, but both box corners must be valid pointers.
  if (wide) *wide = (e->flags & BUILDING_WIDE_REACH) != 0;
  return true;
}

bool world_left(int) {
  ai_los_tables_clear();
  ai_building_queue_clear();
  return true;
}

}  // namespace

void awareness_frame_pass(float) {
  ai_los_frame();
  ai_target_building_pass();
}

void awareness_world_state_install() {
  world_state_hooks& w = world_state_hooks_get();
  w.first_contact_with_target = ai_awareness_first_contact_with_target;
  w.knows_enemy_location = ai_awareness_knows_enemy_location;
  w.ally_near = ai_awareness_ally_near;
  w.last_contact_age = ai_awareness_last_contact_age;
  w.at_guard_post = ai_npc_at_guard_post;
  w.in_convoy = ai_npc_in_convoy;
  w.holds_ambient_prop = ai_npc_holds_ambient_prop;
  w.disturbance_to_look_at = ai_npc_disturbance_to_look_at;
}

bool awareness_wiring_install() {
  ai_awareness_pool_init();
  ai_los_tables_init();
  ai_move_hooks_get().unsafe_building = unsafe_building;
  awareness_world_state_install();
  // The result reports only whether the world-left hook was added; the steps before it return
  // nothing that is checked here.
  return gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LEFT, "ai pair table", world_left);
}
