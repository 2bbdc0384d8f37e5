#pragma once
// A row of the program's character table for tests that create humans: humans are created with a
// block naming their row ("npc_type"), and a block without a known row makes none.

#include <cstdint>

#include "base/mempool.h"
#include "base/xtbl.h"
#include "characters/character_table.h"
#include "tests/characters/demo_anim_set.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

constexpr const char* TEST_CHARACTER_ROW = "test_human";

// Loads the test row into the character table unless it is there already.
inline bool character_row_load() {
  if (!demo_anim_set_load()) return false;
  if (character_info_find(TEST_CHARACTER_ROW)) return true;
  alignas(16) static uint8_t buffer[1 << 14];
  static mempool pool{buffer, sizeof buffer, "test character rows", 8};
  character_tables_clear();
  pool.reset();
  xml_node* parsed = xtbl_open_text(
      "<root><Table><Character><Name>test_human</Name><Model><Filename>t.cmesh_pc</Filename></Model>"
      "<Rig><Filename>t</Filename></Rig><Anim_Set>demo_human</Anim_Set><Team>VIZ</Team><max_hit_points>100</"
      "max_hit_points>"
      "<knock_down_hits>1</knock_down_hits><Flags></Flags><Sex>Male</Sex><Inventory></Inventory></Character>"
      "</Table></root>");
  if (!parsed) return false;
  const bool ok = character_table_read(parsed, "test characters", &pool, true);
  xtbl_close(parsed);
  return ok && character_info_find(TEST_CHARACTER_ROW);
}

// Names the test row in a creation block.
inline void character_block(prop_block* block) { prop_block_add_string(TEST_CHARACTER_ROW, block, pk_npc_type); }
