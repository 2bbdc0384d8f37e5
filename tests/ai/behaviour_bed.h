#pragma once
// The behaviour test bed: characters with AI records in a world of one zone (the awareness
// fixture), the physics world with a flat ground and boxes, a walkable foot mesh over the ground,
// weapon rows (a rifle, a melee club and a sniper rifle) that characters are armed with, facts
// written into their awareness, and the behaviour rows of the action registry: a step runner that
// plans a goal (or adopts a given plan) and runs the executor think by think, with a trace of every
// phase it runs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/action_registry_build.h"
#include "ai/behaviour_rows.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "ai/planner/world_state.h"
#include "characters/equipment_services.h"
#include "characters/human_equipment.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/nav_fixture.h"
#include "tests/weapons/weapon_rows.h"
#include "weapons/weapon.h"
#include "world/inventory_items.h"
#include "world/zone_physics.h"

namespace behaviour_bed {

inline const weapon_info* row_of(object* o) {
  weapon* w = weapon_from_object(o);
  return w ? w->winfo : nullptr;
}

class armed_test : public awareness_testing::awareness_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    awareness_test::SetUp();
    ai_behaviour_rows_enable(true);
    ASSERT_TRUE(weapon_rows_load(weapon_record("rifle", 2) + weapon_record("club", 3, "<Ammo_Type>melee</Ammo_Type>") +
                                 weapon_record("sniper", 4)))
        << thread_scratch_text();
    weapon_info_lookup_install(weapon_info_of_handle);
    equipment_services_get().weapon_row_of = row_of;
  }
  void TearDown() override {
    ai_phase_listener_set(nullptr);
    for (human* h : armed_) {
      if (h && h->subtype == OBJECT_SUBTYPE_NPC && static_cast<npc*>(h)->ai_info)
        ai_plan_clear(&static_cast<npc*>(h)->ai_info->planner);  // no phase runs: the rows may be gone
    }
    if (registry_built_) ai_action_registry_release();
    registry_built_ = false;
    ai_behaviour_rows_enable(false);
    for (human* h : armed_) {
      if (!h) continue;
      h->inventory = h->equipped_entry = nullptr;
    }
    equipment_services_reset();
    weapon_info_lookup_install(nullptr);
    awareness_test::TearDown();
    physics_entity_remove_flush();
    weapon_table_main_clear();
    for (kit_object_id id : boxes_) {
      kit_world_remove_body(physics_world_get(), id);
      kit_object_remove_reference(id);
    }
    boxes_.clear();
    if (ground_ != KIT_NO_OBJECT) {
      zone_terrain_body_set(7, 7, BODY_NONE);
      kit_world_remove_body(physics_world_get(), ground_);
      kit_object_remove_reference(ground_);
      ground_ = KIT_NO_OBJECT;
    }
    grid_.reset();
  }

  // A new weapon of the row in the character's hand (the only entry of its inventory), loaded with
  // `rounds` (-1 keeps the new magazine).
  weapon* arm(human* n, const char* row, int32_t rounds = -1) {
    prop_block block;
    EXPECT_TRUE(weapon_create_props_init(&block, n->position, matrix33(), weapon_info_find(row)));
    weapon* w = weapon_from_object(object_create(w_, object_type_id("weapon"), &block, zone_, OBJECT_HANDLE_NONE));
    prop_block_free(&block);
    EXPECT_NE(w, nullptr) << thread_scratch_text();
    if (!w) return nullptr;
    if (rounds >= 0) weapon_set_clip_ammo(w, rounds);
    inventory_entry& e = entries_[entry_count_++ % ENTRIES];
    e = inventory_entry{};
    e.next = e.previous = &e;
    e.held = w->handle;
    n->inventory = n->equipped_entry = &e;
    armed_[armed_count_++ % ENTRIES] = n;
    return w;
  }
  ai_awareness_entry* know(npc* n, human* about, int kind) {
    return ai_awareness_new_entry(aw(n), about->handle, kind, OBJECT_TYPE_HUMAN, about->position, 1.0f, 0);
  }

  // A walkable square of 2 m foot cells `half` metres about the origin on a flat ground body at
  // the origin's height (the terrain the standing tests read).
  void walkable(float half = 24.0f) {
    grid_ = std::make_unique<nav_test_zone>(
        nav_grid{origin_.x - half, origin_.z - half, origin_.x + half, origin_.z + half, 2.0f, origin_.y});
    kit_height_field_info field;
    field.width = field.depth = 8;
    field.heights = heights_;
    field.scale = {73.0f, 1.0f, 73.0f};
    kit_body_info body;
    body.shape = kit_shape_create_height_field(field);
    body.position = {-511.0f, origin_.y, 0.0f};
    body.motion_type = KIT_MOTION_FIXED;
    body.filter_info = COLLISION_INFO_ZONE;
    ground_ = kit_body_create(body);
    kit_shape_remove_reference(body.shape);
    EXPECT_TRUE(kit_world_add_body(physics_world_get(), ground_, false)) << kit_last_error();
    zone_terrain_body_set(7, 7, ground_);
  }
  // A fixed box `half` wide each way, centred `offset` from the origin.
  kit_object_id box(vector3 offset, vector3 half) {
    kit_body_info body;
    body.shape = kit_shape_create_box({half.x, half.y, half.z}, 0.0f);
    const vector3 at = origin_ + offset;
    body.position = {at.x, at.y, at.z};
    body.motion_type = KIT_MOTION_FIXED;
    body.filter_info = COLLISION_INFO_ZONE;
    const kit_object_id id = kit_body_create(body);
    kit_shape_remove_reference(body.shape);
    EXPECT_TRUE(kit_world_add_body(physics_world_get(), id, false)) << kit_last_error();
    boxes_.push_back(id);
    return id;
  }

  // ---- the step runner and its phase trace ----
  struct phase_record {
    int think;
    object_handle npc;
    std::string action;  // the display name
    int phase;
    int status;
  };
  // Plans the goal for the NPC now (true when a plan was adopted).
  static bool plan(npc* n, const ai_goal* goal) {
    if (!n || !n->ai_info || !goal) return false;
    ai_planner_state& p = n->ai_info->planner;
    ai_goal_context context = ai_goal_context_init(goal);
    if (!const_cast<ai_goal*>(goal)->before_planning(context, n)) return false;
    if (!ai_plan_for_goal(&p, ai_compute_world_state(n), goal, context)) return false;
    p.current_goal = goal;
    return true;
  }
  // Adopts the given steps as the NPC's plan (the old one ends first).
  static bool adopt(npc* n, std::initializer_list<const ai_action*> steps) {
    if (!n || !n->ai_info) return false;
    ai_planner_state& p = n->ai_info->planner;
    ai_finish_plan_step(&p, false, nullptr);
    for (const ai_action* a : steps)
      if (!a || !ai_plan_append(&p, a)) return false;
    p.phase = AI_PHASE_ENTER;
    p.step_ticks = 0;
    return true;
  }
  // Runs the executor for `thinks` thinks of `ms` each (the clock advances before each); stops
  // early when the plan ends. The thinks run.
  int run(npc* n, int thinks, int32_t ms = 100) {
    int done = 0;
    for (; done < thinks && n && n->ai_info && n->ai_info->planner.plan; ++done) {
      awareness_testing::advance_ms(ms);
      think = ++think_count;
      ai_run_plan_step(&n->ai_info->planner);
    }
    return done;
  }
  static const ai_action* action_named(const char* class_name) {
    const int index = ai_action_row_find(class_name);
    return index >= 0 ? ai_actions().actions[index] : nullptr;
  }
  // The phases traced for the NPC with that display name (all NPCs with null).
  std::vector<phase_record> phases_of(const npc* n, const char* action = nullptr) const {
    std::vector<phase_record> out;
    for (const phase_record& r : trace())
      if ((!n || r.npc == n->handle) && (!action || r.action == action)) out.push_back(r);
    return out;
  }
  static std::vector<phase_record>& trace() {
    static std::vector<phase_record> t;
    return t;
  }
  static void trace_phase(const npc* n, const ai_action* a, int phase, int status) {
    trace().push_back(
        {think, n ? n->handle : OBJECT_HANDLE_NONE, a && a->display_name ? a->display_name : "", phase, status});
  }
  // Builds the registry and starts the trace (the bed's tests that run plans call it first).
  void start_planner() {
    ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
    registry_built_ = true;
    ai_plan_step_pool_init();
    trace().clear();
    think = think_count = 0;
    ai_phase_listener_set(trace_phase);
  }

  static constexpr int ENTRIES = 8;
  inventory_entry entries_[ENTRIES];
  int entry_count_ = 0;
  human* armed_[ENTRIES] = {};
  int armed_count_ = 0;
  std::unique_ptr<nav_test_zone> grid_;
  float heights_[64] = {};
  kit_object_id ground_ = KIT_NO_OBJECT;
  std::vector<kit_object_id> boxes_;
  bool registry_built_ = false;
  static inline int think = 0;
  static inline int think_count = 0;
};

// One guard at the origin that plans: the goal table built and the planner started.
class thinker_test : public armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
    start_planner();
    n_ = thinker({}, "guard");
    ASSERT_NE(n_, nullptr);
  }
  void TearDown() override {
    armed_test::TearDown();
    ai_goal_table_release();
  }
  npc* n_ = nullptr;
};

}  // namespace behaviour_bed
