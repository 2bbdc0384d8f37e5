// The highlight table in the running demo (headless), over the world's own objects: the default
// mode's rules (a yellow indicator for an object, the squad's own record for a squad, an outline in
// the local party mode), the colour rows, an object that keeps its first record, the lookup, the
// full table, a squad's highlight handed to its members by the update and taken from them with the
// squad's removal, and the console command that lists an object in bracket mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/gameflow.h"
#include "base/console.h"
#include "base/message.h"
#include "tests/game/demo_game.h"
#include "ui/highlights.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_life.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr object_handle GUARD = 0x88000030;
// The squad the observer places beside the player start, the frame it does so and the frame the
// table is watched at (frames of play; the run's frame count takes in the loading frames too).
constexpr const char* SQUAD_LINE = "squad_place demo_tower_guards 76 10 -126 0 defend 0x88000030";
constexpr uint32_t PLACE_FRAME = 2, WATCHED_FRAME = 40, LAST_FRAME = 60;

enum object_pick { PICK_NONE, PICK_UNKNOWN, PICK_GUARD, PICK_SQUAD };

// One add on an empty table and the record it leaves (kind -2: none).
const struct add_case {
  const char* name;
  object_pick pick;
  int32_t colour, kind;
  bool party;
  int32_t want_colour, want_kind;
} ADDS[] = {
    {"an object in the default mode", PICK_GUARD, 0, HIGHLIGHT_KIND_DEFAULT, false, 1, HIGHLIGHT_KIND_INDICATOR},
    {"a squad in the default mode", PICK_SQUAD, 2, HIGHLIGHT_KIND_DEFAULT, false, 2, HIGHLIGHT_KIND_MEMBERS},
    {"an object in the party mode", PICK_GUARD, 2, HIGHLIGHT_KIND_DEFAULT, true, 2, HIGHLIGHT_KIND_OUTLINE},
    {"a squad in the party mode", PICK_SQUAD, 3, HIGHLIGHT_KIND_DEFAULT, true, 3, HIGHLIGHT_KIND_OUTLINE},
    {"brackets in a colour out of range", PICK_GUARD, 7, HIGHLIGHT_KIND_BRACKETS, false, 0, HIGHLIGHT_KIND_BRACKETS},
    {"a negative colour", PICK_GUARD, -1, HIGHLIGHT_KIND_HUMAN_MARKER, false, 0, HIGHLIGHT_KIND_HUMAN_MARKER},
    {"no handle", PICK_NONE, 1, HIGHLIGHT_KIND_INDICATOR, false, 0, -2},
    {"a handle of no object", PICK_UNKNOWN, 1, HIGHLIGHT_KIND_INDICATOR, false, 0, -2},
};
constexpr int ADD_COUNT = sizeof ADDS / sizeof ADDS[0];

enum note : int {
  NOTE_SEEN,
  NOTE_MEMBERS,  // the squad's living members
  NOTE_KEPT_KIND,
  NOTE_KEPT_COLOUR,
  NOTE_FOUND_SLOT,  // the lookup of a listed object: its slot, below 64
  NOTE_ABSENT,      // the lookup of an object without a record
  NOTE_FILLED,      // records after 64 adds of distinct objects
  NOTE_REFUSED,     // a 65th object's lookup
  NOTE_MEMBER_RECORDS,
  NOTE_MEMBER_KIND,
  NOTE_MEMBERS_AFTER,  // member records after the squad's removal
  NOTE_COUNT_AFTER,
  NOTE_COMMAND_LISTED,  // the console command's object on the bracket list
  NOTE_COMMAND_REFUSED,
  NOTE_ADDS,  // per add case: its record's colour and kind (kind -2 when none), and the count
};
static_assert(NOTE_ADDS + 3 * ADD_COUNT <= DEMO_NOTES, "the notes hold every add case");

object_handle pick(object_pick p, object_handle squad) {
  switch (p) {
    case PICK_GUARD: return GUARD;
    case PICK_SQUAD: return squad;
    case PICK_UNKNOWN: return 0x0badf00d;
    default: return OBJECT_HANDLE_NONE;
  }
}

int living_members(const object_squad* s) {
  int n = 0;
  for (int i = 0; i < s->member_count; ++i)
    if (object* m = object_from_handle(s->members[i]); m && !m->is_dead()) ++n;
  return n;
}

void observe_table(object_handle squad) {
  int32_t* notes = g_demo.notes;
  const uint32_t modes = game_mode_bits();
  for (int i = 0; i < ADD_COUNT; ++i) {
    const add_case& c = ADDS[i];
    highlight_remove_all();
    game_mode_set_bits(c.party ? modes | GAME_MODE_PARTY : modes & ~GAME_MODE_PARTY);
    const object_handle h = pick(c.pick, squad);
    highlight_add(h, c.colour, c.kind);
    const highlight_data* d = highlight_record(h);
    notes[NOTE_ADDS + 3 * i] = d ? d->colour : 0;
    notes[NOTE_ADDS + 3 * i + 1] = d ? d->kind : -2;
    notes[NOTE_ADDS + 3 * i + 2] = highlight_count();
  }
  game_mode_set_bits(modes);

  // The first record stays.
  highlight_remove_all();
  highlight_add(GUARD, 2, HIGHLIGHT_KIND_BRACKETS);
  objective_highlight_add(GUARD, 0);
  const highlight_data* kept = highlight_record(GUARD);
  notes[NOTE_KEPT_KIND] = kept ? kept->kind : -2;
  notes[NOTE_KEPT_COLOUR] = kept ? kept->colour : -2;
  notes[NOTE_FOUND_SLOT] = int32_t(objective_highlight_find(GUARD));
  notes[NOTE_ABSENT] = int32_t(objective_highlight_find(squad));

  // 64 distinct objects fill the table; a 65th is refused.
  highlight_remove_all();
  world& w = world_main();
  object_handle last = OBJECT_HANDLE_NONE;
  int added = 0;
  for (int i = 0; i < w.object_count && added <= HIGHLIGHT_CAPACITY; ++i) {
    object* o = w.objects[i];
    if (!o || o->is_dead() || squad_from_object(o)) continue;
    last = o->handle;
    if (added == HIGHLIGHT_CAPACITY) break;
    highlight_add(o->handle, 1, HIGHLIGHT_KIND_INDICATOR);
    ++added;
  }
  notes[NOTE_FILLED] = highlight_count();
  highlight_add(last, 1, HIGHLIGHT_KIND_INDICATOR);
  notes[NOTE_REFUSED] = int32_t(objective_highlight_find(last));

  // The update hands the squad's highlight to its members; the squad's removal takes them back.
  highlight_remove_all();
  objective_highlight_add(squad, 0);
  highlight_update(0.0f);
  const object_squad* s = squad_from_handle(squad);
  for (int i = 0; s && i < s->member_count; ++i)
    if (const highlight_data* d = highlight_record(s->members[i])) {
      ++notes[NOTE_MEMBER_RECORDS];
      notes[NOTE_MEMBER_KIND] = d->kind;
    }
  highlight_remove(squad);
  for (int i = 0; s && i < s->member_count; ++i)
    if (highlight_record(s->members[i])) ++notes[NOTE_MEMBERS_AFTER];
  notes[NOTE_COUNT_AFTER] = highlight_count();

  // The console command: kind 2 lists the object; a word that is no handle is refused.
  console_execute("highlight_add 0x88000030 1 2");
  int listed = 0;
  const object_handle* handles = highlight_brackets(&listed);
  notes[NOTE_COMMAND_LISTED] = listed == 1 && handles[0] == GUARD;
  console_execute("highlight_add guard 1 2");
  notes[NOTE_COMMAND_REFUSED] = console_last_line_failed();
  highlight_remove_all();
}

void observe(float) {
  static uint32_t frame = 0;
  static object_handle squad = OBJECT_HANDLE_NONE;
  ++frame;
  if (frame == PLACE_FRAME && console_execute(SQUAD_LINE)) {
    const char* answer = std::strstr(thread_scratch_text(), "squad 0x");
    if (answer) squad = static_cast<object_handle>(std::strtoul(answer + 6, nullptr, 16));
  }
  // Its members are made at once, as a forced spawn makes them.
  if (frame == PLACE_FRAME + 1)
    if (object_squad* q = squad_from_handle(squad)) squad_spawn(q, true, 0);
  if (frame != WATCHED_FRAME || !object_from_handle(GUARD)) return;
  const object_squad* s = squad_from_handle(squad);
  if (!s) return;
  g_demo.notes[NOTE_SEEN] = 1;
  g_demo.notes[NOTE_MEMBERS] = living_members(s);
  observe_table(squad);
}

class highlights_game : public demo_game {};

TEST_F(highlights_game, the_table_keeps_its_rules_over_the_worlds_objects_and_squads) {
  const demo_result r = run(nullptr, LAST_FRAME, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_SEEN], 1) << "the guard and the placed squad are there";
  ASSERT_GE(n[NOTE_MEMBERS], 2) << "the squad's members have spawned";
  for (int i = 0; i < ADD_COUNT; ++i) {
    const add_case& c = ADDS[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(n[NOTE_ADDS + 3 * i + 1], c.want_kind) << "the kind";
    if (c.want_kind == -2) {
      EXPECT_EQ(n[NOTE_ADDS + 3 * i + 2], 0) << "no record";
      continue;
    }
    EXPECT_EQ(n[NOTE_ADDS + 3 * i], c.want_colour) << "the colour";
    EXPECT_EQ(n[NOTE_ADDS + 3 * i + 2], 1) << "one record";
  }
  EXPECT_EQ(n[NOTE_KEPT_KIND], HIGHLIGHT_KIND_BRACKETS) << "a second highlight leaves the first record";
  EXPECT_EQ(n[NOTE_KEPT_COLOUR], 2);
  EXPECT_LT(n[NOTE_FOUND_SLOT], HIGHLIGHT_CAPACITY) << "the lookup finds the record's slot";
  EXPECT_EQ(n[NOTE_ABSENT], int32_t(HIGHLIGHT_NONE)) << "the lookup of an object without a record";
  EXPECT_EQ(n[NOTE_FILLED], HIGHLIGHT_CAPACITY) << "64 records fit";
  EXPECT_EQ(n[NOTE_REFUSED], int32_t(HIGHLIGHT_NONE)) << "a full table refuses the 65th";
  EXPECT_EQ(n[NOTE_MEMBER_RECORDS], n[NOTE_MEMBERS]) << "every living member carries the squad's highlight";
  EXPECT_EQ(n[NOTE_MEMBER_KIND], HIGHLIGHT_KIND_INDICATOR) << "in the default mode: an indicator";
  EXPECT_EQ(n[NOTE_MEMBERS_AFTER], 0) << "the squad's removal removes its members' highlights";
  EXPECT_EQ(n[NOTE_COUNT_AFTER], 0);
  EXPECT_EQ(n[NOTE_COMMAND_LISTED], 1) << "highlight_add OBJECT 1 2 lists the object for brackets";
  EXPECT_EQ(n[NOTE_COMMAND_REFUSED], 1) << "a word that names no object is refused";
}

}  // namespace
