#pragma once
// What a vehicle shows and sounds like, installed into the vehicles' and the lower folders' slots:
// dents from hits, impact and scrape sounds from the physics layer's contacts, the engine sounds,
// the camera shakes, the light switching, the pass-by sounds, the tyre tracks' fade and start-up
// table, decals on a vehicle's parts, and the audio library's foley sounds for all of them.

bool vehicle_periphery_wiring_install();
