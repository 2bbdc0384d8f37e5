#pragma once
// Installs the population's spawn requests and the vehicles' stream-in relocation: the squads'
// and spawn nodes' character and vehicle requests go through the human and vehicle spawn
// requests and a vehicle streaming in onto an occupied place moves aside.

bool spawn_request_wiring_install();
