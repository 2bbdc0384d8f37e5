#pragma once
// Installs the vehicle routes over the road network and the turn arcs of path following: the
// vehicle's route record released with the vehicle, the routes emptied at world load, and the
// human follower's arc turns.

bool vehicle_routes_wiring_install();
