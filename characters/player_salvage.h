#pragma once
// What the local player's record learns of destroyed mining and supply buildings (salvage).

#include "world/object_handle.h"

// MINIMAL: the player's salvage record is not built; the reports are counted.
void player_report_mining_building(object_handle building);
void player_report_supply_building(object_handle building);
int player_salvage_reports(bool mining);
void player_salvage_clear();
