#pragma once
// The highlighted objects: one table of 64 records (the object's handle, its visual's effect
// handle, a colour row and a kind) that the mission scripts and the console fill, and the bracket
// list of the objects highlighted in bracket mode (kind 2), whose corner brackets the bracket
// drawing puts around them. Every gameplay frame the records of objects that are gone, not valid
// or dead are removed and a squad's highlight is given to each of its members.

#include <cstdint>

#include "base/object_handle.h"

constexpr int HIGHLIGHT_CAPACITY = 64;
constexpr uint32_t HIGHLIGHT_NONE = 255;  // the lookup's answer for an object without a record
constexpr int HIGHLIGHT_BRACKETS_MAX = 256;

// Colour rows: 0 red (targets to destroy), 1 yellow (neutral), 2 blue, 3 green.
constexpr int32_t HIGHLIGHT_COLOUR_RED = 0;
constexpr int32_t HIGHLIGHT_COLOUR_YELLOW = 1;
constexpr int32_t HIGHLIGHT_COLOURS = 4;

// Kinds. Default asks for the default mode of highlight_add; Members is a squad's own record, whose
// members carry the visuals.
constexpr int32_t HIGHLIGHT_KIND_DEFAULT = -1;
constexpr int32_t HIGHLIGHT_KIND_MEMBERS = -1;
constexpr int32_t HIGHLIGHT_KIND_OUTLINE = 1;
constexpr int32_t HIGHLIGHT_KIND_BRACKETS = 2;
constexpr int32_t HIGHLIGHT_KIND_INDICATOR = 3;
constexpr int32_t HIGHLIGHT_KIND_VEHICLE_INDICATOR = 4;
constexpr int32_t HIGHLIGHT_KIND_HUMAN_MARKER = 5;

struct highlight_data {
  object_handle effect = OBJECT_HANDLE_NONE;  // the visual's effect object (none: -1)
  int32_t colour = HIGHLIGHT_COLOUR_YELLOW;
  int32_t kind = HIGHLIGHT_KIND_INDICATOR;
};

// Highlights an object. Nothing for OBJECT_HANDLE_NONE, a handle that names no object or an object
// that already has a record (its record stays as it is), and nothing when the table is full. A
// colour outside 0..3 becomes 0. Kind -1 is the default mode: an outline (1) while the local party
// mode runs, else a squad's own record (-1) for a squad and the indicator (3) in yellow for any
// other object. Kind 2 puts the object on the bracket list.
void highlight_add(object_handle object, int32_t colour, int32_t kind);
// The mission scripts' objective highlight: highlight_add in the default mode.
void objective_highlight_add(object_handle object, int32_t colour);
// Hides the record's visual (kind 2: the object leaves the bracket list) and removes the record; a
// squad's removal removes each member's highlight too, the last member first.
void highlight_remove(object_handle object);
// Removes every record through highlight_remove.
void highlight_remove_all();
// The record's entry index in the table, HIGHLIGHT_NONE when the object has none.
uint32_t objective_highlight_find(object_handle object);
// The object's record, null when it has none.
const highlight_data* highlight_record(object_handle object);
int highlight_count();

// The per-frame update (a pass of the gameplay frame): the records of objects that are gone, not
// valid or dead are removed; every squad's record highlights each member in the squad's colour and
// kind (the last member first).
void highlight_update(float frame_time);
// Empties the table and the bracket list (a new world).
void highlights_reset();

// The bracket list: the objects of kind 2 records, in the order they were listed.
const object_handle* highlight_brackets(int* count);
// Takes a handle off the list (nothing when it is not there).
void highlight_brackets_remove(object_handle object);

// The outline pulse's limits and its change per second (tweak variables).
float highlight_pulse_min();
float highlight_pulse_max();
float highlight_pulse_rate();
// Registers the three tweak variables (ui's registry).
void highlight_tweaks_register();

// "highlight_add OBJECT COLOUR KIND" (added once).
bool highlight_console_register();
