#pragma once
// The game's explosions: the explosion table and the salvage table at start-up and for content
// packages, salvage behind the destruction code's drops, the salvage pieces' clean-up at the level's
// end.

bool explosion_wiring_install();
