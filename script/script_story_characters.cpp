/*
 * Keeps a small table of name checksums, each with the handle of the human who currently bears the
 * name. A refresh drops handles that no longer lead to a non-player human and then fills the empty
 * entries from the world's list; a lookup only reads the table.
 */
#include "script/script_story_characters.h"

#include "base/hash.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "world/human_actor.h"
#include "world/world.h"

namespace {

constexpr const char* NAMES[SCRIPT_STORY_CHARACTERS] = {"Varuzad", "ZVCommander", "RizOzad",          "Zor",
                                                        "Vodivo",  "Zuva",        "VIZ_Dovudiz_Azavu"};

struct story_entry {
  uint32_t checksum = 0;
  uint32_t handle = 0xffffffffu;
};
story_entry g_entries[SCRIPT_STORY_CHARACTERS];
bool g_filled = false;

// Both public calls start here, so the table is built on first use and again after a clear.
void fill_once() {
  if (g_filled) return;
  for (int i = 0; i < SCRIPT_STORY_CHARACTERS; ++i) g_entries[i] = {name_crc(NAMES[i]), 0xffffffffu};
  g_filled = true;
}

bool is_npc(uint32_t handle) {
  const object* obj = object_from_handle(handle);
  return obj && obj->type == OBJECT_TYPE_HUMAN && obj->subtype == OBJECT_SUBTYPE_NPC;
}

void give_to_first_unheld(uint32_t checksum, uint32_t handle) {
  for (story_entry& e : g_entries)
    if (e.handle == 0xffffffffu && e.checksum == checksum) {
      e.handle = handle;
      return;
    }
}

}  // namespace

void script_story_characters_refresh() {
  fill_once();
  // Stale handles go first, so that an entry can find its replacement in the same refresh.
  for (story_entry& e : g_entries)
    if (e.handle != 0xffffffffu && !is_npc(e.handle)) e.handle = 0xffffffffu;
  for (int i = 0; i < human_count(); ++i) {
    const human* h = dynamic_cast<const human*>(human_at(i));
    if (h && h->info) give_to_first_unheld(h->info->name_checksum, h->handle);
  }
}

uint32_t script_story_character_find(const char* name) {
  fill_once();
  if (!name) return 0xffffffffu;
  const uint32_t checksum = name_crc(name);
  for (const story_entry& e : g_entries)
    if (e.checksum == checksum) return e.handle;
  return 0xffffffffu;
}

// The old handles stay in place, but the next refresh or lookup overwrites them before reading
// any.
void script_story_characters_clear() { g_filled = false; }
