#pragma once
// What the executable wires into the characters' weapon handling: the weapon objects of the
// weapons subsystem behind the human's trigger, reload and drop, and the humans' spread ranges and
// kinds that the weapons ask for.

bool look_wiring_install();
