#pragma once
// MINIMAL: the activities subsystem: the tables the level objects look records up in that are not
// read yet (air strike defense, area defense, raid, vehicle rail), stood in by one small content
// table, "activity_stand_ins.xtbl" (its "Activity" names and "Delivery" records serve the world's
// tests before the game installs the activity records):
//   <Activity><Name>raid</Name></Activity>
//   <Raid><Name>raid_hill</Name><Activity>raid</Activity><Kind>1</Kind></Raid>
// with the elements "Air_Strike_Defense", "Area_Defense", "Delivery", "Raid" and "Vehicle_Rail".
// The activity hooks' defaults answer from it. A record's activity is found at each lookup through
// the installed `activity_find`.

#include <cstdint>

#include "world/level_objects/activity_hooks.h"

struct xml_node;

constexpr char ACTIVITY_STAND_INS_FILE[] = "activity_stand_ins.xtbl";
constexpr int ACTIVITY_REGISTRY_MAX = 128;
constexpr int ACTIVITY_STAND_IN_RECORDS = 32;

// Loads the file; false with a reason when it cannot be read.
bool activity_stand_ins_load();
// Reads an open table; the number of names and records kept.
int activity_stand_ins_load_from(const xml_node* table);
void activity_stand_ins_clear();
// The table check's reader of the table (the data tool's "xtbl check").
bool activity_stand_ins_check_register();
int32_t activity_stand_in_find(const char* name);
const activity_record* activity_stand_in_record(int32_t table, const char* name);
