#pragma once
// The list of blocked navpoints and the switch that admits them to the searches anyway.

class navpoint;

// missing: anything that blocks navpoints; the list is kept here with its switch.
bool nav_blocked_navpoint_add(navpoint* point);
void nav_blocked_navpoint_remove(navpoint* point);
int nav_blocked_navpoint_count();
void nav_blocked_navpoints_allow(bool allowed);
bool nav_blocked_navpoints_allowed();
