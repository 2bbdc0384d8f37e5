#pragma once
// Installs what the characters and the camera ask of the vehicles (character_vehicle_services,
// camera_vehicle_services): what exists of them today, a seat given back and a human freed from
// under a vehicle.

// Always true.
bool vehicle_services_install();
