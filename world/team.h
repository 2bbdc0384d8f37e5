#pragma once
// Teams by name: the look-up that the world's tables and the character table use.

// The team index of a table name or display-name identifier ("Korid", "MENU_VIZ", any case): its
// checksum and then its text matched against each team's name and display id in team order. In a
// multiplayer match "Neutral" (any case) names team 2. -1 for null or an unknown name.
int team_from_name(const char* name);
