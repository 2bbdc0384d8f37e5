#pragma once
// What the headless scene tests share: a record in memory shared with the forked run (the run's
// observer writes it, the test reads it after the run) with the fixture that maps it, the AI's
// pools as the level goes, a hash of the places a character went through, and a plan as the text
// of its steps' names.
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "ai/navigation/nav_detour_groups.h"
#include "ai/navigation/nav_repair_queue.h"
#include "ai/navigation/nav_waypoints.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/perception/los_table.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "tests/game/demo_game.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"

// A fresh record in shared memory; null when it cannot be mapped.
template <typename T>
T* scene_record_map() {
  void* shared = mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return shared == MAP_FAILED ? nullptr : new (shared) T{};
}

template <typename T>
void scene_record_unmap(T* record) {
  if (record) munmap(record, sizeof(T));
}

// A scene test's fixture: a fresh record mapped into *RECORD before each case, unmapped after.
template <typename R, R** RECORD>
class scene_record_game : public demo_game {
 protected:
  void SetUp() override {
    *RECORD = scene_record_map<R>();
    ASSERT_NE(*RECORD, nullptr);
  }
  void TearDown() override {
    scene_record_unmap(*RECORD);
    *RECORD = nullptr;
  }
};

// The AI's and the navigation's pools at the level's release, each with its count when nothing
// holds an entry: records, plan steps, awareness entries, line-of-sight requests and results,
// waypoints, detour groups and vertices, the repair queue.
constexpr int SCENE_POOLS = 9;
inline const int32_t SCENE_POOLS_EMPTY[SCENE_POOLS] = {
    0, AI_PLAN_STEP_POOL_SIZE, AI_AWARENESS_POOL_SIZE, 0, 0, NAV_PATH_POINTS_MAX, 0, NAV_DETOUR_VERTICES, 0};
inline void scene_pools_take(int32_t* out) {
  const int32_t counts[SCENE_POOLS] = {
      npc_ai_infos_used(),        ai_plan_steps_free(),       ai_awareness_pool_free_count(),
      ai_los_requests_used(),     ai_los_results_used(),      nav_waypoints_free_count(),
      nav_detour_groups_in_use(), nav_detour_vertices_free(), nav_repair_queue_count()};
  std::memcpy(out, counts, sizeof counts);
}

// The hash with the value's four bytes mixed in (FNV-1a).
inline uint32_t scene_hash_mix(uint32_t hash, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) hash = (hash ^ ((bits >> (8 * i)) & 0xffu)) * 16777619u;
  return hash;
}

// The first squad whose orders target the object (as "squad_place" gives them), null for none.
inline object_squad* scene_squad_with_orders_on(object_handle target) {
  object_squad* found = nullptr;
  squads_each([&](object_squad* s) {
    const orders* o = orders_from_id(s->orders);
    if (!found && o && o->target == target) found = s;
  });
  return found;
}

// The plan's steps by their display names, ", " between them.
inline std::string scene_plan_text(const ai_planner_state& p) {
  std::string names;
  for (int i = 0; i < ai_plan_length(&p); ++i) {
    const ai_action* a = ai_plan_action_at(&p, i);
    names += std::string(i ? ", " : "") + (a && a->display_name ? a->display_name : "?");
  }
  return names;
}
