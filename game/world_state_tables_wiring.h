#pragma once
// The tables of the world state and the population at start-up, read in one step once the squad
// definitions and the squads' vehicle groups are in (the reinforcement profiles name them): the
// alert levels and values, the reinforcements, the tech levels, loadouts and squad progression,
// the ambient props, behaviours and spawn info, the spawn resources, then both spawn type sets
// released. The spawn groups come earlier, right after the vehicle tables, because the squads'
// tables and the ambient spawn info name them as they are read.

bool world_state_tables_wiring_install();
