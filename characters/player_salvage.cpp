/*
 * Keeps two running tallies; the building handle is ignored, so one reported twice counts twice
 * until cleared.
 */
#include "characters/player_salvage.h"

namespace {
int g_mining = 0;
int g_supply = 0;
}  // namespace

void player_report_mining_building(object_handle) { ++g_mining; }
void player_report_supply_building(object_handle) { ++g_supply; }
int player_salvage_reports(bool mining) { return mining ? g_mining : g_supply; }
void player_salvage_clear() { g_mining = g_supply = 0; }
