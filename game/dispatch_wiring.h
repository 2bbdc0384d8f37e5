#pragma once
// Installs the player control dispatch: its pass first in the gameplay frame, the context requests
// of play's first frame and of the level's end, its look values as the cameras' look input, the
// services the dispatch asks of the interface and the weapons (remote charges, the operated
// turret's secondary weapon), and the onlooker context's match answers.

// Always true unless a pass or hook is refused.
bool dispatch_wiring_install();
