#pragma once

// Fills every services table the folders below declare for the activities: one installer for
// all their questions, so that when the activities land this is the one place that changes.
//
// Installs what the characters and the camera ask of the activities (activity_services,
// activity_services): what a running activity counts, allows or excuses, and its
// suspension under the satellite view.

bool activity_services_wiring_install();
