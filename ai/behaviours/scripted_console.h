#pragma once
// The console forms of the scripts that start captives, story characters, lookouts, saboteurs and
// terrorizers, until the mission scripts exist: "spawn_trapped_npc NPC [JAIL]",
// "player_free_trapped_npc NPC", "spawn_vururedo_lookout NPC NAVPOINT DISTANCE",
// "spawn_saboteur NPC NAVPOINT", "custom_action_wounded_follow NPC", "old_coot_tell_story NPC",
// "orders_terrorize SQUAD PLACE", "orders_terrorize_spawn NODE" and
// "orders_terrorize_attack_chance PERCENT". A character is named as for the behaviour console; a
// spawn command given an npc spawn node spawns its character first.

// Registers the commands (a second call does nothing).
bool scripted_console_register();
