#pragma once
// Fills every services table the folders below declare for the vehicles: one installer for
// all their questions, so that when the vehicles land this is the one place that changes.
//
// Installs what the characters and the camera ask of the vehicles (character_vehicle_services,
// camera_vehicle_services): what exists of them today, a seat given back and a human freed from
// under a vehicle.

bool vehicle_services_wiring_install();

// The vehicle classes ("automobile", "flyer", "walker") registered with the object classes, and what
// the physics layer asks of every vehicle (its contact state, its part of a level start), and what the
// vehicle object answers the characters and the weapons (vehicles/vehicle_answers.h). Made with
// the world's hook installation, before any zone creates objects.
bool vehicle_classes_wiring_install();
