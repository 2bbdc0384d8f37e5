#pragma once
// Every question the camera asks of the activities: the satellite view suspends the running
// activities while it is up. The game installs the activities' answers in one place; by default
// there is nothing to suspend.

struct camera_activity_services {
  // MINIMAL: the activities' suspension and resumption for a reason do nothing.
  void (*activities_suspend)(int reason);
  void (*activities_resume)(int reason);
};
camera_activity_services& camera_activity_services_get();
void camera_activity_services_reset();
