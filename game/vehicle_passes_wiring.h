#pragma once
// The vehicles' part damage and detachment installed into the damage code's part slots: a part
// near a hit takes its share, and at destruction every part leaves (glass shatters, the rest
// becomes debris).

bool vehicle_passes_wiring_install();
