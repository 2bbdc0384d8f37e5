#pragma once
// A weapon lying on the ground, touched by a character.

struct item_record;
class object;

// MINIMAL: weapons are not built; the touch is only counted in the item's record.
void weapon_handle_contact(item_record* item, object* toucher);
