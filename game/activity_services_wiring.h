#pragma once
// Fills every services table the folders below declare for the activities: one installer for
// all their questions, so that when the activities land this is the one place that changes.

bool activity_services_wiring_install();
