#pragma once
// Teams by name: the look-up that the world's tables use.

// The team index of a table name or display-name identifier ("Korid", "MENU_VIZ", any case),
// found by its checksum in the world's team name table; -1 for null or an unknown name.
int team_from_name(const char* name);
