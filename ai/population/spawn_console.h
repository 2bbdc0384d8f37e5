#pragma once
// Console commands standing in for the scripts' spawns: "spawn_npc TYPE X Y Z [COUNT]" and
// "spawn_vehicle TYPE X Y Z [FLAGS]" run a human or a vehicle spawn request at the point and print
// its answer (the type is kept loaded first); "spawn_types_ready" says whether the spawn type sets
// hold every type they were asked for.

// Registers the commands (a second call does nothing).
bool spawn_console_register();
