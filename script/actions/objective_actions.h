#pragma once
// The objective and map actions: objectives added, removed and completed (the completion raises
// its event even for an unknown row), the icons of objectives and objects on the maps, the GPS
// target, patrol paths on the maps, ground markers, objective highlights, the hostage icons, the
// minimap's static zone, important buildings and the objects drawn above the fog of war. What
// they show is the interface's (script/ui_services.h); the squads show theirs on their members.

// Registers them on the action list; false with a reason.
bool script_register_objective_actions();
