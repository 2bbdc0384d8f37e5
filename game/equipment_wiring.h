#pragma once
// What the executable wires into the characters' inventory and equipment: the weapon rows and
// weapon objects of the weapons subsystem, the items made for hands and shields, and what the
// interface and the multiplayer layer are told.

bool equipment_wiring_install();
