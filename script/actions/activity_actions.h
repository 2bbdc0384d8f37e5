#pragma once
// The activity framework's actions: the scripts' switches of the ambient modal activities and of
// the free ones (diversions), the unblocking at an activity spawn object that also offers a raid
// node's raid, the house-arrest nodes enabled again, a squad handed back to the activities, and the
// objects registered for restoring under a mission's or an activity's spawn object (one action
// under two names). What they ask of the activities goes through script_activity_services.

// Registers them on the action list; false with a reason.
bool script_register_activity_actions();
