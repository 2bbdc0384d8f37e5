#pragma once
// Installs the population's spawn requests and the vehicles' stream-in relocation: the squads'
// and spawn nodes' character and vehicle requests go through the human and vehicle spawn
// requests, a vehicle streaming in onto an occupied place moves aside, and the console commands
// "spawn_npc" and "spawn_vehicle" run a request and print its answer.

bool spawn_request_wiring_install();
