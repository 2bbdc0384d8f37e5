#pragma once
// A weapon lying in the world, touched by a character's controller.

struct item_record;
class object;

// Counts the touch in the item's record; a carried object ("non-inventory") touching the character
// is queued for its collision, handled on the main thread.
void weapon_handle_contact(item_record* item, object* toucher);
