/*
 * Works out how two teams, humans or world objects regard each other. An object is first reduced
 * to a team number by its type, then the pair of numbers is looked up in one shared, mutable
 * table. A match whose mode has no teams overrides that table without changing it, so the stored
 * attitudes count again afterwards. Changes go into the table first and are then announced to the
 * characters' AI service, so a listener that queries back reads the new values. Names come from a
 * separate constant table.
 */
#include "characters/teams.h"

#include "app/difficulty.h"
#include "app/match_state.h"
#include "characters/ai_services.h"
#include "characters/character_services.h"
#include "characters/human.h"
#include "characters/player.h"
#include "characters/vehicle_services.h"
#include "destruction/object_mover.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/spawn_region.h"

namespace {

constexpr uint8_t TYPE_ITEM = 1;
constexpr uint8_t SUBTYPE_MULTI_BACKPACK = 10;
constexpr uint8_t TYPE_MOVER = 2;
constexpr uint8_t SUBTYPE_BUILDING_MOVER = 1;
constexpr uint8_t TYPE_VEHICLE = 3;

// Must stay symmetric, with 4 on the diagonal: Korid and Civilian hold 3 in both [0][2] and
// [2][0]. An edit to one cell needs the same edit in its mirror.
constexpr int DEFAULT_ATTITUDES[TEAM_COUNT][TEAM_COUNT] = {
    {4, 0, 3, 0},
    {0, 4, 1, 0},
    {3, 1, 4, 0},
    {0, 0, 0, 4},
};

struct team_table {
  team_info teams[TEAM_COUNT] = {
      {"Korid", checksum_stri("Korid"), "MENU_KORRID", checksum_stri("MENU_KORRID")},
      {"VIZ", checksum_stri("VIZ"), "MENU_VIZ", checksum_stri("MENU_VIZ")},
      {"Civilian", checksum_stri("Civilian"), "MENU_CIVILIAN", checksum_stri("MENU_CIVILIAN")},
      {"Vururedo", checksum_stri("Vururedo"), "MENU_VURUREDO", checksum_stri("MENU_VURUREDO")},
  };
};

// Built on the first call, so the names are ready even if another source file asks for them during
// its own start-up.
const team_table& teams() {
  static const team_table instance;
  return instance;
}

// The live table, [b][a]: starts as the defaults.
struct attitude_table {
  int cells[TEAM_COUNT][TEAM_COUNT];
  attitude_table() { copy_defaults(); }
  void copy_defaults() {
    for (int b = 0; b < TEAM_COUNT; ++b)
      for (int a = 0; a < TEAM_COUNT; ++a) cells[b][a] = DEFAULT_ATTITUDES[b][a];
  }
};
attitude_table g_attitudes;

// The cast makes a negative team huge: -1 becomes 4294967295 and fails the test against 4, so one
// comparison covers both ends of the range.
bool team_in_range(int team) { return static_cast<uint32_t>(team) < TEAM_COUNT; }

bool free_for_all() { return multi_match_active() && !multiplayer_services_get().multi_mode_is_team_mode(); }

// The attitude between the teams of two objects; null or identical objects are allied.
int objects_attitude(const object* a, const object* b) {
  // Tested before the teams are, so an object stays its own ally even in a match without teams,
  // where comparing its team with itself would give hostile.
  if (!a || !b || a == b) return ATTITUDE_ALLIED;
  return team_get_attitude(object_get_team(a), object_get_team(b));
}

}  // namespace

const team_info* team_info_get(int team) { return team_in_range(team) ? &teams().teams[team] : nullptr; }

int team_get_attitude(int team_a, int team_b) {
  if (!team_in_range(team_a) || !team_in_range(team_b)) return ATTITUDE_NONE;
  // Comes after the range check, so team -1 stays neutral here too. The two numbers are not
  // compared: team 1 against team 1 is hostile in such a match.
  if (free_for_all()) return ATTITUDE_HOSTILE;
  return g_attitudes.cells[team_b][team_a];
}

void team_set_attitude(int team_a, int attitude, int team_b) {
  if (!team_in_range(team_a) || !team_in_range(team_b) || team_a == team_b) return;
  // The unsigned comparison also rejects negative attitudes. Same-team calls have already
  // returned, so the diagonal keeps its 4.
  if (static_cast<uint32_t>(attitude) > ATTITUDE_ALLIED) return;
  // Both cells are needed because team_get_attitude reads [b][a] while human_get_attitude_to_team
  // reads [own team][other team]; with one cell written the two would disagree.
  g_attitudes.cells[team_a][team_b] = attitude;
  g_attitudes.cells[team_b][team_a] = attitude;
  character_ai_services_get().npcs_team_attitude_changed(team_a);
  character_ai_services_get().npcs_team_attitude_changed(team_b);
}

void team_attitudes_reset() {
  g_attitudes.copy_defaults();
  for (int team = 0; team < TEAM_COUNT; ++team) character_ai_services_get().npcs_team_attitude_changed(team);
}

const char* team_get_name(int team) {
  if (!team_in_range(team)) return "None";
  if (multi_match_active() && team == TEAM_CIVILIAN) return "Neutral";
  if (multi_match_active() && team == TEAM_VURUREDO) return "SPECTATOR";
  return teams().teams[team].name;
}

const char* team_get_display_id(int team) { return team_in_range(team) ? teams().teams[team].display_id : nullptr; }

const char16_t* team_get_display_name(int team) {
  if (!team_in_range(team)) return u"None";
  const char16_t* text = nullptr;
  if (multi_match_active() && team == TEAM_CIVILIAN) {
    text = interface_services_get().character_loc_text_by_name("MENU_NEUTRAL", nullptr);
  } else {
    const uint32_t id = teams().teams[team].display_checksum.value;
    // A zero id skips the lookup. After a failed lookup the pointer is cleared, so whatever the
    // call left in it cannot be returned and the fixed text below is used.
    if (!id || !interface_services_get().character_loc_text_by_hash(id, &text)) text = nullptr;
  }
  return text ? text : u"!!Null team name";
}

int object_get_team(const object* obj) {
  if (!obj) return -1;
  switch (obj->type) {
    case OBJECT_TYPE_HUMAN: {
      const human* h = human_of(const_cast<object*>(obj));
      return h ? h->team : -1;
    }
    case TYPE_ITEM:
      // missing: the items' carrier, owner and team; a backpack is carried and owned by nobody
      // (neutral), every other item has no team.
      return obj->subtype == SUBTYPE_MULTI_BACKPACK ? TEAM_CIVILIAN : -1;
    case TYPE_MOVER:
      if (obj->subtype != SUBTYPE_BUILDING_MOVER) return -1;
      if (const object_mover* mover = dynamic_cast<const object_mover*>(obj)) return mover->team;
      return -1;
    // Without an installed vehicles subsystem this answers -1, which team_get_attitude turns into
    // neutral.
    case TYPE_VEHICLE: return character_vehicle_services_get().vehicle_object_team(obj);
    case NPC_SPAWN_NODE_TYPE: {
      const object_npc_spawn_node* node = npc_spawn_node_from_object(const_cast<object*>(obj));
      return node ? node->group_team : -1;
    }
    case SQUAD_SPAWN_NODE_TYPE: return squad_spawn_node_team(squad_spawn_node_from_object(const_cast<object*>(obj)));
    case SPAWN_REGION_TYPE: return spawn_region_team(obj);
    default:
      // MINIMAL: the multiplayer modes subsystem: the multiplayer markers (type 33), which keep a
      // team of their own.
      return -1;
  }
}

int human_get_attitude_to_team(const human* h, int team) {
  if (!h || !team_in_range(h->team) || !team_in_range(team)) return ATTITUDE_NONE;
  if (free_for_all()) return ATTITUDE_HOSTILE;
  return g_attitudes.cells[h->team][team];
}

int human_get_attitude(const human* h, const human* other) {
  if (!h || !other) return ATTITUDE_NONE;
  if (h == other) return ATTITUDE_ALLIED;
  return team_get_attitude(h->team, other->team);
}

// Tests the team, not an attitude: a Civilian is neutral here although the default table makes it
// friendly to Korid (3) and unfriendly to VIZ (1).
bool human_is_neutral(const human* h) { return h && h->team == TEAM_CIVILIAN; }

bool objects_are_allied(const object* a, const object* b) { return objects_attitude(a, b) == ATTITUDE_ALLIED; }
bool objects_are_friendly(const object* a, const object* b) { return objects_attitude(a, b) > ATTITUDE_NONE; }
float teams_spread_factor(const object* holder) {
  // Friendly means above 2, so a holder without a team (attitude 2) gets the enemy spread. A null
  // holder or a null local player counts as allied and gives 1.0.
  return objects_are_friendly(holder, local_player_get()) ? 1.0f : difficulty_value(DIFFICULTY_ENEMY_SPREAD);
}

bool objects_are_unfriendly(const object* a, const object* b) { return objects_attitude(a, b) < ATTITUDE_NONE; }
bool objects_are_hostile(const object* a, const object* b) { return objects_attitude(a, b) == ATTITUDE_HOSTILE; }

// For a null human or an unknown team the attitude is 2, so this predicate and the three after it
// all answer false, whereas the object predicates treat null as allied.
bool human_team_attitude_is_allied(const human* h, int team) {
  return human_get_attitude_to_team(h, team) == ATTITUDE_ALLIED;
}
bool human_team_attitude_is_friendly(const human* h, int team) {
  return human_get_attitude_to_team(h, team) > ATTITUDE_NONE;
}
bool human_team_attitude_is_unfriendly(const human* h, int team) {
  return human_get_attitude_to_team(h, team) < ATTITUDE_NONE;
}
bool human_team_attitude_is_hostile(const human* h, int team) {
  return human_get_attitude_to_team(h, team) == ATTITUDE_HOSTILE;
}
