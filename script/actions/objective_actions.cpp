/*
 * Carries out the script actions that change what the HUD, the maps and the highlights show, and
 * binds them to their script names through the ROWS table. A handler reads its arguments by
 * position with the action_ helpers, checks those it depends on, and passes the result to the
 * interface behind ui(), to a squad or to a vehicle helper. Actions on several objects give a
 * small callback and a context pointer to the action_for_each_ walkers, which apply it to the
 * objects or handles in turn. No display state is kept here: what is shown lives in the interface,
 * in the squads or in a mover's flags, so the add and remove actions meet only through handles and
 * row indexes.
 */
#include "script/actions/objective_actions.h"

#include <cstdint>

#include "destruction/building_damage.h"
#include "destruction/zvk_mover.h"
#include "script/actions/action_conventions.h"
#include "script/script_events.h"
#include "script/ui_services.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/vehicle.h"
#include "world/districts.h"
#include "world/gameplay_properties.h"
#include "world/level_objects/activity_hooks.h"
#include "world/level_objects/activity_nodes.h"
#include "world/level_objects/patrol.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/start_nodes.h"
#include "world/object_hierarchy.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

// The script's bitmaps 0..4 (red star, blue, green, white, mission objective) as map icon kinds.
constexpr int32_t ICON_KINDS[] = {0, 1, 2, 3, 40};
// Comes to 5 from the table itself, so a kind appended to ICON_KINDS widens the accepted bitmap
// range without another edit.
constexpr int32_t BITMAP_COUNT = static_cast<int32_t>(sizeof ICON_KINDS / sizeof ICON_KINDS[0]);
constexpr int32_t PATROL_STYLE_VIZ = 0;
constexpr int32_t PATROL_STYLE_KORRID = 1;
// The last argument of target_marker_add, which tells it whether the offset or the host's action
// node places the marker.
constexpr int32_t MARKER_AT_OFFSET = 0;
constexpr int32_t MARKER_AT_ACTION_NODE = 1;
// Colours 0..3 are passed on as they are; highlight_add_to turns anything else into 0.
constexpr int32_t HIGHLIGHT_COLOURS = 4;
// Sizes both arrays given to hud_hostage_icons_set and caps how many list entries are read, so the
// two uses must stay equal.
constexpr int HOSTAGE_ICONS = 3;
constexpr const char* FULLSCREEN_MAP_TOOL_TIP = "GPS_Path";
// Buildings further north than this are never shown above the fog of war.
constexpr float FOW_BUILDING_Z_MAX = 2070.0f;

// Asked for afresh at each use; no handler keeps the reference between calls.
script_ui_services& ui() { return script_ui_services_get(); }

// ---- objectives ----

void add_objective(script_node* const* args) {
  // A negative row stands for an argument that names no objective, and the action then does
  // nothing.
  const int32_t row = action_enum(args, 0);
  if (row >= 0) ui().objective_add(row);
}

// Only deactivates the row: unlike complete(), it neither marks it completed nor raises an event,
// so a script waiting for the completion is not woken.
void remove_objective(script_node* const* args) {
  const int32_t row = action_enum(args, 0);
  if (row >= 0) ui().objective_deactivate(row);
}

// The row is completed and taken off the HUD (with the completed notice unless silent); the event
// is raised with the row index whatever it is, so a script waiting on it still hears it.
void complete(script_node* const* args, int event, bool notice) {
  const int32_t row = action_enum(args, 0);
  // The guard covers the interface calls alone. For row -1 nothing changes on the HUD, yet the
  // event below still goes out, carrying 0xffffffff as its row.
  if (row >= 0) {
    ui().objective_complete_set(row);
    ui().objective_deactivate(row);
    if (notice) ui().hud_objective_complete_show();
  }
  // Raised last, after the row has been marked completed and deactivated, so the interface already
  // has the new state when the event goes out.
  script_raise_event(script_event_of(event, static_cast<uint32_t>(row)));
}

// The four wrappers differ only in the event raised and in the notice. Objectives and mission
// objectives share the same row handling, so the event id is all that tells a waiting script which
// kind was completed.
void complete_objective(script_node* const* args) { complete(args, SCRIPT_EVENT_OBJECTIVE_COMPLETE, true); }
void complete_objective_silent(script_node* const* args) { complete(args, SCRIPT_EVENT_OBJECTIVE_COMPLETE, false); }
void complete_mission_objective(script_node* const* args) {
  complete(args, SCRIPT_EVENT_MISSION_OBJECTIVE_COMPLETE, true);
}
void complete_mission_objective_silent(script_node* const* args) {
  complete(args, SCRIPT_EVENT_MISSION_OBJECTIVE_COMPLETE, false);
}

// Travels as the void* context of the icon callbacks. It sits on the stack of the handler that
// starts the walk, so a callback may use it only during that walk.
struct objective_icon {
  int32_t row;
  int32_t bitmap;
};

// The row and bitmap of the icon actions; false for a row below 0 or a bitmap beyond the five.
bool objective_icon_of(script_node* const* args, objective_icon* out) {
  // Both fields are written even when the result is false, so callers must test the result before
  // they use the icon.
  out->row = action_enum(args, 0);
  out->bitmap = action_integer(args, 1);
  // Bitmap 4 passes and 5 does not. The bitmap goes on as the script gave it, without the
  // ICON_KINDS translation that add_icon makes.
  return out->row >= 0 && action_index_in_range(out->bitmap, BITMAP_COUNT);
}

// A squad carries the icon on every living member; any other object carries it itself.
void add_objective_icon_to(object* o, void* context) {
  // The context is cast back unchecked, so this callback may only be started with an
  // objective_icon behind the pointer.
  const auto* icon = static_cast<const objective_icon*>(context);
  if (object_squad* s = squad_from_object(o))
    squad_set_objective_icon(s, icon->row, icon->bitmap);
  else
    ui().map_objective_icon_add(icon->bitmap, icon->row, o->handle, false);
}

void add_objective_icon(script_node* const* args) {
  objective_icon icon;
  // Arguments 0 and 1 are the row and the bitmap; the objects start at position 2. An unusable row
  // or bitmap stops the action before any object is visited.
  if (objective_icon_of(args, &icon)) action_for_each_argument(args, 2, add_objective_icon_to, &icon);
}

// The minimap draws only the row's closest icons; squads carry theirs themselves.
void add_closest_icon_to(object* o, void* context) {
  const auto* icon = static_cast<const objective_icon*>(context);
  // The true at the end is what sets this apart from add_objective_icon_to, which passes false.
  // There is no squad branch either: a squad is registered under its own handle instead of handing
  // the icon to its members.
  ui().map_objective_icon_add(icon->bitmap, icon->row, o->handle, true);
}

void add_mission_objective_icon_closest(script_node* const* args) {
  objective_icon icon;
  if (objective_icon_of(args, &icon)) action_for_each_argument(args, 2, add_closest_icon_to, &icon);
}

// Works on handles, not objects, so nothing here needs the object itself.
void remove_icon_of(uint32_t handle, void* context) {
  const int32_t row = *static_cast<const int32_t*>(context);
  if (handle == OBJECT_HANDLE_NONE) return;
  // The icon may be held in either of two lookups, and a hit in one is enough. A handle found in
  // neither is skipped without calling the interface's removal.
  if (ui().map_icon_find(handle) || ui().map_icon_find_priority(handle)) ui().objective_icon_remove(row, handle);
}

void remove_objective_icon(script_node* const* args) {
  // Not const because its address is passed on as a plain void* context; the callback only reads
  // it.
  int32_t row = action_enum(args, 0);
  if (row >= 0) action_for_each_argument_handle(args, 1, remove_icon_of, &row);
}

// ---- map icons ----

void add_icon(script_node* const* args) {
  // The order is the reverse of the objective icon actions: here the object is argument 0 and the
  // bitmap argument 1.
  const int32_t bitmap = action_integer(args, 1);
  object* o = action_object(args, 0);
  // The range test has to come before the table lookup below, which would otherwise read outside
  // ICON_KINDS for a bitmap such as 5 or -1.
  if (!o || !action_index_in_range(bitmap, BITMAP_COUNT)) return;
  // Bitmaps 0 to 3 map to the same number, but bitmap 4 becomes kind 40, so the two numberings
  // must not be mixed.
  const int32_t kind = ICON_KINDS[bitmap];
  if (object_squad* s = squad_from_object(o))
    squad_set_map_icon(s, kind, SQUAD_MAP_ICON_STICKY);
  else
    ui().map_icon_add(o->handle, kind, true);
}

void remove_icon(script_node* const* args) {
  const uint32_t handle = action_handle(args, 0);
  if (handle != OBJECT_HANDLE_NONE) ui().map_icon_remove(handle);
}

void building_show_damage_on_minimap(script_node* const* args) {
  // Asking for the mover type is what makes the downcast valid. The flag is added with OR, leaving
  // the mover's other flags as they were, and no action in this table takes it off again.
  if (object* o = action_object_typed(args, 0, OBJECT_TYPE_MOVER))
    static_cast<object_mover*>(o)->mover_flags |= MOVER_DAMAGE_ON_MINIMAP;
}

void add_player_marker(script_node* const* args) {
  // The interface receives a position and no handle, so the marker is not tied to the object by
  // this call.
  if (const object* o = action_object(args, 0)) ui().gps_marker_set(o->position);
}

void remove_player_marker(script_node* const*) { ui().gps_marker_clear(); }

// Shared by both path actions, which differ only in the style. Removal takes no style, just the
// patrol's handle.
void add_patrol_path(script_node* const* args, int32_t style) {
  if (object* o = action_object_typed(args, 0, PATROL_TYPE)) ui().map_patrol_path_add(o->handle, style);
}
void patrol_path_add_to_map(script_node* const* args) { add_patrol_path(args, PATROL_STYLE_VIZ); }
void patrol_path_add_to_map_korrid(script_node* const* args) { add_patrol_path(args, PATROL_STYLE_KORRID); }

void patrol_path_remove_from_map(script_node* const* args) {
  if (object* o = action_object_typed(args, 0, PATROL_TYPE)) ui().map_patrol_path_remove(o->handle);
}

// ---- ground markers ----

void mission_add_ground_marker_offset(script_node* const* args) {
  const object* host = action_object(args, 0);
  if (!host) return;
  // The script gives x and z only, and y stays 0. Arguments (host, 5, 2, -3) make a marker of
  // radius 5 at offset {2, 0, -3}.
  const vector3 offset{action_number(args, 2), 0.0f, action_number(args, 3)};
  ui().target_marker_add(host->handle, action_number(args, 1), offset, MARKER_AT_OFFSET);
}

void mission_add_ground_marker_action_node(script_node* const* args) {
  // The zero offset merely fills the parameter; MARKER_AT_ACTION_NODE selects the placement.
  if (const object* host = action_object(args, 0))
    ui().target_marker_add(host->handle, action_number(args, 1), vector3{}, MARKER_AT_ACTION_NODE);
}

// One marker at each ground entry point of the vehicle's seats.
void mission_add_ground_marker_vehicle_entry(script_node* const* args) {
  // The entry points belong to the vehicle's interaction code, so the markers are made there and
  // only the radius is passed on.
  if (vehicle* v = vehicle_from_object(action_object(args, 0)))
    interaction_outer_node_markers(v, action_number(args, 1));
}

void mission_remove_ground_marker(script_node* const* args) {
  // Markers are addressed by their host's handle, which is why the adding actions return no marker
  // id to the script.
  const uint32_t handle = action_handle(args, 0);
  if (handle != OBJECT_HANDLE_NONE) ui().target_marker_remove(handle);
}

// ---- highlights ----

// The interface's default mode decides what the colour means; a colour it does not know is red.
void highlight_add_to(object* o, void* context) {
  const int32_t colour = *static_cast<const int32_t*>(context);
  // Colour 3 is kept, while 4 or -1 becomes 0. A wrong number therefore still highlights the
  // object instead of dropping it.
  ui().objective_highlight_add(o->handle, action_index_in_range(colour, HIGHLIGHT_COLOURS) ? colour : 0);
}

// The unused context gives it the signature action_for_each_argument_handle expects; the list
// action calls it directly with nullptr.
void highlight_remove_of(uint32_t handle, void*) {
  if (handle != OBJECT_HANDLE_NONE) ui().highlight_remove(handle);
}

void objective_highlight_add_list(script_node* const* args) {
  // The list form has the objects first and the colour second; objective_highlight_add_func has
  // the colour first, since its objects run on to the end of the arguments.
  int32_t colour = action_integer(args, 1);
  action_for_each_listed(args, 0, highlight_add_to, &colour);
}

void objective_highlight_remove_list(script_node* const* args) {
  const uint32_t* list = action_object_list(args, 0);
  // The list ends at the first OBJECT_HANDLE_NONE and carries no count. The null test in the
  // condition makes a missing list an empty loop. Handles are used directly, without looking up
  // the objects.
  for (int i = 0; list && list[i] != OBJECT_HANDLE_NONE; ++i) highlight_remove_of(list[i], nullptr);
}

void objective_highlight_add_func(script_node* const* args) {
  int32_t colour = action_integer(args, 0);
  action_for_each_argument(args, 1, highlight_add_to, &colour);
}

void objective_highlight_remove_func(script_node* const* args) {
  action_for_each_argument_handle(args, 0, highlight_remove_of, nullptr);
}

// ---- hostages and the minimap ----

// The first member of the loaded squad of a squad spawn node; none when the node or its squad is
// not loaded or the squad has no member.
uint32_t hostage_of(uint32_t node_handle) {
  // Each step may come back empty: the handle may name no object, the object may be no squad spawn
  // node, and the node's squad may not exist. The member count is checked before members[0] is
  // read.
  const object_squad_spawn_node* node = squad_spawn_node_from_object(action_object_of(node_handle));
  const object_squad* s = node ? squad_from_handle(node->squad) : nullptr;
  return s && s->member_count > 0 ? s->members[0] : OBJECT_HANDLE_NONE;
}

// The HUD shows three hostage icons: only the list's first three entries are read, and an entry
// whose node has no squad with a member keeps its place without an icon.
void mission_hostage_icons_show(script_node* const* args) {
  const uint32_t* list = action_object_list(args, 0);
  // Filled with none up front, so the places the loop does not reach hold a defined value when the
  // whole array is handed over.
  object_handle handles[HOSTAGE_ICONS] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  int count = 0;
  // count is both the place written and the number shown. With three nodes whose second has no
  // squad, it ends at 3 with handles {first, none, third}; with five nodes it stops at 3 and the
  // last two are never looked at.
  for (; list && count < HOSTAGE_ICONS && list[count] != OBJECT_HANDLE_NONE; ++count)
    handles[count] = hostage_of(list[count]);
  ui().hud_hostage_icons_set(count, handles);
}

void mission_hostage_icons_remove(script_node* const*) {
  // A count of 0 clears the icons; the array is still passed at full size because the setter takes
  // one.
  const object_handle none[HOSTAGE_ICONS] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  ui().hud_hostage_icons_set(0, none);
}

void enable_minimap_static_zone(script_node* const* args) {
  // Enabling and disabling share one setter: the zone is off when the handle is none and the
  // radius 0, as the next action sends.
  ui().minimap_static_zone_set(action_handle(args, 0), action_number(args, 1));
}

void disable_minimap_static_zone(script_node* const*) { ui().minimap_static_zone_set(OBJECT_HANDLE_NONE, 0.0f); }

void show_important_buildings(script_node* const* args) { ui().important_buildings_show(action_flag(args, 0)); }

// ---- the fog of war ----

void mover_set_visible_over_fow(script_node* const* args) {
  const uint32_t handle = action_handle(args, 0);
  if (handle == OBJECT_HANDLE_NONE) return;
  // The flag chooses between adding to and removing from the same set that
  // fog_of_war_show_important_buildings fills, so a script can take single buildings out again
  // after that action.
  if (action_flag(args, 1))
    ui().fow_visible_set_add(handle);
  else
    ui().fow_visible_set_remove(handle);
}

// The district an object counts in: the one covering its position, else the world's first.
uint32_t district_of(const vector3& at) {
  const uint32_t d = district_handle_at(at);
  // The fallback gives an object outside all districts a home, so it is shown when the first
  // district is named rather than never.
  return district_is_district(d) ? d : district_at(0);
}

bool important_building(object* o) {
  // The subtype test must stay ahead of the cast below, because the mover list this runs over is
  // not limited to buildings. A building at exactly 2070 still passes.
  if (o->subtype != OBJECT_SUBTYPE_BUILDING_MOVER || o->position.z > FOW_BUILDING_Z_MAX) return false;
  // An exact match, not a minimum: a building of any other importance level is left out.
  return building_importance(static_cast<const zvk_mover*>(o)) == IMPORTANCE_MEDIUM;
}

bool offensive_raid(object* o) {
  const object_raid_node* node = raid_node_from_object(o);
  // A raid whose type is not set is rejected like one of kind 0, and the null test protects the
  // read of kind.
  return node && node->raid_type && node->raid_type->kind != 0;
}

bool raid_or_house_arrest_spawn(object* o) {
  const object_activity_spawn* spawn = activity_spawn_from_object(o);
  // Judges the spawn by the type of start node it is set up for, so activity spawns of other kinds
  // stay under the fog.
  return spawn && (spawn->start_node_type == RAID_NODE_TYPE || spawn->start_node_type == HOUSE_ARREST_NODE_TYPE);
}

// The object kinds shown above the fog of war, each with the test its objects must pass (none:
// every one of the type).
struct fow_kind {
  // Used directly as the index into the world's type_lists.
  uint8_t type;
  // May be null, so the caller must test it before calling. The object passed in is already known
  // to be of the row's type, which is what important_building's cast builds on.
  bool (*shown)(object* o);
};
// To show another kind above the fog, add a row here; the loop in
// fog_of_war_show_important_buildings needs no change.
constexpr fow_kind FOW_KINDS[] = {
    {OBJECT_TYPE_MOVER, important_building},
    {RIDING_SHOTGUN_NODE_TYPE, nullptr},
    {DEMOLITIONS_MASTER_NODE_TYPE, nullptr},
    {DELIVERY_NODE_TYPE, nullptr},
    {RAID_NODE_TYPE, offensive_raid},
    {AREA_DEFENSE_NODE_TYPE, nullptr},
    {ACTIVITY_SPAWN_TYPE, raid_or_house_arrest_spawn},
};

void fog_of_war_show_important_buildings(script_node* const* args) {
  const uint32_t district = district_from_name(action_string(args, 0));
  // A name that matches no district ends the action with the visible set untouched.
  if (!district_is_district(district)) return;
  const world& w = world_main();
  for (const fow_kind& kind : FOW_KINDS) {
    // The list holds indexes into w.objects, not pointers, so each item is resolved through that
    // array and may find an empty slot.
    const world_object_list& list = w.type_lists[kind.type];
    for (int i = 0; i < list.count; ++i) {
      object* o = w.objects[list.items[i]];
      // Besides the empty slot, the object must still resolve through its own handle. The kind's
      // test comes last, so it never sees an object that failed the first two checks.
      if (!o || !action_object_of(o->handle) || (kind.shown && !kind.shown(o))) continue;
      // Handles already in the set are skipped, so naming a district twice adds nothing new. The
      // action only ever adds: calls for two districts leave both shown.
      if (district_of(o->position) != district || ui().fow_visible_set_contains(o->handle)) continue;
      ui().fow_visible_set_add(o->handle);
    }
  }
}

void fullscreen_map_show(script_node* const*) {
  // With tool tips switched off the action does nothing at all, and the map is not opened.
  if (ui().tool_tip_option()) ui().map_fullscreen_open(FULLSCREEN_MAP_TOOL_TIP);
}

// ---- the rows ----

using namespace script_signature_codes;
constexpr const char* OBJECTIVES = "Objectives and Icons";
constexpr const char* MISSIONS = "Missions";
constexpr const char* GENERAL = "General";

// A row holds the script name, handler, argument count, argument types, category and help text. A
// negative count goes with handlers that walk an open-ended tail: -3 with {E, N, O} means a row, a
// bitmap and then one or more objects from position 2. Several names may share a handler, as
// add_objective and add_mission_objective do. The types must match the positions the handler
// reads.
const action_row ROWS[] = {
    {"add_objective",
     add_objective,
     1,
     {E},
     OBJECTIVES,
     "[ add_objective ]\nThe objective becomes active and its text shows on the HUD.\nENUMERATED:\tthe objective"},
    {"add_mission_objective",
     add_objective,
     1,
     {E},
     OBJECTIVES,
     "[ add_mission_objective ]\nThe mission objective becomes active and its text shows on the HUD.\n"
     "ENUMERATED:\tthe mission objective"},
    {"remove_objective",
     remove_objective,
     1,
     {E},
     OBJECTIVES,
     "[ remove_objective ]\nThe objective goes with its icons; the HUD's objective text empties.\n"
     "ENUMERATED:\tthe objective"},
    {"remove_mission_objective",
     remove_objective,
     1,
     {E},
     OBJECTIVES,
     "[ remove_mission_objective ]\nThe mission objective goes with its icons; the HUD's objective text "
     "empties.\nENUMERATED:\tthe mission objective"},
    {"complete_objective",
     complete_objective,
     1,
     {E},
     OBJECTIVES,
     "[ complete_objective ]\nCompletes the objective with the completed notice.\nENUMERATED:\tthe objective"},
    {"complete_objective_silent",
     complete_objective_silent,
     1,
     {E},
     OBJECTIVES,
     "[ complete_objective_silent ]\nCompletes the objective without a notice.\nENUMERATED:\tthe objective"},
    {"complete_mission_objective",
     complete_mission_objective,
     1,
     {E},
     OBJECTIVES,
     "[ complete_mission_objective ]\nCompletes the mission objective with the completed notice.\n"
     "ENUMERATED:\tthe mission objective"},
    {"complete_mission_objective_silent",
     complete_mission_objective_silent,
     1,
     {E},
     OBJECTIVES,
     "[ complete_mission_objective_silent ]\nCompletes the mission objective without a notice.\n"
     "ENUMERATED:\tthe mission objective"},
    {"add_objective_icon",
     add_objective_icon,
     -3,
     {E, N, O},
     OBJECTIVES,
     "[ add_objective_icon ]\nThe objects carry the objective's icon (a squad's members do).\nENUMERATED:\tthe "
     "objective\nNUMBER:\tthe bitmap (0 red star, 1 blue, 2 green, 3 white, 4 objective)\nOBJECT:\tthe objects"},
    {"add_mission_objective_icon",
     add_objective_icon,
     -3,
     {E, N, O},
     OBJECTIVES,
     "[ add_mission_objective_icon ]\nThe objects carry the mission objective's icon (a squad's members do).\n"
     "ENUMERATED:\tthe mission objective\nNUMBER:\tthe bitmap (0 red star, 1 blue, 2 green, 3 white, 4 "
     "objective)\nOBJECT:\tthe objects"},
    {"add_mission_objective_icon_closest",
     add_mission_objective_icon_closest,
     -3,
     {E, N, O},
     OBJECTIVES,
     "[ add_mission_objective_icon_closest ]\nThe objects carry the mission objective's icon; the minimap shows "
     "only the closest.\nENUMERATED:\tthe mission objective\nNUMBER:\tthe bitmap (0..4)\nOBJECT:\tthe objects"},
    {"remove_objective_icon",
     remove_objective_icon,
     -2,
     {E, O},
     OBJECTIVES,
     "[ remove_objective_icon ]\nThe objects lose the objective's icon.\nENUMERATED:\tthe objective\nOBJECT:\tthe "
     "objects"},
    {"add_icon",
     add_icon,
     2,
     {O, N},
     OBJECTIVES,
     "[ add_icon ]\nThe object (a squad's members) gets a map icon.\nOBJECT:\tthe object\nNUMBER:\tthe bitmap (0 "
     "red star, 1 blue, 2 green, 3 white, 4 objective)"},
    {"remove_icon",
     remove_icon,
     1,
     {O},
     OBJECTIVES,
     "[ remove_icon ]\nThe object's map icon goes.\nOBJECT:\tthe object"},
    {"building_show_damage_on_minimap",
     building_show_damage_on_minimap,
     1,
     {O},
     OBJECTIVES,
     "[ building_show_damage_on_minimap ]\nThe minimap shows the building's damage.\nOBJECT:\tthe building"},
    {"add_player_marker",
     add_player_marker,
     1,
     {O},
     OBJECTIVES,
     "[ add_player_marker ]\nThe GPS route leads to the object.\nOBJECT:\tthe object"},
    {"remove_player_marker", remove_player_marker, 0, {}, OBJECTIVES, "[ remove_player_marker ]\nThe GPS target goes."},
    {"patrol_path_add_to_map",
     patrol_path_add_to_map,
     1,
     {O},
     OBJECTIVES,
     "[ patrol_path_add_to_map ]\nThe maps show the patrol's path in VIZ style.\nOBJECT:\tthe patrol"},
    {"patrol_path_add_to_map_korrid",
     patrol_path_add_to_map_korrid,
     1,
     {O},
     OBJECTIVES,
     "[ patrol_path_add_to_map_korrid ]\nThe maps show the patrol's path in korrid style.\nOBJECT:\tthe patrol"},
    {"patrol_path_remove_from_map",
     patrol_path_remove_from_map,
     1,
     {O},
     OBJECTIVES,
     "[ patrol_path_remove_from_map ]\nThe patrol's path leaves the maps.\nOBJECT:\tthe patrol"},
    {"mission_add_ground_marker_offset",
     mission_add_ground_marker_offset,
     4,
     {O, N, N, N},
     MISSIONS,
     "[ mission_add_ground_marker_offset ]\nA ground marker at an offset from the host.\nOBJECT:\tthe host\n"
     "NUMBER:\tthe radius\nNUMBER:\tthe x offset\nNUMBER:\tthe z offset"},
    {"mission_add_ground_marker_action_node",
     mission_add_ground_marker_action_node,
     2,
     {O, N},
     MISSIONS,
     "[ mission_add_ground_marker_action_node ]\nA ground marker at the host's action node.\nOBJECT:\tthe host\n"
     "NUMBER:\tthe radius"},
    {"mission_add_ground_marker_vehicle_entry",
     mission_add_ground_marker_vehicle_entry,
     2,
     {O, N},
     MISSIONS,
     "[ mission_add_ground_marker_vehicle_entry ]\nA ground marker at each of the vehicle's entry points.\n"
     "OBJECT:\tthe vehicle\nNUMBER:\tthe radius"},
    {"mission_remove_ground_marker",
     mission_remove_ground_marker,
     1,
     {O},
     MISSIONS,
     "[ mission_remove_ground_marker ]\nThe host's ground markers go.\nOBJECT:\tthe host"},
    {"objective_highlight_add_list",
     objective_highlight_add_list,
     2,
     {L, N},
     MISSIONS,
     "[ objective_highlight_add_list ]\nThe objects are highlighted.\nOBJECT_LIST:\tthe objects\nNUMBER:\tthe kind "
     "(0 destroy, 1 neutral)"},
    {"objective_highlight_remove_list",
     objective_highlight_remove_list,
     1,
     {L},
     MISSIONS,
     "[ objective_highlight_remove_list ]\nThe objects' highlights go.\nOBJECT_LIST:\tthe objects"},
    {"objective_highlight_add_func",
     objective_highlight_add_func,
     -2,
     {N, O},
     MISSIONS,
     "[ objective_highlight_add_func ]\nThe objects are highlighted.\nNUMBER:\tthe colour (0 red, 1 yellow, 2 "
     "blue)\nOBJECT:\tthe objects"},
    {"objective_highlight_remove_func",
     objective_highlight_remove_func,
     -1,
     {O},
     MISSIONS,
     "[ objective_highlight_remove_func ]\nThe objects' highlights go.\nOBJECT:\tthe objects"},
    {"mission_hostage_icons_show",
     mission_hostage_icons_show,
     1,
     {L},
     MISSIONS,
     "[ mission_hostage_icons_show ]\nThe HUD shows the hostages of up to three squad spawn nodes.\n"
     "OBJECT_LIST:\tthe squad spawn nodes"},
    {"mission_hostage_icons_remove",
     mission_hostage_icons_remove,
     0,
     {},
     MISSIONS,
     "[ mission_hostage_icons_remove ]\nThe hostage icons go."},
    {"enable_minimap_static_zone",
     enable_minimap_static_zone,
     2,
     {O, N},
     MISSIONS,
     "[ enable_minimap_static_zone ]\nThe minimap turns to static within the radius of the object.\nOBJECT:\tthe "
     "centre\nNUMBER:\tthe radius"},
    {"disable_minimap_static_zone",
     disable_minimap_static_zone,
     0,
     {},
     MISSIONS,
     "[ disable_minimap_static_zone ]\nThe minimap's static zone goes."},
    {"show_important_buildings",
     show_important_buildings,
     1,
     {F},
     MISSIONS,
     "[ show_important_buildings ]\nThe maps show the important buildings or not.\nFLAG:\tshown"},
    {"mover_set_visible_over_fow",
     mover_set_visible_over_fow,
     2,
     {O, F},
     GENERAL,
     "[ mover_set_visible_over_fow ]\nThe building's map icon is drawn above the fog of war or not.\n"
     "OBJECT:\tthe building\nFLAG:\tvisible"},
    {"fog_of_war_show_important_buildings",
     fog_of_war_show_important_buildings,
     1,
     {S},
     GENERAL,
     "[ fog_of_war_show_important_buildings ]\nThe district's important buildings and activity starts are drawn "
     "above the fog of war.\nSTRING:\tthe district name"},
    {"fullscreen_map_show",
     fullscreen_map_show,
     0,
     {},
     GENERAL,
     "[ fullscreen_map_show ]\nOpens the full-screen map when tool tips are on."},
};

constexpr int ROW_COUNT = static_cast<int>(sizeof ROWS / sizeof ROWS[0]);
// Stops the build when a row is added or lost without this number being changed with it.
static_assert(ROW_COUNT == 36, "the objective and map actions");
// One descriptor per row, in static storage so that they outlast the registration call.
script_action_descriptor g_descriptors[ROW_COUNT];

}  // namespace

bool script_register_objective_actions() { return action_rows_register(ROWS, g_descriptors, ROW_COUNT); }
