/*
 * Tests raised event records against the arguments of event atoms and registers those tests under
 * the names a script uses. A table row ties a name to an event id, a test, a signature and a help
 * text; script_register_event_atoms copies the rows into static descriptors for the registry. A
 * test reads the record's words or pointer, fetches its arguments through the *_arg helpers and
 * answers 0 for no match, 1 for a match or 2 for a match with more to come. Absent handles and
 * unknown names become values that the comparison helpers refuse. building_of_list_hit alone keeps
 * progress between records, in its node's argument memory.
 */
#include "script/script_event_atoms.h"

#include <strings.h>

#include <cstring>

#include "ai/records/npc_ai_record.h"
#include "app/mission_flow.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "destruction/object_mover.h"
#include "script/activity_services.h"
#include "script/script_atoms.h"
#include "script/script_nodes.h"
#include "services/script_services.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"
#include "weapons/item.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/dummy.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/restricted_area.h"
#include "world/level_objects/squad.h"
#include "world/player_services.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

// The handle value that names no object. It also ends an object list, so it can never be a list
// entry.
constexpr uint32_t NONE = 0xffffffffu;
// How far beyond its reach a blocked road still counts as near an object.
constexpr float ROAD_NEAR_MARGIN = 5.0f;

// ---- reading the record and the arguments ----

// The argument at `position`, null past the end (an argument array ends at its first null).
script_node* arg(script_node* const* args, int position) {
  // Walks up to the position instead of indexing at once, because nothing after the first null may
  // be read. With the arguments {A, null}, position 1 returns the null itself, and position 2
  // stops at entry 1 without touching entry 2.
  if (!args) return nullptr;
  for (int i = 0; i < position; ++i)
    if (!args[i]) return nullptr;
  return args[position];
}
// An absent argument gives NONE, which is_object refuses, so the test fails instead of matching an
// empty word.
uint32_t handle_arg(script_node* const* args, int position) {
  script_node* node = arg(args, position);
  return node ? node->value_as_handle() : NONE;
}
// An absent argument gives -1, the same value as an unknown name, and is_index refuses both.
int32_t index_arg(script_node* const* args, int position) {
  script_node* node = arg(args, position);
  return node ? node->value_as_enum_index() : -1;
}
// An absent argument reads as 0, which is an ordinary number to the comparisons. Unlike a handle
// or an index, it does not by itself stop a match.
float number_arg(script_node* const* args, int position) {
  script_node* node = arg(args, position);
  return node ? node->value_as_number() : 0.0f;
}
// As with number_arg, an absent argument reads as 0 and still takes part in the comparison.
int32_t integer_arg(script_node* const* args, int position) {
  script_node* node = arg(args, position);
  return node ? node->value_as_integer() : 0;
}

// Reads the word as signed, so 0xffffffff becomes -1 and compares below 0 instead of as a huge
// count.
int32_t word_int(const script_event_record* r, int word) { return static_cast<int32_t>(r->words[word]); }
// The low byte of a word (the record's started and used bytes).
int word_byte(const script_event_record* r, int word) { return static_cast<int>(r->words[word] & 0xffu); }

// A word that names the object: no handle names nothing.
bool is_object(uint32_t word, uint32_t handle) { return handle != NONE && word == handle; }
// A word that holds the enumerated index: an unknown name (-1) matches nothing.
bool is_index(uint32_t word, int32_t index) { return index >= 0 && static_cast<int32_t>(word) == index; }
// NONE is ruled out first, so an empty word cannot equal a player handle that is itself NONE.
bool is_local_player(uint32_t word) { return word != NONE && word == local_player_handle(); }

// ---- the classes the tests name ----

bool names_building(uint32_t handle) { return handle != NONE && object_is_building_mover(object_from_handle(handle)); }

// The building events are not heard while the riding-shotgun activity is the current modal
// activity.
bool building_events_heard() { return !script_activity_services_get().riding_shotgun_current(); }

// The type is checked as well as the handle: a navpoint of another type does not count as a patrol
// node.
bool names_patrol_node(uint32_t handle) {
  const navpoint* n = navpoint_from_handle(handle);
  return n && n->navpoint_type == NAVPOINT_PATROL;
}

// The attacker itself, or a squad with the attacker among its members.
bool is_attacker_or_squad(uint32_t attacker, uint32_t handle) {
  if (is_object(attacker, handle)) return true;
  // The squad is looked up only for a real attacker. An argument that names no squad gives null
  // here, and the answer is then no.
  const object_squad* squad = attacker != NONE ? squad_from_handle(handle) : nullptr;
  return squad && squad_has_member(squad, attacker);
}

// The local player sits in the vehicle's driver seat and is not leaving it.
bool player_drives(vehicle* v) {
  // Accepts null, so callers can pass the result of a handle lookup straight in.
  human* driver = v ? vehicle_answer_driver(v) : nullptr;
  if (!driver || !is_local_player(driver->handle)) return false;
  // The seat index can be negative, and it is tested before it is used on the occupants array. The
  // role must be OCCUPANT_SEATED; a driver in any other role does not count as driving.
  const int index = vehicle_get_seat_index(driver, &v->interaction);
  return index >= 0 && v->interaction.occupants[index].role == OCCUPANT_SEATED;
}

// Weapons are compared by name and not by row address, so two rows with the same name count as one
// weapon. Case matters here. Null rows and rows without a name match nothing, not even each other.
bool same_weapon_name(const weapon_info* a, const weapon_info* b) {
  return a && b && a->name && b->name && std::strcmp(a->name, b->name) == 0;
}

// ---- buildings ----

int building_hit(const script_event_record* r, script_node* const* args) {
  // Serves both building_damaged and building_destroyed; the event id in the table row tells them
  // apart. Word 0 is the building, and it must be a building mover as well as equal the argument.
  return building_events_heard() && names_building(r->words[0]) && is_object(r->words[0], handle_arg(args, 0));
}

// The hit building leaves the node's own list (the last entry moves into its place), so each
// listed building counts once: 2 while entries remain, 1 for the last. The list lives in the
// node's argument memory and a reset of the node does not refill it; this is kept on purpose, so
// that a restarted script does not count the same buildings again.
int building_of_list_hit(const script_event_record* r, script_node* const* args) {
  // An empty list answers 0, so a node whose buildings have all been counted matches nothing more.
  // A hit while the riding-shotgun activity is current leaves the list alone, so that building can
  // still be counted later.
  script_node* node = arg(args, 0);
  const uint32_t* list = node ? node->value_as_object_list() : nullptr;
  if (!list || list[0] == NONE || !building_events_heard() || !names_building(r->words[0])) return 0;
  int count = 0, at = -1;
  // Runs to the closing NONE even after the building is found, because the removal below needs the
  // full length as well as the position. If a building is listed twice, the first entry is taken
  // and the other stays for a later hit.
  for (; list[count] != NONE; ++count)
    if (at < 0 && list[count] == r->words[0]) at = count;
  if (at < 0) return 0;
  // The node hands out its list as const, but it is the node's own storage and is edited in place.
  // It follows that the list must not lie in read-only memory or be shared with a node that needs
  // it whole.
  auto* entries = const_cast<uint32_t*>(list);
  // With {A, B, C, NONE}, a hit on A gives {C, B, NONE, NONE} and the answer 2. A hit on B then
  // leaves {C, NONE} and again answers 2, and a hit on C empties the list and answers 1. For the
  // last entry the first assignment copies it onto itself, so the NONE must be written second.
  entries[at] = entries[count - 1];
  entries[count - 1] = NONE;
  return count > 1 ? 2 : 1;
}

// Word 0 is the building and word 1 the explosion index. This test does not ask
// building_events_heard, so the riding-shotgun activity has no influence on it.
int building_explosion(const script_event_record* r, script_node* const* args) {
  return names_building(r->words[0]) && is_object(r->words[0], handle_arg(args, 0)) &&
         is_index(r->words[1], index_arg(args, 1));
}

// The building's script point at the point's index has taken at least the given share of damage.
int sub_piece_damaged(const script_event_record* r, script_node* const* args) {
  // The argument holds a building handle and a point index together, so the node is needed itself
  // and no single-value helper fits.
  script_node* node = arg(args, 0);
  if (!node) return 0;
  const script_point_value point = node->value_as_script_point();
  // The handle must name a building mover and be the one in the record before the damage of its
  // point is worked out.
  if (!names_building(point.handle) || r->words[0] != point.handle) return 0;
  const auto* mover = dynamic_cast<const object_mover*>(object_from_handle(point.handle));
  const float fraction = script_point_damage_fraction(mover, point.index);
  // A negative fraction never matches, even against a negative share. This is a level and not a
  // crossing: with a share of 0.5, fractions of 0.5 and 0.8 both match, so later hits on a piece
  // already past the share match too.
  return fraction >= 0.0f && fraction >= number_arg(args, 1);
}

// ---- plain words ----

template <int WORD>
int word_is_object(const script_event_record* r, script_node* const* args) {
  // The argument is always the first one; WORD chooses the place in the record. word_is_object<1>
  // thus compares argument 0 with word 1, as npc_anyone_enters_vehicle needs for the vehicle.
  return is_object(r->words[WORD], handle_arg(args, 0));
}

// The index counterpart of word_is_object. An unknown name gives -1 and fails even when the word
// holds 0xffffffff, which would also read as -1.
template <int WORD>
int word_is_index(const script_event_record* r, script_node* const* args) {
  return is_index(r->words[WORD], index_arg(args, 0));
}

// The first argument is word 1, the second word 2.
int words_are_objects(const script_event_record* r, script_node* const* args) {
  // The order of the arguments in the signature must follow the order of the words. For the region
  // atoms that is the object first and the region second.
  return is_object(r->words[0], handle_arg(args, 0)) && is_object(r->words[1], handle_arg(args, 1));
}

// The object is word OBJECT and the enumerated index word INDEX.
template <int OBJECT, int INDEX>
int object_and_index(const script_event_record* r, script_node* const* args) {
  // The argument positions are fixed, object first and index second, whatever words the template
  // parameters pick.
  return is_object(r->words[OBJECT], handle_arg(args, 0)) && is_index(r->words[INDEX], index_arg(args, 1));
}

// ---- values ----

// The value fell across the number: new <= number < old.
int value_fell(const script_event_record* r, script_node* const* args) {
  // Word 0 carries the old value and word 1 the new one, both as floats.
  const float before = script_event_float(*r, 0), after = script_event_float(*r, 1), number = number_arg(args, 0);
  // With the number 50, a step from 60 to 50 matches, and the next one from 50 to 40 does not,
  // since 50 < 50 is false. One fall across the number therefore matches once, however many
  // records it takes. A rise fails as well, so the atom can listen to an id that reports changes
  // both ways.
  return after <= number && number < before;
}

// The value rose across the number: old < number <= new.
int value_rose(const script_event_record* r, script_node* const* args) {
  const float before = script_event_float(*r, 0), after = script_event_float(*r, 1), number = number_arg(args, 0);
  // The mirror of value_fell: with the number 50, 40 to 50 matches and 50 to 60 does not. The
  // strict side is the old value, so a value already at the number must first drop below it to
  // match again.
  return before < number && number <= after;
}

// Looks at word 0 alone, with no old value. A record with 3 matches an argument of 2 whether the
// value rose or fell to reach 3. Both sides are signed integers.
int word_at_least(const script_event_record* r, script_node* const* args) {
  return word_int(r, 0) >= integer_arg(args, 0);
}

// Exact equality: an argument of 3 matches a record with 3, but not one with 4. A count that skips
// the number is not noticed.
int word_equals(const script_event_record* r, script_node* const* args) {
  return word_int(r, 0) == integer_arg(args, 0);
}

// ---- the player in regions and areas ----

int player_in_region(const script_event_record* r, script_node* const* args) {
  // Word 0 is who crossed the border and word 1 the region. The script gives just the region, so
  // argument 0 is compared with word 1 here, whereas words_are_objects compares it with word 0.
  return is_object(r->words[1], handle_arg(args, 0)) && is_local_player(r->words[0]);
}

int player_in_restricted_area(const script_event_record* r, script_node* const* args) {
  const uint32_t handle = handle_arg(args, 0);
  // The record must name the area before it is looked up. A handle that is no restricted area
  // gives null and no match.
  const object_restricted_area* area = is_object(r->words[0], handle) ? restricted_area_from_handle(handle) : nullptr;
  // The flag is read when the record is tested, so it is the area's state at that time that
  // decides.
  return area && !(area->flags & RESTRICTED_AREA_DISABLED);
}

// The table gives 0 for player_used_action_node and 1 for player_started_action_node. Both atoms
// listen to the same event id and differ only in this byte.
template <int USED_BYTE>
int player_action_node(const script_event_record* r, script_node* const* args) {
  // Word 0 is the node, word 1 who acted, and the low byte of word 2 the stage. The higher bytes
  // of word 2 are masked off and may hold anything.
  return is_object(r->words[0], handle_arg(args, 0)) && is_local_player(r->words[1]) && word_byte(r, 2) == USED_BYTE;
}

// ---- characters, squads and patrols ----

int human_type_dead(const script_event_record* r, script_node* const* args) {
  // An unknown type name gives a negative row, and the human is then not looked up at all.
  const int32_t row = index_arg(args, 0);
  const human* h = row >= 0 ? human_from_handle(r->words[0]) : nullptr;
  // The type is compared by the address of its table row. The test of h->info keeps a human
  // without a row from matching a null result of the table lookup.
  return h && h->info && h->info == character_info_at(row);
}

// Word 0 is the attacker. The argument may be a single character or a squad, and
// is_attacker_or_squad tries them in that order.
int player_under_attack(const script_event_record* r, script_node* const* args) {
  return is_attacker_or_squad(r->words[0], handle_arg(args, 0));
}

// Here word 1 is the vehicle under attack and word 0 the attacker, the reverse of the argument
// order, which starts with the vehicle.
int vehicle_under_attack(const script_event_record* r, script_node* const* args) {
  return is_object(r->words[1], handle_arg(args, 0)) && is_attacker_or_squad(r->words[0], handle_arg(args, 1));
}

// The player's vehicle is asked for when the record is tested and is not an argument. If that
// handle is NONE, is_object refuses it and nothing matches.
int npc_enters_player_vehicle(const script_event_record* r, script_node* const* args) {
  return is_object(r->words[0], handle_arg(args, 0)) && is_object(r->words[1], local_player_vehicle_handle());
}

int squad_member_enters_vehicle(const script_event_record* r, script_node* const* args) {
  // The vehicle is the second argument and word 1. This plain comparison comes first, so the
  // lookups below are left out for every other vehicle.
  if (!is_object(r->words[1], handle_arg(args, 1))) return 0;
  const uint32_t squad = handle_arg(args, 0);
  // The argument has to resolve to a squad before the character is looked up, so a NONE or foreign
  // handle cannot equal the squad field of a character that has none.
  const npc* n = squad_from_handle(squad) ? npc_from_handle(r->words[0]) : nullptr;
  // The player is excluded even if he resolves to a character here. A character without an AI
  // record belongs to no squad and does not match.
  return n && !object_is_player(n) && n->ai_info && n->ai_info->squad == squad;
}

// The patrol node the record points to: its record's second word.
uint32_t reached_node(const script_event_record* r) {
  // The pointer must lead to at least two 32-bit words that stay valid while the event is raised.
  // A null pointer gives NONE, which matches no node.
  return r->pointer ? static_cast<const uint32_t*>(r->pointer)[1] : NONE;
}

// The node comes from the data behind the record's pointer, not from its words. An argument that
// names some other object than a patrol node never matches, even if the handles are equal.
int patrol_node_reached(const script_event_record* r, script_node* const* args) {
  const uint32_t node = handle_arg(args, 0);
  return names_patrol_node(node) && is_object(reached_node(r), node);
}

// Adds the squad to patrol_node_reached, which reads the node from argument 0; the squad must
// therefore stay argument 1. Word 0 of the record is the squad that arrived.
int patrol_squad_node_reached(const script_event_record* r, script_node* const* args) {
  const uint32_t squad = handle_arg(args, 1);
  return patrol_node_reached(r, args) && squad_from_handle(squad) && is_object(r->words[0], squad);
}

// The object lies within the blocked road's reach there plus the margin.
int road_near_object(const script_event_record* r, script_node* const* args) {
  // Word 0 must be a path road and the argument an existing object; otherwise there is no position
  // to measure from and nothing matches.
  const object_path_road* road = path_road_from_handle(r->words[0]);
  const object* near = road ? object_from_handle(handle_arg(args, 0)) : nullptr;
  if (!near) return 0;
  vector3 nearest;
  const float param = path_road_find_nearest_param(road, near->position, &nearest, true);
  // A negative parameter means there is no nearest point to use, so this return has to come before
  // the parameter and the point are read.
  if (param < 0.0f) return 0;
  const float reach = path_road_get_value_at(road, param) + ROAD_NEAR_MARGIN;
  // Both sides are squared, which avoids a square root. If the road's value at the nearest point
  // is 4, the reach is 4 + 5 = 9 and the limit 81: an object 8 away (64) matches, and one 10 away
  // (100) does not.
  return vector3_distance_squared(near->position, nearest) <= reach * reach;
}

// ---- vehicles ----

// The attacker is the player, or a vehicle he drives.
int player_damages_vehicle(const script_event_record* r, script_node* const* args) {
  // Word 0 is the damaged vehicle and word 1 the attacker, which may be a character or a vehicle.
  // If the attacker is not the player himself, it is tried as a vehicle; a handle that is none
  // gives null, which player_drives turns down.
  if (!is_object(r->words[0], handle_arg(args, 0))) return 0;
  return is_local_player(r->words[1]) || player_drives(vehicle_from_handle(r->words[1]));
}

// Word 2 is read as a float and compared as a level, not as a crossing. With the number 0.5,
// records with 0.4 and then 0.3 both match. An equal value matches too.
int vehicle_damage_threshold(const script_event_record* r, script_node* const* args) {
  return is_object(r->words[0], handle_arg(args, 0)) && script_event_float(*r, 2) <= number_arg(args, 1);
}

// ---- activities ----

int raid_status_change(const script_event_record* r, script_node* const* args) {
  const uint32_t node = handle_arg(args, 0);
  // Words 1 and 2 hold the team and the state. These plain comparisons run before the service is
  // asked whether the raised raid in word 0 fits the node. The service decides this instead of a
  // handle comparison because a raid below the named one counts as well.
  return is_index(r->words[2], index_arg(args, 2)) && is_index(r->words[1], index_arg(args, 1)) && node != NONE &&
         script_activity_services_get().raid_event_node_matches(r->words[0], node);
}

int ha_defender_change(const script_event_record* r, script_node* const* args) {
  const uint32_t node = handle_arg(args, 0);
  // The comparison is strict: with the number 3, a record with 2 defenders matches and one with 3
  // does not. Both handles are checked against NONE before the service relates the two nodes.
  return node != NONE && r->words[0] != NONE &&
         script_activity_services_get().house_arrest_nodes_related(r->words[0], node) &&
         word_int(r, 1) < integer_arg(args, 1);
}

// The node is word 1 and the state word 2. Word 0 is not looked at.
int activity_status_change(const script_event_record* r, script_node* const* args) {
  return is_object(r->words[1], handle_arg(args, 0)) && is_index(r->words[2], index_arg(args, 1));
}

// ---- missions, voice lines, texts and pick-ups ----

// The record is not read: the mission listened for is the one selected.
int mission_selected(const script_event_record*, script_node* const* args) {
  const int32_t mission = index_arg(args, 0);
  // An unknown mission name gives -1 and is refused first, so it cannot match a running_mission
  // that is itself negative. The mission must still be set there when the success or failure
  // record is tested.
  return mission >= 0 && mission == mission_flow.running_mission;
}

template <bool STARTED>
int dialogue_line(const script_event_record* r, script_node* const* args) {
  // Any non-zero low byte of word 0 means the line started, and zero means it finished. The two
  // atoms share one event id, so without this test each would also answer to the other's records.
  // Word 1 is the voice line.
  return (word_byte(r, 0) != 0) == STARTED && is_index(r->words[1], index_arg(args, 0));
}

// The pointer is taken as a zero-terminated text that must stay valid during the raise. If either
// text is null, there is no match. Case is ignored, so "Gate_Open" answers to "gate_open".
int user_event(const script_event_record* r, script_node* const* args) {
  script_node* node = arg(args, 0);
  const char* wanted = node ? node->value_as_string() : nullptr;
  const auto* text = static_cast<const char*>(r->pointer);
  return text && wanted && strcasecmp(text, wanted) == 0;
}

// Word 0 is a weapon index. Both indexes are turned into table rows and the names compared, so an
// equal name is enough even when the indexes differ.
int weapon_acquired(const script_event_record* r, script_node* const* args) {
  return same_weapon_name(weapon_info_get(word_int(r, 0)), weapon_info_get(index_arg(args, 0)));
}

// The record points to a row of the weapon table; anything else matches nothing.
int ammo_acquired(const script_event_record* r, script_node* const* args) {
  const auto* row = static_cast<const weapon_info*>(r->pointer);
  // The pointer is checked to be a table row before same_weapon_name reads a name through it.
  // Swapping the two conditions would follow a pointer that may lead to something else.
  return weapon_info_index(row) >= 0 && same_weapon_name(row, weapon_info_get(index_arg(args, 0)));
}

int item_acquired(const script_event_record* r, script_node* const* args) {
  const uint32_t handle = handle_arg(args, 0);
  const item* it = handle != NONE ? item_from_object(object_from_handle(handle)) : nullptr;
  // The record's pointer is compared as an address and never followed. The null test on the item
  // keeps a record without a pointer from matching an argument that is no item.
  return it && r->pointer == it;
}

// ---- the table ----

using namespace script_signature_codes;

// The ids of the records these atoms hear (world/script_event_ids.h).
enum : int32_t {
  // Several atoms can listen to one id with different tests. ID_VEHICLE_DAMAGED, for example,
  // serves both player_damages_vehicle and vehicle_damage_threshold.
  ID_BUILDING_DAMAGED = SCRIPT_EVENT_BUILDING_DAMAGED,
  ID_BUILDING_EXPLODED = SCRIPT_EVENT_BUILDING_DAMAGED_BY_EXPLOSION,
  ID_BUILDING_DESTROYED = SCRIPT_EVENT_BUILDING_DESTROYED,
  ID_WEAPON_ADDED = SCRIPT_EVENT_WEAPON_ACQUIRED,
  ID_AMMO_ADDED = SCRIPT_EVENT_AMMO_ACQUIRED,
  ID_ITEM_ADDED = SCRIPT_EVENT_ITEM_ACQUIRED,
  ID_RAID_COMPLETE = SCRIPT_EVENT_RAID_COMPLETE,
  ID_ACTIVITY_STATE = SCRIPT_EVENT_ACTIVITY_STATUS_CHANGE,
  ID_RAID_STANCE = SCRIPT_EVENT_RAID_STATUS_CHANGE,
  ID_HOUSE_ARREST_DEFENDERS = SCRIPT_EVENT_HOUSE_ARREST_DEFENDERS,
  ID_TURRET_DESTROYED = SCRIPT_EVENT_TURRET_DESTROYED,
  ID_VEHICLE_DESTROYED = SCRIPT_EVENT_VEHICLE_DESTROYED,
  ID_HUMAN_DIED = SCRIPT_EVENT_HUMAN_DEAD,
  ID_VOICE_LINE = SCRIPT_EVENT_DIALOGUE_LINE,
  ID_VIZ_CONTROL = SCRIPT_EVENT_VIZ_CONTROL_CHANGED,
  ID_MORALE_FELL = SCRIPT_EVENT_CIVILIAN_MORALE_LOWERED,
  ID_MORALE_ROSE = SCRIPT_EVENT_CIVILIAN_MORALE_RAISED,
  ID_REGION_ENTERED = SCRIPT_EVENT_ENTER_TRIGGER_REGION,
  ID_REGION_LEFT = SCRIPT_EVENT_EXIT_TRIGGER_REGION,
  ID_RESTRICTED_AREA_ENTERED = SCRIPT_EVENT_PLAYER_ENTER_RESTRICTED_AREA,
  ID_RESTRICTED_AREA_LEFT = SCRIPT_EVENT_PLAYER_EXIT_RESTRICTED_AREA,
  ID_MISSION_SUCCESS = SCRIPT_EVENT_MISSION_SUCCESS,
  ID_MISSION_FAILURE = SCRIPT_EVENT_MISSION_FAILURE,
  ID_TIMER_ELAPSED = SCRIPT_EVENT_TIMER_ELAPSED,
  ID_OBJECTIVE_COMPLETE = SCRIPT_EVENT_OBJECTIVE_COMPLETE,
  ID_MISSION_OBJECTIVE_COMPLETE = SCRIPT_EVENT_MISSION_OBJECTIVE_COMPLETE,
  ID_ALERT_LEVEL = SCRIPT_EVENT_ALERT_LEVEL_CHANGED,
  ID_SQUAD_KILLED = SCRIPT_EVENT_SQUAD_KILLED,
  ID_SQUAD_MEMBER_KILLED = SCRIPT_EVENT_SQUAD_MEMBER_KILLED,
  ID_PLAYER_KILLED_VEHICLE = SCRIPT_EVENT_PLAYER_KILLS_VEHICLE,
  ID_PLAYER_KILLED_CHARACTER = SCRIPT_EVENT_PLAYER_KILLS_NPC,
  ID_ROAD_BLOCKED = SCRIPT_EVENT_NEAREST_ROAD_BLOCKED,
  ID_BRIDGE_UNUSABLE = SCRIPT_EVENT_BRIDGE_UNUSABLE,
  ID_PLAYER_VEHICLE_KILLED_VEHICLE = SCRIPT_EVENT_PLAYER_KILLS_FROM_VEHICLE,
  ID_VEHICLE_DAMAGED = SCRIPT_EVENT_VEHICLE_DAMAGED,
  ID_PLAYER_ENTERED_VEHICLE = SCRIPT_EVENT_PLAYER_ENTERS_VEHICLE,
  ID_PLAYER_LEFT_VEHICLE = SCRIPT_EVENT_PLAYER_EXITS_VEHICLE,
  ID_CHARACTER_ENTERED_VEHICLE = SCRIPT_EVENT_CHARACTER_ENTERS_VEHICLE,
  ID_PLAYER_ATTACKED = SCRIPT_EVENT_PLAYER_UNDER_ATTACK,
  ID_VEHICLE_ATTACKED = SCRIPT_EVENT_VEHICLE_UNDER_ATTACK,
  ID_PLAYER_EXPLOSION_HIT = SCRIPT_EVENT_PLAYER_HIT_BY_EXPLOSION,
  ID_CONTINUOUS_ATTACK_ENDS = SCRIPT_EVENT_CONTINUOUS_ATTACK_AT_END,
  ID_PATROL_NODE_REACHED = SCRIPT_EVENT_PATROL_NODE_REACHED,
  ID_WALKER_MOUNTED = SCRIPT_EVENT_WALKER_MOUNTED,
  ID_ACTION_NODE = SCRIPT_EVENT_ACTION_NODE,
  ID_SQUAD_SPAWNED = SCRIPT_EVENT_SQUAD_MEMBERS_SPAWNED,
  ID_SALVAGE_PICKED_UP = SCRIPT_EVENT_PLAYER_GETS_SALVAGE,
  ID_SATELLITE_ARRIVED = SCRIPT_EVENT_SATELLITE_REACHES_TARGET,
  ID_SQUAD_DESPAWNED = SCRIPT_EVENT_SQUAD_MEMBERS_DESPAWNED,
  ID_CHARACTER_DESPAWNED = SCRIPT_EVENT_NPC_DESPAWNED,
  ID_HUMAN_NOT_DRAWN = SCRIPT_EVENT_HUMAN_STOPPED_BEING_RENDERED,
  ID_POSTED_EVENT = SCRIPT_EVENT_USER,
};

// The order of the types is the order of positions that run reads, so changing one means changing
// the other. count must stay within the three entries here, since that many are copied from the
// row; entries beyond it are zero and are not read.
struct event_row {
  const char* name;
  int32_t event_id;
  script_event_impl run;
  int count;
  int32_t types[3];
  const char* help;
};

// The id and the test of a row have to agree on the layout of the record. player_kills_vehicle
// reads word 0 as the vehicle and player_kills_vehicle_team reads word 1 as the team, both from
// the same record. The names must differ from each other and from those of other event atoms, also
// without regard to case.
const event_row EVENTS[] = {
    {"building_damaged",
     ID_BUILDING_DAMAGED,
     building_hit,
     1,
     {O},
     "[ building_damaged ]\nThe building was damaged.\nOBJECT:\tthe building"},
    {"num_buildings_damaged",
     ID_BUILDING_DAMAGED,
     building_of_list_hit,
     1,
     {L},
     "[ num_buildings_damaged ]\nCounts each listed building once as it is damaged; true from the first.\n"
     "OBJECT_LIST:\tthe buildings"},
    {"building_damaged_by_explosion_type",
     ID_BUILDING_EXPLODED,
     building_explosion,
     2,
     {O, E},
     "[ building_damaged_by_explosion_type ]\nAn explosion of the type cut the building.\nOBJECT:\tthe building\n"
     "ENUMERATED:\tthe explosion"},
    {"player_damaged_by_explosion_type",
     ID_PLAYER_EXPLOSION_HIT,
     word_is_index<0>,
     1,
     {E},
     "[ player_damaged_by_explosion_type ]\nAn explosion of the type hit the player.\nENUMERATED:\tthe explosion"},
    {"building_destroyed",
     ID_BUILDING_DESTROYED,
     building_hit,
     1,
     {O},
     "[ building_destroyed ]\nThe building was destroyed.\nOBJECT:\tthe building"},
    {"num_buildings_destroyed",
     ID_BUILDING_DESTROYED,
     building_of_list_hit,
     1,
     {L},
     "[ num_buildings_destroyed ]\nCounts each listed building once as it is destroyed; true from the first.\n"
     "OBJECT_LIST:\tthe buildings"},
    {"user_event",
     ID_POSTED_EVENT,
     user_event,
     1,
     {S},
     "[ user_event ]\nAn event of that name was posted (any case).\nSTRING:\tthe name"},
    {"weapon_acquired",
     ID_WEAPON_ADDED,
     weapon_acquired,
     1,
     {E},
     "[ weapon_acquired ]\nThe weapon was added to an inventory.\nENUMERATED:\tthe weapon"},
    {"ammo_acquired",
     ID_AMMO_ADDED,
     ammo_acquired,
     1,
     {E},
     "[ ammo_acquired ]\nAmmunition of the weapon was picked up.\nENUMERATED:\tthe weapon"},
    {"item_acquired",
     ID_ITEM_ADDED,
     item_acquired,
     1,
     {O},
     "[ item_acquired ]\nThe item was picked up.\nOBJECT:\tthe item"},
    {"raid_status_change",
     ID_RAID_STANCE,
     raid_status_change,
     3,
     {O, E, E},
     "[ raid_status_change ]\nThe team's stance in the raid (or a raid below it) changed to the state.\n"
     "OBJECT:\tthe raid node\nENUMERATED:\tthe team\nENUMERATED:\tthe raid state"},
    {"ha_defender_change",
     ID_HOUSE_ARREST_DEFENDERS,
     ha_defender_change,
     2,
     {O, N},
     "[ ha_defender_change ]\nThe house arrest's defenders fell below the number.\nOBJECT:\tthe house-arrest node\n"
     "NUMBER:\tthe defenders"},
    {"activity_status_change",
     ID_ACTIVITY_STATE,
     activity_status_change,
     2,
     {O, E},
     "[ activity_status_change ]\nThe activity reached the state.\nOBJECT:\tthe activity node\n"
     "ENUMERATED:\tthe activity state"},
    {"raid_complete",
     ID_RAID_COMPLETE,
     object_and_index<0, 1>,
     2,
     {O, E},
     "[ raid_complete ]\nThe raid ended with the team winning.\nOBJECT:\tthe raid node\nENUMERATED:\tthe team"},
    {"squad_killed",
     ID_SQUAD_KILLED,
     word_is_object<0>,
     1,
     {O},
     "[ squad_killed ]\nThe squad was killed.\nOBJECT:\tthe squad"},
    {"squad_member_killed",
     ID_SQUAD_MEMBER_KILLED,
     word_is_object<0>,
     1,
     {O},
     "[ squad_member_killed ]\nA member of the squad was killed.\nOBJECT:\tthe squad"},
    {"turret_destroyed",
     ID_TURRET_DESTROYED,
     word_is_object<0>,
     1,
     {O},
     "[ turret_destroyed ]\nThe manned turret was destroyed.\nOBJECT:\tthe turret"},
    {"vehicle_destroyed",
     ID_VEHICLE_DESTROYED,
     word_is_object<0>,
     1,
     {O},
     "[ vehicle_destroyed ]\nThe vehicle was destroyed.\nOBJECT:\tthe vehicle"},
    {"human_dead", ID_HUMAN_DIED, word_is_object<0>, 1, {O}, "[ human_dead ]\nThe human died.\nOBJECT:\tthe human"},
    {"human_type_dead",
     ID_HUMAN_DIED,
     human_type_dead,
     1,
     {E},
     "[ human_type_dead ]\nA human of the character type died.\nENUMERATED:\tthe human type"},
    {"dialogue_line_started",
     ID_VOICE_LINE,
     dialogue_line<true>,
     1,
     {E},
     "[ dialogue_line_started ]\nThe voice line started.\nENUMERATED:\tthe voice line"},
    {"dialogue_line_finished",
     ID_VOICE_LINE,
     dialogue_line<false>,
     1,
     {E},
     "[ dialogue_line_finished ]\nThe voice line finished.\nENUMERATED:\tthe voice line"},
    {"sub_piece_damaged",
     ID_BUILDING_DAMAGED,
     sub_piece_damaged,
     2,
     {P, N},
     "[ sub_piece_damaged ]\nThe building's piece at the script point took at least the share of damage.\n"
     "SCRIPT_POINT:\tthe building and its script point\nNUMBER:\tthe share, 0 intact to 1 destroyed"},
    {"viz_control_lowered",
     ID_VIZ_CONTROL,
     value_fell,
     1,
     {N},
     "[ viz_control_lowered ]\nThe district's VIZ control fell to the fraction or below.\nNUMBER:\tthe fraction"},
    {"civilian_morale_lowered",
     ID_MORALE_FELL,
     value_fell,
     1,
     {N},
     "[ civilian_morale_lowered ]\nCivilian morale fell to the value or below.\nNUMBER:\tthe morale"},
    {"civilian_morale_raised",
     ID_MORALE_ROSE,
     value_rose,
     1,
     {N},
     "[ civilian_morale_raised ]\nCivilian morale rose to the value or above.\nNUMBER:\tthe morale"},
    {"alert_level_raised",
     ID_ALERT_LEVEL,
     word_at_least,
     1,
     {N},
     "[ alert_level_raised ]\nThe alert level changed to the level or above.\nNUMBER:\tthe level"},
    {"player_enter_trigger_region",
     ID_REGION_ENTERED,
     player_in_region,
     1,
     {O},
     "[ player_enter_trigger_region ]\nThe player entered the region.\nOBJECT:\tthe trigger region"},
    {"object_enter_trigger_region",
     ID_REGION_ENTERED,
     words_are_objects,
     2,
     {O, O},
     "[ object_enter_trigger_region ]\nThe object entered the region.\nOBJECT:\tthe object\n"
     "OBJECT:\tthe trigger region"},
    {"continuous_attack_num_squads_reached_end",
     ID_CONTINUOUS_ATTACK_ENDS,
     word_equals,
     1,
     {N},
     "[ continuous_attack_num_squads_reached_end ]\nThat many squads of the continuous attack reached their end.\n"
     "NUMBER:\tthe squads"},
    {"player_exit_trigger_region",
     ID_REGION_LEFT,
     player_in_region,
     1,
     {O},
     "[ player_exit_trigger_region ]\nThe player left the region.\nOBJECT:\tthe trigger region"},
    {"object_exit_trigger_region",
     ID_REGION_LEFT,
     words_are_objects,
     2,
     {O, O},
     "[ object_exit_trigger_region ]\nThe object left the region.\nOBJECT:\tthe object\nOBJECT:\tthe trigger region"},
    {"player_enter_restricted_area",
     ID_RESTRICTED_AREA_ENTERED,
     player_in_restricted_area,
     1,
     {O},
     "[ player_enter_restricted_area ]\nThe player entered the restricted area while it is enabled.\n"
     "OBJECT:\tthe restricted area"},
    {"player_exit_restricted_area",
     ID_RESTRICTED_AREA_LEFT,
     player_in_restricted_area,
     1,
     {O},
     "[ player_exit_restricted_area ]\nThe player left the restricted area while it is enabled.\n"
     "OBJECT:\tthe restricted area"},
    {"player_kills_vehicle",
     ID_PLAYER_KILLED_VEHICLE,
     word_is_object<0>,
     1,
     {O},
     "[ player_kills_vehicle ]\nThe player killed the vehicle.\nOBJECT:\tthe vehicle"},
    {"player_kills_vehicle_team",
     ID_PLAYER_KILLED_VEHICLE,
     word_is_index<1>,
     1,
     {E},
     "[ player_kills_vehicle_team ]\nThe player killed a vehicle of the team.\nENUMERATED:\tthe team"},
    {"player_kills_npc",
     ID_PLAYER_KILLED_CHARACTER,
     word_is_object<0>,
     1,
     {O},
     "[ player_kills_npc ]\nThe player killed the character.\nOBJECT:\tthe character"},
    {"nearest_road_becomes_blocked",
     ID_ROAD_BLOCKED,
     road_near_object,
     1,
     {O},
     "[ nearest_road_becomes_blocked ]\nA road within 5 m of its reach of the object was blocked.\n"
     "OBJECT:\tthe object"},
    {"bridge_becomes_unusable",
     ID_BRIDGE_UNUSABLE,
     word_is_object<0>,
     1,
     {O},
     "[ bridge_becomes_unusable ]\nThe AI found the bridge unusable.\nOBJECT:\tthe bridge"},
    {"player_kills_vehicle_team_from_vehicle",
     ID_PLAYER_VEHICLE_KILLED_VEHICLE,
     object_and_index<0, 1>,
     2,
     {O, E},
     "[ player_kills_vehicle_team_from_vehicle ]\nThe player, in a vehicle, killed the vehicle of the team.\n"
     "OBJECT:\tthe vehicle\nENUMERATED:\tthe team"},
    {"player_damages_vehicle",
     ID_VEHICLE_DAMAGED,
     player_damages_vehicle,
     1,
     {O},
     "[ player_damages_vehicle ]\nThe player, or a vehicle he drives, damaged the vehicle.\nOBJECT:\tthe vehicle"},
    {"squad_members_despawned",
     ID_SQUAD_DESPAWNED,
     word_is_object<0>,
     1,
     {O},
     "[ squad_members_despawned ]\nThe squad's members were despawned.\nOBJECT:\tthe squad"},
    {"npc_despawned",
     ID_CHARACTER_DESPAWNED,
     word_is_object<0>,
     1,
     {O},
     "[ npc_despawned ]\nThe character was despawned.\nOBJECT:\tthe character"},
    {"vehicle_damage_threshold",
     ID_VEHICLE_DAMAGED,
     vehicle_damage_threshold,
     2,
     {O, N},
     "[ vehicle_damage_threshold ]\nThe vehicle's health fell to the fraction or below.\nOBJECT:\tthe vehicle\n"
     "NUMBER:\tthe health fraction"},
    {"player_enters_vehicle",
     ID_PLAYER_ENTERED_VEHICLE,
     word_is_object<0>,
     1,
     {O},
     "[ player_enters_vehicle ]\nThe player entered the vehicle.\nOBJECT:\tthe vehicle"},
    {"player_exits_vehicle",
     ID_PLAYER_LEFT_VEHICLE,
     word_is_object<0>,
     1,
     {O},
     "[ player_exits_vehicle ]\nThe player left the vehicle.\nOBJECT:\tthe vehicle"},
    {"npc_enters_player_vehicle",
     ID_CHARACTER_ENTERED_VEHICLE,
     npc_enters_player_vehicle,
     1,
     {O},
     "[ npc_enters_player_vehicle ]\nThe character entered the player's vehicle.\nOBJECT:\tthe character"},
    {"squad_any_member_enters_vehicle",
     ID_CHARACTER_ENTERED_VEHICLE,
     squad_member_enters_vehicle,
     2,
     {O, O},
     "[ squad_any_member_enters_vehicle ]\nA member of the squad entered the vehicle.\nOBJECT:\tthe squad\n"
     "OBJECT:\tthe vehicle"},
    {"npc_anyone_enters_vehicle",
     ID_CHARACTER_ENTERED_VEHICLE,
     word_is_object<1>,
     1,
     {O},
     "[ npc_anyone_enters_vehicle ]\nA character entered the vehicle.\nOBJECT:\tthe vehicle"},
    {"mission_specific_success",
     ID_MISSION_SUCCESS,
     mission_selected,
     1,
     {E},
     "[ mission_specific_success ]\nThe mission succeeded.\nENUMERATED:\tthe mission"},
    {"mission_specific_failure",
     ID_MISSION_FAILURE,
     mission_selected,
     1,
     {E},
     "[ mission_specific_failure ]\nThe mission failed.\nENUMERATED:\tthe mission"},
    {"timer_elapsed",
     ID_TIMER_ELAPSED,
     word_is_object<0>,
     1,
     {T},
     "[ timer_elapsed ]\nThe timer ran out.\nTIMER:\tthe timer"},
    {"objective_complete",
     ID_OBJECTIVE_COMPLETE,
     word_is_index<0>,
     1,
     {E},
     "[ objective_complete ]\nThe objective was completed.\nENUMERATED:\tthe objective"},
    {"mission_objective_complete",
     ID_MISSION_OBJECTIVE_COMPLETE,
     word_is_index<0>,
     1,
     {E},
     "[ mission_objective_complete ]\nThe mission objective was completed.\nENUMERATED:\tthe mission objective"},
    {"player_under_attack",
     ID_PLAYER_ATTACKED,
     player_under_attack,
     1,
     {O},
     "[ player_under_attack ]\nThe attacker, or a member of the squad, attacked the player.\n"
     "OBJECT:\tthe attacker or squad"},
    {"vehicle_under_attack",
     ID_VEHICLE_ATTACKED,
     vehicle_under_attack,
     2,
     {O, O},
     "[ vehicle_under_attack ]\nThe attacker, or a member of the squad, attacked the vehicle.\nOBJECT:\tthe vehicle\n"
     "OBJECT:\tthe attacker or squad"},
    {"vehicle_under_attack_any_npc",
     ID_VEHICLE_ATTACKED,
     word_is_object<1>,
     1,
     {O},
     "[ vehicle_under_attack_any_npc ]\nA character attacked the vehicle.\nOBJECT:\tthe vehicle"},
    {"patrol_any_squad_reached_node",
     ID_PATROL_NODE_REACHED,
     patrol_node_reached,
     1,
     {O},
     "[ patrol_any_squad_reached_node ]\nA patrolling squad reached the patrol node.\nOBJECT:\tthe patrol node"},
    {"patrol_squad_reached_node",
     ID_PATROL_NODE_REACHED,
     patrol_squad_node_reached,
     2,
     {O, O},
     "[ patrol_squad_reached_node ]\nThe squad reached the patrol node.\nOBJECT:\tthe patrol node\n"
     "OBJECT:\tthe squad"},
    {"squad_members_spawned",
     ID_SQUAD_SPAWNED,
     word_is_object<0>,
     1,
     {O},
     "[ squad_members_spawned ]\nThe squad's members were spawned.\nOBJECT:\tthe squad"},
    {"walker_mount_vehicle",
     ID_WALKER_MOUNTED,
     word_is_object<0>,
     1,
     {O},
     "[ walker_mount_vehicle ]\nThe walker was mounted.\nOBJECT:\tthe walker"},
    {"player_used_action_node",
     ID_ACTION_NODE,
     player_action_node<0>,
     1,
     {O},
     "[ player_used_action_node ]\nThe player used the action node.\nOBJECT:\tthe action node"},
    {"player_started_action_node",
     ID_ACTION_NODE,
     player_action_node<1>,
     1,
     {O},
     "[ player_started_action_node ]\nThe player started the action node.\nOBJECT:\tthe action node"},
    {"player_gets_num_salvage",
     ID_SALVAGE_PICKED_UP,
     word_at_least,
     1,
     {N},
     "[ player_gets_num_salvage ]\nThe player picked up at least that much salvage at once.\nNUMBER:\tthe salvage"},
    {"satellite_reaches_target",
     ID_SATELLITE_ARRIVED,
     word_is_object<0>,
     1,
     {O},
     "[ satellite_reaches_target ]\nThe satellite view reached the target.\nOBJECT:\tthe target"},
    {"human_stopped_being_rendered",
     ID_HUMAN_NOT_DRAWN,
     word_is_object<0>,
     1,
     {O},
     "[ human_stopped_being_rendered ]\nThe human stopped being drawn.\nOBJECT:\tthe human"},
};

constexpr int EVENT_COUNT = static_cast<int>(sizeof EVENTS / sizeof EVENTS[0]);
// Stops the build when a row is added or removed without changing this number.
static_assert(EVENT_COUNT == 66, "the event atoms with arguments");
// The registry stores the addresses of these descriptors, so they need static storage and must not
// move after registration.
script_event_descriptor g_events[EVENT_COUNT];

}  // namespace

// Ends at the first row that is refused; the message comes from the signature check or the
// registry. Rows before it stay registered, and a second call fails at the first row because its
// name is taken.
bool script_register_event_atoms() {
  for (int i = 0; i < EVENT_COUNT; ++i) {
    const event_row& row = EVENTS[i];
    g_events[i] = {row.run, row.event_id, {}, row.help};
    // The signature starts empty and is filled here, before the descriptor goes on the list. The
    // left side of the || runs first, so a refused signature keeps the event off the list.
    if (!script_atom_signature_set(&g_events[i].signature, row.count, row.types) ||
        !script_register_event(row.name, &g_events[i]))
      return false;
  }
  return true;
}
