// Action nodes that hand over an ambient prop, used by the demo guard: a node that gives a new
// bottle at the entry puts it into his hand and takes it away at the exit;
// a node with a bottle lying at it has him pick up that very object; a node naming a prop kind the
// table does not know fails the entry with nothing in hand.
#include <string>

#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "ai/population/ambient_props.h"
#include "characters/action_node_claims.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "tests/world/node_types_fixture.h"
#include "world/level_objects/action_node.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 20, USE_FRAME = 12;

struct node_case {
  const char* type;
  const char* prop;
  const char* creation;
};
// Per case, four notes from NOTE_CASES on: the entry's update status; the guard carries the bottle
// and its object hangs from him; the held object is the one that lay at the node; after the exit
// he carries none and the bottle is gone.
constexpr int NOTE_CASES = 3, ENTERED = 0, IN_HAND = 1, SAME_OBJECT = 2, LET_GO = 3;
const node_case G_CASES[] = {
    {"zvk_test_bottle_given", "amb_bottle", "During Entry Anim"},
    {"zvk_test_bottle_lying", "amb_bottle", "Before Entry Anim"},
    {"zvk_test_no_such_prop", "zvk_no_such_prop", "During Entry Anim"},
};

ai_action* action(const char* class_name) { return ai_actions().actions[ai_action_row_find(class_name)]; }

action_node* place_node(const char* type, const vector3& at) {
  prop_block block;
  prop_block_set_transform(&block, pk_op, at, matrix33());
  prop_block_add_string(type, &block, pk_animation_type);
  action_node* node = action_node_from_object(
      object_create(&world_main(), object_type_id("object_action_node"), &block, nullptr, OBJECT_HANDLE_NONE));
  prop_block_free(&block);
  return node;
}

void use_node(npc* guard, const node_case& c, int32_t* note) {
  note[ENTERED] = -1;
  action_node* node = place_node(c.type, guard->position);
  if (!node) return;
  action_node_restore_attachment(node);  // the bottle that lies at the node, for a type that has one
  const object_handle lying = c.creation[0] == 'B' ? node->prop : OBJECT_HANDLE_NONE;
  const object_handle h = node->handle;
  if (!human_claim_action_node(guard, &h, 1)) return;
  ai_action* enter = action("enter_action_node_action");
  ai_action* use = action("do_action_node_action");
  ai_action* leave = action("exit_action_node_action");
  if (enter->enter(guard, nullptr) != AI_STATUS_DONE) return;
  note[ENTERED] = enter->update(guard);
  const object* held = human_get_ambient_prop_item(guard);
  const object_handle held_handle = held ? held->handle : OBJECT_HANDLE_NONE;
  note[IN_HAND] =
      human_ambient_prop(guard) == ambient_prop_find("amb_bottle") && held && held->parent_handle == guard->handle;
  note[SAME_OBJECT] = lying != OBJECT_HANDLE_NONE && held_handle == lying;
  enter->exit(guard, use);
  use->enter(guard, enter);
  use->exit(guard, leave);
  leave->enter(guard, use);
  leave->exit(guard, nullptr);
  const object* after = object_from_handle(held_handle);
  note[LET_GO] = human_ambient_prop(guard) == nullptr && (!after || after->is_being_destroyed());
  human_release_action_node(guard, h);
}

void observe(float) {
  static_assert(NOTE_CASES + 4 * std::size(G_CASES) <= DEMO_NOTES);
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[0]);
  demo_guards_at_peace();
  npc* guard = demo_guard();
  if (frame != USE_FRAME || !guard) return;
  g_demo.notes[1] = 1;
  std::string records;
  for (const node_case& c : G_CASES)
    records += node_type_record(c.type, "allow_korrid allow_viz reusable", node_anim_state(1, 2),
                                std::string("<ambinet_prop_info><ambient_prop_type>") + c.prop +
                                    "</ambient_prop_type><prop_creation_time>" + c.creation +
                                    "</prop_creation_time><prop_removal_time>Exit Animation</prop_removal_time>"
                                    "</ambinet_prop_info>");
  g_demo.notes[2] = node_types_load(records);
  for (size_t i = 0; i < std::size(G_CASES); ++i) use_node(guard, G_CASES[i], &g_demo.notes[NOTE_CASES + 4 * i]);
}

class action_node_prop_demo : public demo_game {};

TEST_F(action_node_prop_demo, the_guard_is_given_or_picks_up_the_nodes_bottle_and_lets_it_go_at_the_exit) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[1], 1) << "the guard was there";
  ASSERT_EQ(r.notes[2], 3) << "the three node types loaded";
  struct expected {
    int entered, in_hand, same_object, let_go;
  };
  const expected rows[] = {{AI_STATUS_RUNNING, 1, 0, 1}, {AI_STATUS_RUNNING, 1, 1, 1}, {AI_STATUS_FAILED, 0, 0, 1}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const int32_t* n = &r.notes[NOTE_CASES + 4 * i];
    const char* type = G_CASES[i].type;
    EXPECT_EQ(n[ENTERED], rows[i].entered) << type;
    EXPECT_EQ(n[IN_HAND], rows[i].in_hand) << type;
    EXPECT_EQ(n[SAME_OBJECT], rows[i].same_object) << type;
    EXPECT_EQ(n[LET_GO], rows[i].let_go) << type;
  }
}

}  // namespace
