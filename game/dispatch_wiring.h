#pragma once
// Installs the player control dispatch: its pass first in the gameplay frame, the context requests
// of play's first frame and of the level's end, its look values as the cameras' look input, and
// the services the dispatch asks of the interface and the weapons.

// Always true unless a pass or hook is refused.
bool dispatch_wiring_install();
