#pragma once
// A zone-file object a run places elsewhere: a run started with "-object_at HANDLE X Y Z R00 .. R22"
// creates the level object of that handle at the transform given (its position and the nine numbers
// of its orientation's rows, as a zone file writes them), its box moved with it, as if its record
// said so. A test scene staged where a character once stood keeps him there, exactly as he was made
// before his post moved: the same records in the same order, so no random draw of the scene moves.

#include "world/object_handle.h"

struct zone_object_record;

// Reads "HANDLE X Y Z R00 R01 R02 R10 R11 R12 R20 R21 R22" (an empty text clears it). False with a
// reason, nothing placed, for a word that is not a level handle or a finite number.
bool zone_placed_set(const char* text);
void zone_placed_clear();
// The placement from the "-object_at" switch (none without it); false with a reason for a bad value.
bool zone_placed_from_command_line();
// Gives a record of the placed handle the run's transform and moves its box with it; nothing for
// another record. False with a reason when its properties could not be copied (left as they were).
bool zone_placed_apply(zone_object_record* record);
