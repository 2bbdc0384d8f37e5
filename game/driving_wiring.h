#pragma once
// Installs the AI driving layer: the vehicles' driving record reset and release, the planning turn
// queue and the record housekeeping in the vehicles' pre-physics pass, the drive orders run in the
// vehicles' AI drive step and the world-load reset of the route nodes, queue, altitude slots and
// orders.

bool driving_wiring_install();
