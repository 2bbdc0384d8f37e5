#pragma once
// What the executable wires into and out of the input actions: the devices' polling once a frame,
// the cursor capture, the pads' enumeration, the layer's start-up, the profile's controls defaults,
// the player's input pass at the start of gameplay and the controls section of `zvk --help`.

#include "app/help.h"

bool controls_wiring_install();
// The help's lines of the keyboard and mouse bindings (scheme 0) the game answers today, under the
// headings "on foot", "in a vehicle", "in a tank", "in a walker" and "in the satellite view" (lines
// with an empty text), in the order a player needs them: one action a line with its first key.
void controls_help_lines(app_help_emit_fn emit);
// The bound actions of parts of the game not built yet (vehicles, spectating, match screens).
void controls_help_other_lines(app_help_emit_fn emit);
// Adds those lines as the help's two controls sections, the first before the switches and the other
// last; `zvk --help` answers before the game's wiring runs, so game_register adds it. False with a
// reason when the help is full.
bool controls_help_register();
