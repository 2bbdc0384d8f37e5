#pragma once
// Zone-file objects a run leaves out: a run started with "-leave_out HANDLE,..." creates none of
// the level objects with those handles, in any zone load, layer load or restore, as if their
// records were not in the file. A test scene that stages its own story on the demo territory
// starts this way without the characters placed there for another story: nothing of them is ever
// made, so no pool slot, handle or random draw of theirs moves the scene.

#include "world/object_handle.h"

constexpr int ZONE_LEFT_OUT_MAX = 16;

// Replaces the list with the comma-separated level handles of `text` ("0x" hex or decimal; an
// empty text empties it). False with a reason, the list left empty, for a word that is not a
// handle, a run-time handle, or more than 16 handles.
bool zone_left_out_set(const char* text);
void zone_left_out_clear();
// Whether the record with this handle is left out of the loads.
bool zone_left_out(object_handle handle);
int zone_left_out_count();
// The list from the "-leave_out" switch (empty without it); false with a reason for a bad value.
bool zone_left_out_from_command_line();
