#pragma once
// The world metric actions: the alert's value, level and cap, the districts' VIZ control and civilian
// morale, the temporary morale and the morale offset, the VIZ and vururedo progression and the tech
// level (which only rise), and the attitude between two teams. Each calls the rule of the world
// state, the campaign or the teams that also answers the console's commands for those numbers.

// Registers them on the action list; false with a reason.
bool script_register_metric_actions();
