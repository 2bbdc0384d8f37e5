#pragma once
// Console commands standing in for the mission scripts' calls into the world state: the alert
// ("alert_level LEVEL", "alert_value VALUE", "alert_bounds MIN MAX", "alert_bounds_reset"), the
// district's morale and control ("morale_change", "viz_control_change", "temporary_morale_start",
// "temporary_morale_end", "morale_offset"), new default orders for a squad ("orders_attack",
// "orders_defend", "orders_patrol" SQUAD TARGET) and a squad kept around an anchor by a tracker
// ("squad_track DEFINITION ANCHOR [AHEAD] [release_on_loss]"). The alert and morale commands are
// the mission scripts' own calls and may be run from a script's console line (CONSOLE_SCRIPT_SAFE).

// Registers the commands (a second call does nothing).
bool world_state_console_register();
