#include "weapons/weapon_touch.h"

#include "physics/thrown_items.h"

void weapon_handle_contact(item_record* item, object*) { ++item->touches; }
