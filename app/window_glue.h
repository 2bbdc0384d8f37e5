#pragma once
// Connects the application shell to the window: the "window" start-up step, the message pump
// with its quit check, and focus tracking.

// The "window" start-up step: opens the window (SDL's dummy driver when headless) and installs
// the pump and focus hooks. Fails with "Failed to create window.".
bool app_window_step();
// Closes the window at the end of the run (nothing when none was opened).
void app_window_close();
