#pragma once
// What the executable wires into the destruction subsystem at start-up: its debug console
// commands.

bool destruction_wiring_register();
