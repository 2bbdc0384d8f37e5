#pragma once
// Fills every services table the folders below declare for the vehicles: one installer for
// all their questions, so that when the vehicles land this is the one place that changes.

bool vehicle_services_wiring_install();
