#pragma once
// A VIZ rifleman thinking with the behaviour rows on, and a Korid guard he targets 20 m ahead
// (+z), for the tests of the combat behaviours' planner actions.

#include <gtest/gtest.h>

#include "ai/action_registry_build.h"
#include "ai/behaviour_rows.h"
#include "ai/planner/action_registry.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "tests/ai/behaviour_bed.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"

namespace behaviour_bed {

class soldier_test : public armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    ai_behaviour_rows_enable(true);
    ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
    soldier_ = thinker({}, "ally");
    target_ = make_npc({0.0f, 0.0f, 20.0f}, "guard");
    ASSERT_TRUE(soldier_ && target_);
    soldier_->status.target = target_->handle;
    ASSERT_NE(arm(soldier_, "rifle"), nullptr);
    random_seed(3);
  }
  void TearDown() override {
    if (orders_ != -1) {
      orders_free_by_id(orders_);
      squad_tables_clear();
      orders_ = -1;
    }
    ai_action_registry_release();
    ai_behaviour_rows_enable(false);
    armed_test::TearDown();
  }
  // The action in the registry row of the class.
  ai_action* row(const char* class_name) { return const_cast<ai_action*>(ai_row_action(class_name)); }

  // The soldier's squad defends the comrade: the squad's leash is 7 m around him.
  void defend(npc* comrade) {
    squad_tables_clear();
    xml_node* t = xtbl_open_text(
        "<root><Table><Squads><Name>post</Name><team_name>VIZ</team_name><member_count>1</member_count></Squads>"
        "</Table></root>");
    ASSERT_NE(t, nullptr);
    squad_definitions_load_from(t);
    xtbl_close(t);
    prop_block block;
    const float xyz[3] = {comrade->position.x, comrade->position.y, comrade->position.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    const int32_t index = squad_definition_index_of("post");
    prop_block_set_value(&block, pk_squad_def_index.hash, &index, 4);
    object_squad* s =
        squad_from_object(object_create(w_, object_type_id("object_squad"), &block, zone_, OBJECT_HANDLE_NONE));
    prop_block_free(&block);
    ASSERT_NE(s, nullptr) << thread_scratch_text();
    orders_info o;
    o.kind = ORDERS_KIND_DEFEND;
    o.team = 0;
    o.target = comrade->handle;
    o.position = comrade->position;
    s->orders = orders_ = orders_create(o);
    ASSERT_NE(orders_, -1) << thread_scratch_text();
    squad_add_member(s, soldier_->handle);
    soldier_->ai_info->squad = s->handle;
  }

  npc* soldier_ = nullptr;
  npc* target_ = nullptr;
  int32_t orders_ = -1;
};

}  // namespace behaviour_bed
