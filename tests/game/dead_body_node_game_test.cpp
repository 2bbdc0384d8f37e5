// A character spawn node marked "dead_body" makes its character and kills it at once: the body lies
// at the node as the node's character, the node keeps it while it is dead (it makes no other), and
// the demo guard standing near it comes to know the body as a corpse. A plain node beside it makes
// a living character.
#include <iterator>

#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 120, SPAWN_FRAME = 12;  // 4 s: two corpse scans of the guard at least

struct node_case {
  bool dead_body;
  float side;  // metres beside the guard, along x
};
const node_case G_CASES[] = {{true, 3.0f}, {false, -3.0f}};

// Per case, from NOTE_CASES on: the node made its character; it is dead; it is the node's
// character; a later spawn answered the same character; the guard knows it as a corpse.
constexpr int NOTE_CASES = 2, MADE = 0, DEAD = 1, NODES_OWN = 2, KEPT = 3, CORPSE_KNOWN = 4, NOTES_PER_CASE = 5;
object_handle g_nodes[std::size(G_CASES)] = {};
object_handle g_made[std::size(G_CASES)] = {};

object_npc_spawn_node* place_node(const node_case& c, const vector3& at) {
  prop_block block;
  prop_block_set_transform(&block, pk_op, at, matrix33());
  prop_block_add_string("Demo Guards", &block, pk_spawn_set);
  const uint8_t dead = c.dead_body ? 1 : 0;
  prop_block_set_value(&block, pk_dead_body.hash, &dead, sizeof dead);
  object* o =
      object_create(&world_main(), object_type_id("object_npc_spawn_node"), &block, nullptr, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  return npc_spawn_node_from_object(o);
}

bool knows_corpse(npc* guard, object_handle body) {
  const ai_awareness* a = guard && guard->ai_info ? &guard->ai_info->awareness : nullptr;
  for (const ai_awareness_entry* e = a ? ai_awareness_head(a, AI_AW_CORPSE) : nullptr; e;
       e = ai_awareness_next_entry(a, e))
    if (e->handle == body) return true;
  return false;
}

void observe(float) {
  static_assert(NOTE_CASES + NOTES_PER_CASE * std::size(G_CASES) <= DEMO_NOTES);
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[0]);
  npc* guard = demo_guard();
  if (!guard || frame < SPAWN_FRAME) return;
  for (size_t i = 0; i < std::size(G_CASES); ++i) {
    int32_t* note = &g_demo.notes[NOTE_CASES + NOTES_PER_CASE * i];
    if (frame == SPAWN_FRAME) {
      g_demo.notes[1] = 1;
      object_npc_spawn_node* node = place_node(G_CASES[i], guard->position + vector3{G_CASES[i].side, 0.0f, 0.0f});
      if (!node) continue;
      g_nodes[i] = node->handle;
      g_made[i] = npc_spawn_node_spawn(node);
      object* made = object_from_handle(g_made[i]);
      note[MADE] = made != nullptr;
      note[DEAD] = made && made->is_dead();
      note[NODES_OWN] = made && node->npc == g_made[i];
      continue;
    }
    if (frame == SPAWN_FRAME + 30)
      if (object_npc_spawn_node* node = npc_spawn_node_from_object(object_from_handle(g_nodes[i])))
        note[KEPT] = g_made[i] != OBJECT_HANDLE_NONE && npc_spawn_node_spawn(node) == g_made[i];
    if (knows_corpse(guard, g_made[i])) note[CORPSE_KNOWN] = 1;
  }
}

class dead_body_node_demo : public demo_game {};

TEST_F(dead_body_node_demo, a_dead_body_node_makes_its_character_dead_and_the_guard_knows_the_body) {
  frame_time_us_ = 33333;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[1], 1) << "the guard was there";
  struct expected {
    int made, dead, nodes_own, kept, corpse_known;
  };
  const expected rows[] = {{1, 1, 1, 1, 1}, {1, 0, 1, 1, 0}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const int32_t* n = &r.notes[NOTE_CASES + NOTES_PER_CASE * i];
    const char* kind = G_CASES[i].dead_body ? "dead_body node" : "plain node";
    EXPECT_EQ(n[MADE], rows[i].made) << kind;
    EXPECT_EQ(n[DEAD], rows[i].dead) << kind;
    EXPECT_EQ(n[NODES_OWN], rows[i].nodes_own) << kind;
    EXPECT_EQ(n[KEPT], rows[i].kept) << kind << ": a later spawn keeps the node's character";
    EXPECT_EQ(n[CORPSE_KNOWN], rows[i].corpse_known) << kind;
  }
}

}  // namespace
