#include "ai/campaign/squad_progression.h"

#include <strings.h>

#include <algorithm>
#include <climits>

#include "ai/campaign/loadouts.h"
#include "ai/campaign/progression.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_policies.h"
#include "ai/population/spawn_reservations.h"
#include "ai/population/spawn_types.h"
#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/message.h"
#include "base/profile_zone.h"
#include "base/random.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "characters/character_table.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "world/team.h"

namespace {

constexpr const char* TABLE_NAMES[PROGRESSION_TABLES] = {"Primary VIZ", "Reinforcement VIZ", "Korrid", "Vururedo"};
constexpr const char* LEVEL_NAMES[PROGRESSION_LEVELS] = {"squad_level_1", "squad_level_2", "squad_level_3",
                                                         "squad_level_4", "squad_level_5", "squad_level_6",
                                                         "squad_level_7", "squad_level_8"};
// Size of every local work list here; whatever fills one must stop at this count.
constexpr int LIST_MAX = SPAWN_GROUP_MEMBERS_MAX;

progression_table g_tables[PROGRESSION_TABLES];

bool no_squads_use(int, const spawn_group_vehicle*) { return false; }
int no_player_team() { return 0; }
// With these defaults no squad counts as using vehicles, so the vehicle upkeep frees a group it
// finds owned by the population, and the player's team is 0, which gives team 3 vehicle group 16.
constexpr squad_progression_sources DEFAULT_SOURCES{character_info_find, loadout_index, character_info_count,
                                                    character_info_at,   no_squads_use, no_player_team};
squad_progression_sources g_sources = DEFAULT_SOURCES;

void reset_table(int id) {
  g_tables[id] = progression_table{};
  // Assigning an empty table wipes the name too, and later messages print it, so it is set again
  // at once.
  g_tables[id].name = TABLE_NAMES[id];
}

// Always returns false, so a reader can note the problem and fail in one statement. The problem
// list may be null, as when a table is loaded rather than checked.
bool refuse(table_problems* problems, const xml_node* node) {
  if (problems) problems->note(node);
  return false;
}

int table_id(const char* name) {
  // A null name skips the loop and gives -1. Case does not matter.
  for (int i = 0; name && i < PROGRESSION_TABLES; ++i)
    if (strcasecmp(name, TABLE_NAMES[i]) == 0) return i;
  return -1;
}

bool read_row(progression_entry* out, const xml_node* row, const char* table, table_problems* problems) {
  const char* type = xtbl_get_text(row, "human_type");
  const char* weapon = xtbl_get_text(row, "weapon_type");
  *out = progression_entry{};
  if (!type || !(out->human_type = g_sources.character_find(type))) {
    msg_set("A row of \"%s\" names no known \"human_type\"", table);
    return refuse(problems, row);
  }
  if (!weapon || (out->loadout = g_sources.loadout_find(weapon)) < 0) {
    msg_set("A row of \"%s\" names no known loadout in \"weapon_type\"", table);
    return refuse(problems, row);
  }
  xtbl_try_read_int(&out->spawn_weight, row, "spawn_weight");
  // Weights must be positive: the draws walk a running sum, and the overflow test in the level
  // reader relies on a total that never goes down.
  if (out->spawn_weight <= 0) {
    msg_set("A row of \"%s\" has no positive \"spawn_weight\"", table);
    return refuse(problems, row);
  }
  return true;
}

// The level's distinct types by their summed weight, largest first (a later type moves ahead only
// when strictly heavier).
void derive_types(progression_level* level) {
  // Runs beside the level's type list, same index for both. Rows A 3, B 5, A 4 give A 7 and B 5,
  // with a total of 12. The order matters because claims take types from the front of the list.
  int weights[PROGRESSION_ENTRIES_MAX] = {};
  int n = 0;
  level->total_weight = 0;
  for (int i = 0; i < level->count; ++i) {
    const progression_entry& e = level->entries[i];
    level->total_weight += e.spawn_weight;
    int k = 0;
    while (k < n && level->types[k] != e.human_type) ++k;
    if (k == n) level->types[n++] = e.human_type;
    weights[k] += e.spawn_weight;
  }
  // Insertion sort that moves a weight and its type together, keeping the two lists in step.
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && weights[j] > weights[j - 1]; --j) {
      std::swap(weights[j], weights[j - 1]);
      std::swap(level->types[j], level->types[j - 1]);
    }
}

bool read_level(progression_level* level, const xml_node* element, const char* table, table_problems* problems) {
  *level = progression_level{};
  int32_t total = 0;
  const xml_node* properties = xtbl_find(element, "progression_properties");
  for (const xml_node* row = properties ? xml_find_child(properties, "squad_property") : nullptr; row;
       row = xml_find_next(properties, row, "squad_property")) {
    progression_entry e;
    // A bad row costs only itself; the level is usable as long as one row survives.
    if (!read_row(&e, row, table, problems)) continue;
    // The level's weights are summed into 32 bits: a row that would overflow the sum is refused.
    if (e.spawn_weight > INT32_MAX - total) {
      msg_set("A row of \"%s\" has a \"spawn_weight\" that overflows its level's total", table);
      refuse(problems, row);
      continue;
    }
    if (level->count == PROGRESSION_ENTRIES_MAX) {
      msg_set("A level of \"%s\" holds more than %d rows: the others are dropped", table, PROGRESSION_ENTRIES_MAX);
      refuse(problems, row);
      // Stops at the first row past the limit, so the surplus is reported once rather than for
      // each row.
      break;
    }
    level->entries[level->count++] = e;
    total += e.spawn_weight;
  }
  derive_types(level);
  return level->count > 0;
}

void read_table(progression_table* t, const xml_node* e, table_problems* problems) {
  t->team = team_from_name(xtbl_get_text(e, "team"));
  if (t->team < 0) {
    msg_set("The squad progression \"%s\" names no known \"team\"", t->name);
    refuse(problems, e);
    return;
  }
  // The first level is required, since it has none before it to repeat. With only levels 1 and 4
  // given, 2 and 3 repeat 1, and 5 to 8 repeat 4. A table that gets through this loop therefore
  // has rows at every level.
  for (int l = 0; l < PROGRESSION_LEVELS; ++l) {
    const xml_node* element = xtbl_find(e, LEVEL_NAMES[l]);
    if (element && read_level(&t->levels[l], element, t->name, problems)) continue;
    if (l == 0) {
      msg_set("The squad progression \"%s\" has no usable \"%s\"", t->name, LEVEL_NAMES[0]);
      t->levels[0] = progression_level{};
      refuse(problems, element ? element : e);
      return;
    }
    // A level that is simply absent is normal and repeats silently; one that is present without a
    // usable row is reported.
    if (element) {
      msg_set("\"%s\" of \"%s\" has no usable row: it repeats the level before", LEVEL_NAMES[l], t->name);
      refuse(problems, element);
    }
    t->levels[l] = t->levels[l - 1];
  }
}

// ---- picks ----

bool held_ready(const character_info* type) {
  return type && spawn_type_human_held(type) && spawn_type_human_ready(type);
}

// Algorithms 1: a weighted row among those of held types, walking down to level 0.
bool weighted_held_row(const progression_table* t, int level, progression_entry* out) {
  for (int l = level; l >= 0; --l) {
    const progression_level& lv = t->levels[l];
    int w = 0;
    // Sums the held rows. The second loop must apply the same test, or the draw could lie beyond
    // the sum it reaches.
    for (int i = 0; i < lv.count; ++i)
      if (held_ready(lv.entries[i].human_type)) w += lv.entries[i].spawn_weight;
    if (w <= 0) continue;
    // Held weights 2 and 3 give a draw of 0 to 4: 0 and 1 take the first row, 2 to 4 the second. A
    // sum of 1 leaves no choice and uses no random number.
    const int r = w == 1 ? 0 : random_int_range(0, w - 1);
    int sum = 0;
    for (int i = 0; i < lv.count; ++i) {
      if (!held_ready(lv.entries[i].human_type)) continue;
      sum += lv.entries[i].spawn_weight;
      if (sum > r) {
        *out = lv.entries[i];
        return true;
      }
    }
  }
  return false;
}

// The table's level, then each higher level in turn.
bool held_row_up(const progression_table* t, progression_entry* out) {
  // Each try also walks down to level 0, so from level 2 the order is 2, 1, 0, then 3 and up. The
  // nearest lower level is preferred to any higher one.
  const int level = progression_table_level(t);
  for (int l = level; l < PROGRESSION_LEVELS; ++l)
    if (weighted_held_row(t, l, out)) return true;
  return false;
}

bool in_list(const character_info* type, const character_info* const* list, int n) {
  for (int i = 0; i < n; ++i)
    if (list[i] == type) return true;
  return false;
}

// Step 6: a row of the table's level with its type replaced by the next held type of the list in
// the world's character table.
bool rotating_row(progression_table* t, const character_info* const* list, int n, progression_entry* out) {
  const progression_level& lv = t->levels[progression_table_level(t)];
  const int count = g_sources.character_count();
  if (lv.count == 0 || count <= 0) return false;
  const character_info* type = nullptr;
  for (int step = 0; step < count && !type; ++step) {
    // The cursor stays in the table between calls and advances before the test, so successive
    // picks rotate through the types. With 5 characters and the cursor at 3 it looks at 4, 0, 1,
    // 2, 3: the last pick comes round last but can be taken again. If nothing fits, it ends where
    // it began.
    t->type_cursor = (t->type_cursor + 1) % count;
    const character_info* c = g_sources.character_at(t->type_cursor);
    if (c && in_list(c, list, n) && held_ready(c)) type = c;
  }
  if (!type) return false;
  // Drawn over all rows, held or not, because the row's own type is about to be replaced; the row
  // supplies the loadout.
  const int r = lv.total_weight > 1 ? random_int_range(0, lv.total_weight - 1) : 0;
  int sum = 0, row = -1;
  for (int i = 0; i < lv.count && row < 0; ++i)
    if ((sum += lv.entries[i].spawn_weight) > r) row = i;
  if (row < 0) row = lv.count == 1 ? 0 : random_int_range(0, lv.count - 1);
  *out = lv.entries[row];
  out->human_type = type;
  return true;
}

bool group_shared(int index) {
  // A group is open to squads when it is free or owned by the population. One with another owner
  // is neither polled nor claimed for.
  const int owner = spawn_reservation_group_get(index)->owner;
  return owner == 0 || owner == SPAWN_RESERVATION_OWNER_POPULATION;
}

bool group_holds(int index, const character_info* type) {
  const spawn_type_record* r = spawn_type_record_human(type);
  const int user = spawn_reservation_group_get(index)->user;
  // The group's user number is a bit position in the record's mask: user 3 tests the value 8. A
  // type without a record, or a group without a positive user number, counts as not held.
  return r && user > 0 && (r->users >> user & 1u);
}

// Claims the first types of the list the group does not hold, while it has room.
void claim_types(int index, const character_info* const* types, int n, int wanted, bool claim) {
  for (int i = 0; i < n && wanted > 0; ++i) {
    // Empty slots are skipped because a level's type list is passed at full length. Types already
    // held do not use up the wanted count.
    if (!types[i] || group_holds(index, types[i])) continue;
    const bool ok = claim ? spawn_reservation_claim_human_type(types[i], index, SPAWN_RESERVATION_OWNER_POPULATION)
                          : spawn_reservation_human_type(types[i], index, SPAWN_RESERVATION_OWNER_POPULATION);
    // Only a successful claim lowers the count, so after a refusal the next type is tried.
    wanted -= ok;
  }
}

int remaining(int index) { return spawn_reservation_remaining(spawn_reservation_group_get(index)); }

const character_info* const* level_types(const progression_table* t) {
  return t->levels[progression_table_level(t)].types;
}

int ambient_kinds(const character_info** out) { return spawn_policy_services_get().ambient_humans(out, LIST_MAX); }

int group_members(int team, const character_info** out) {
  const spawn_group_human* g = spawn_group_human_default(team);
  // A team without a default group gives an empty list, and a longer group is cut to the work
  // list.
  const int n = g ? std::min(g->members.count, LIST_MAX) : 0;
  for (int i = 0; i < n; ++i) out[i] = g->members.items[i];
  return n;
}

// Repeatedly a random remaining member moves out of the working copy.
void shuffle(const character_info** list, int n) {
  for (int i = n; i > 1; --i) std::swap(list[i - 1], list[random_int_range(0, i - 1)]);
}

bool mission_running() { return progression_sources_get().mission_running(); }

bool pick_outside_mission(int team, bool reinforcement, progression_entry* out) {
  // Unused types are released first, so the room measured below already includes what they free.
  squad_reservation_upkeep();
  // While the spawn types are locked nothing is claimed, but a pick can still be made from types
  // already held.
  const bool frozen = spawn_types_locked();
  const character_info* list[LIST_MAX];
  if (team == 1) {
    progression_table* t = &g_tables[reinforcement ? PROGRESSION_REINFORCEMENT_VIZ : PROGRESSION_PRIMARY_VIZ];
    // The level's types come heaviest first, so when room is short the most likely ones are
    // claimed.
    if (!frozen && group_shared(5)) claim_types(5, level_types(t), PROGRESSION_ENTRIES_MAX, remaining(5), true);
    return held_row_up(t, out);
  }
  if (team == 0 || team == 2) {
    const int n = ambient_kinds(list);
    if (!frozen && group_shared(4)) claim_types(4, list, n, remaining(4), false);
    return rotating_row(&g_tables[PROGRESSION_KORRID], list, n, out);
  }
  if (team == 3) {
    const int n = group_members(3, list);
    // Claims take types from the front, so shuffling varies which members are reserved. The
    // rotation below only asks whether a type is in the list, and the team's own group is
    // untouched because this is a copy.
    shuffle(list, n);
    if (!frozen && group_shared(6)) claim_types(6, list, n, remaining(6), false);
    return rotating_row(&g_tables[PROGRESSION_VURUREDO], list, n, out);
  }
  return false;
}

// ---- vehicles ----

int seats(const vehicle_info* v) { return v && v->vehicle_interaction ? v->vehicle_interaction->seat_count : 0; }

bool share_family(const spawn_group_vehicle* a, const spawn_group_vehicle* b) {
  for (int i = 0; i < a->members.count; ++i)
    for (int j = 0; j < b->members.count; ++j) {
      // Vehicles without a family name do not match one another: an empty name on the first side
      // is rejected, and an empty second name cannot equal a non-empty first.
      const char* fa = a->members.items[i]->vehicle_family;
      const char* fb = b->members.items[j]->vehicle_family;
      if (fa && fb && fa[0] && strcasecmp(fa, fb) == 0) return true;
    }
  return false;
}

// Groups 12 and 16 go back to free once no squad of their team uses the team's default vehicles.
void vehicle_group_upkeep(int index, int team) {
  spawn_reservation_group* g = spawn_reservation_group_get(index);
  // Only a group the population owns is released, and not while the types are locked.
  if (g->owner != SPAWN_RESERVATION_OWNER_POPULATION || spawn_types_locked()) return;
  const spawn_group_vehicle* d = spawn_group_vehicle_default(team);
  // A team without default vehicles has nothing that could keep the group, so it is released.
  if (d && g_sources.team_squads_use_vehicles(team, d)) return;
  spawn_reservation_clear_user(spawn_type_set_human(), g->user);
  spawn_reservation_clear_user(spawn_type_set_vehicle(), g->user);
  g->owner = 0;
  timestamp_set(g->changed, 0);
}

int vehicle_group_of(int team) {
  // A player of team 3 takes over group 11 for that team, and teams 0 and 2 then get 0, which
  // means no group and no reservation.
  const bool player_vururedo = g_sources.player_team() == 3;
  switch (team) {
    case 0:
    case 2: return player_vururedo ? 0 : 11;
    case 1: return 12;
    case 3: return player_vururedo ? 11 : 16;
    default: return 0;
  }
}

void reserve_vehicle(int team, const spawn_group_vehicle* group) {
  const spawn_group_vehicle* d = spawn_group_vehicle_default(team);
  const int v = vehicle_group_of(team);
  // The tests run in this order because the family comparison needs the default group and the
  // availability query needs a real group number.
  if (!d || v == 0 || !share_family(group, d) ||
      spawn_reservation_available(v, SPAWN_RESERVATION_OWNER_POPULATION) <= 0)
    return;
  constexpr int OWNER = SPAWN_RESERVATION_OWNER_POPULATION;
  bool ok = false;
  if (team == 1 || team == 3) {
    // Teams 1 and 3 claim from their default vehicles, not from the group asked for; that group
    // only has to share a family with them.
    ok = spawn_reservation_claim_vehicle_from_list(d->members.items, d->members.count, OWNER, v);
  } else {
    const vehicle_info* roomy[LIST_MAX];
    int n = 0;
    // The other teams prefer members with enough seats: a single one is claimed directly, several
    // are offered as a list, and with none the whole group is offered.
    for (int i = 0; i < group->members.count && n < LIST_MAX; ++i)
      if (seats(group->members.items[i]) >= SQUAD_VEHICLE_SEATS_PREFERRED) roomy[n++] = group->members.items[i];
    if (n == 1)
      ok = spawn_reservation_claim_vehicle_type(roomy[0], v, OWNER);
    else if (n > 1)
      ok = spawn_reservation_vehicle_from_list(v, OWNER, roomy, n);
    else
      ok = spawn_reservation_vehicle_from_list(v, OWNER, group->members.items, group->members.count);
  }
  // Ownership is marked only after a success, so a failed attempt leaves the owner as it was. For
  // groups 12 and 16 this mark is what lets the upkeep release them later.
  if (ok) spawn_reservation_group_get(v)->owner = OWNER;
}

const vehicle_info* ready_vehicle(const spawn_group_vehicle* group) {
  const vehicle_info* roomy[LIST_MAX];
  int n = 0;
  for (int i = 0; i < group->members.count && n < LIST_MAX; ++i)
    if (seats(group->members.items[i]) >= SQUAD_VEHICLE_SEATS_PREFERRED) roomy[n++] = group->members.items[i];
  // Roomy vehicles are tried first; the whole group is the fallback, so a small ready vehicle is
  // better than none.
  if (const vehicle_info* v = spawn_group_vehicle_pick_ready(roomy, n)) return v;
  return spawn_group_vehicle_pick_ready(group->members.items, group->members.count);
}

}  // namespace

// Returns the live set, not a copy: a change affects every later read and pick until the reset.
squad_progression_sources& squad_progression_sources_get() { return g_sources; }
void squad_progression_sources_reset() { g_sources = DEFAULT_SOURCES; }

void squad_progression_clear() {
  for (int i = 0; i < PROGRESSION_TABLES; ++i) reset_table(i);
}

int squad_progression_read(const xml_node* table, int package, table_problems* problems) {
  // A negative package starts from empty tables. Any other value overlays them: a table it names
  // is replaced whole, and the rest keep their contents.
  if (package < 0) squad_progression_clear();
  int filled = 0;
  for (const xml_node* e = table ? xml_find_child(table, "squad_progression") : nullptr; e;
       e = xml_find_next(table, e, "squad_progression")) {
    const int id = table_id(xtbl_get_text(e, "Name"));
    if (id < 0) {
      msg_set("A squad progression of another name than the four tables is skipped");
      refuse(problems, e);
      continue;
    }
    // Emptied before reading, so no level of an earlier element with the same name survives; the
    // last one wins.
    reset_table(id);
    read_table(&g_tables[id], e, problems);
    filled += g_tables[id].levels[0].count > 0;
  }
  return filled;
}

bool squad_progression_load(int package) {
  const profile_zone zone("squad_progression_load");
  // Cleared here as well as in the reader, because the reader is not reached when the table cannot
  // be opened.
  if (package < 0) squad_progression_clear();
  bool failed = false;
  xml_node* table = gameplay_table_open(SQUAD_PROGRESSION_TABLE, package, false, &failed);
  // No table is still a success unless the open itself reported a failure.
  if (!table) return !failed;
  squad_progression_read(table, package);
  xtbl_close(table);
  return true;
}

const progression_table* progression_table_get(int id) {
  return id >= 0 && id < PROGRESSION_TABLES ? &g_tables[id] : nullptr;
}
// An unknown or null name becomes -1, which the lookup by index turns into null.
const progression_table* progression_table_find(const char* name) { return progression_table_get(table_id(name)); }

int progression_table_level(const progression_table* t) {
  int level = 0;
  // A null table or a team without progress of its own gives level 0.
  switch (t ? t->team : -1) {
    case 0:
    case 2: level = static_cast<int>(allied_tech_level_get()); break;
    case 1: level = viz_progression_get(); break;
    case 3: level = vururedo_progression_get(); break;
    default: break;
  }
  // Progress may run past the table: with 8 levels, a value of 9 uses index 7.
  return std::clamp(level, 0, PROGRESSION_LEVELS - 1);
}

void squad_reservation_upkeep() {
  for (int index = 4; index <= 6; ++index) {
    spawn_reservation_group* g = spawn_reservation_group_get(index);
    // The timestamp limits the work to one pass per poll interval for each group, however many
    // picks call this.
    if (!group_shared(index) || !timestamp_elapsed(g->changed)) continue;
    timestamp_set(g->changed, SQUAD_RESERVATION_POLL_MS);
    spawn_type_release_user_if_unused(spawn_type_set_human(), g->user);
    spawn_type_release_user_if_unused(spawn_type_set_vehicle(), g->user);
  }
}

bool squad_member_pick(int team, bool reinforcement, progression_entry* out) {
  *out = progression_entry{};
  if (!mission_running()) return pick_outside_mission(team, reinforcement, out);
  // During a mission team 1 uses the primary table whether or not reinforcements are asked for,
  // and team 3 draws by weight instead of rotating.
  if (team == 1) return held_row_up(&g_tables[PROGRESSION_PRIMARY_VIZ], out);
  if (team == 3) return held_row_up(&g_tables[PROGRESSION_VURUREDO], out);
  if (team != 0 && team != 2) return false;
  const character_info* list[LIST_MAX];
  // Teams 0 and 2 rotate through team 0's default group here, where outside a mission they use the
  // ambient types.
  const int n = group_members(0, list);
  return rotating_row(&g_tables[PROGRESSION_KORRID], list, n, out);
}

void squad_types_reserve(int team, int n) {
  if (n <= 0) return;
  squad_reservation_upkeep();
  if (team == 1 || team == 3) {
    const progression_table* t = &g_tables[team == 1 ? PROGRESSION_PRIMARY_VIZ : PROGRESSION_VURUREDO];
    // At most n types that group 1 does not yet hold are added; those it already holds are passed
    // over and not counted.
    claim_types(1, level_types(t), PROGRESSION_ENTRIES_MAX, n, true);
  } else if (team == 0 || team == 2) {
    const character_info* list[LIST_MAX];
    claim_types(1, list, ambient_kinds(list), n, false);
  }
}

const vehicle_info* squad_vehicle_pick(int team, const spawn_group_vehicle* group) {
  if (!group) return nullptr;
  // During a mission the vehicle groups are left alone, and the pick ignores seat counts.
  if (mission_running()) return spawn_group_vehicle_pick_ready(group->members.items, group->members.count);
  vehicle_group_upkeep(12, 1);
  vehicle_group_upkeep(12, 0);
  vehicle_group_upkeep(16, 3);
  // Reserving comes before the pick, since the pick takes only vehicles that are ready.
  reserve_vehicle(team, group);
  return ready_vehicle(group);
}

namespace {
// The check reads the structure: every character and loadout name stands for one known row (the
// names are checked against the character and loadout tables of the same folder).
character_info g_check_human;
const character_info* check_human(const char* name) { return name && name[0] ? &g_check_human : nullptr; }
int check_loadout(const char* name) { return name && name[0] ? 0 : -1; }
}  // namespace

bool squad_progression_check(const xml_node* table, const char* label) {
  const squad_progression_sources saved = g_sources;
  g_sources.character_find = check_human;
  g_sources.loadout_find = check_loadout;
  bool ok = true;
  {
    table_problems problems{"squad progression table", label};
    // The check reads into the same tables the game uses, and the negative package empties them
    // first. Whatever was loaded is lost and must be loaded again after a check.
    squad_progression_read(table, -1, &problems);
    ok = problems.report();
  }
  g_sources = saved;
  // The rows just read point at the placeholder character, so they must not stay behind for later
  // picks.
  squad_progression_clear();
  return ok;
}
