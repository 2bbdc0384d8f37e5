#pragma once
// What the executable wires into the camera and what the lower folders ask of it: the camera's
// start-up step, its places in the gameplay frame (the cinematic update, the input callback, the
// update after the turrets, the publish last), the world's camera hooks and the listener.

bool camera_wiring_register();
