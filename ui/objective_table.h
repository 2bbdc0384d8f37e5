#pragma once
// The objective table the HUD, the map and the mission scripts share: named objectives with their
// texts (read from "objectives.xtbl" and "mission_objectives.xtbl") and the world objects that
// show each one on the map. Mission scripts activate rows and attach objects; every attached
// object carries an objective icon on the map.

#include <cstdint>

#include "base/object_handle.h"
#include "ui/map_icons.h"

struct xml_node;

constexpr int OBJECTIVE_ROWS_MAX = 256;
constexpr int OBJECTIVE_NAME_SIZE = 32;
constexpr int OBJECTIVE_DESCRIPTION_SIZE = 256;
constexpr int OBJECTIVE_OBJECTS_MAX = 16;
constexpr const char* OBJECTIVES_FILE = "objectives.xtbl";
constexpr const char* MISSION_OBJECTIVES_FILE = "mission_objectives.xtbl";

// An objective icon of a kind the map does not have is the mission objective's.
constexpr int32_t MAP_ICON_MISSION_OBJECTIVE = 40;

enum objective_kind : uint8_t { OBJECTIVE_GENERAL = 0, OBJECTIVE_MISSION = 1 };

struct objective_row {
  uint8_t kind = OBJECTIVE_GENERAL;
  uint8_t active = 0;
  uint8_t complete = 0;  // the second state byte: set when the objective was completed
  char name[OBJECTIVE_NAME_SIZE] = {};
  char description[OBJECTIVE_DESCRIPTION_SIZE] = {};  // without "[" and "]"
  char display_name[OBJECTIVE_NAME_SIZE] = {};
  object_handle objects[OBJECTIVE_OBJECTS_MAX] = {};
  int32_t object_count = 0;
};

// How often rows were shown (activated) and completed since the start.
struct objective_figures {
  int shown = 0;
  int completed = 0;
};

// Empties the table and reads both files (a missing file adds no rows); not in multiplayer. False
// with a reason when a file is there but cannot be parsed.
bool objective_tables_load();
// Reads one parsed file's records of `kind` into the table after the rows there; false with the
// first problem when a record was refused or a record lacking a field ended the file.
bool objective_table_read(const xml_node* table, objective_kind kind, const char* label);
// Empties the table (the figures stay).
void objective_table_clear();
// Every row inactive, its completed byte cleared and its objects gone (a new world).
void objective_reset_all();
// Removes one row; the rows after it move down by one.
void objective_remove_row(int32_t row);

int objective_count();
const objective_row* objective_at(int32_t row);
// The row of that name (any case), or -1.
int32_t objective_find(const char* name);
// The same among the rows of one kind, or -1.
int32_t objective_find_kind(const char* name, objective_kind kind);

// Sets the row's active flag and puts its display name on the HUD's objective line.
void objective_activate(int32_t row);
void objective_complete_set(int32_t row);
// Removes the map icon of every attached object (last first), empties the list, clears the active
// flag and empties the HUD's objective line (whichever objective it showed).
void objective_deactivate(int32_t row);
// The object's objective icon of a kind for the row: an object that already has a map icon is
// first detached from the row; a kind that is no objective icon kind becomes 40; the map icon is
// added (on the priority list when asked) and the object joins the row's list unless it is there
// already or the list is full.
void map_objective_icon_add(int32_t kind, int32_t row, object_handle object, bool priority);
// The kind an objective icon of that kind is shown with.
int32_t objective_icon_kind(int32_t kind);
// Every occurrence of the object leaves the row's list, and its map icon goes.
void objective_remove_object(int32_t row, object_handle object);
// Whether any row holds the object.
bool objective_has_object(object_handle object);

const objective_figures& objective_figures_get();
void objective_figures_reset();

// Registers both files' reader with the data tool's table checks.
bool objective_tables_check_register();
