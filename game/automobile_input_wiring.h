#pragma once
// Installs the automobile's driving where the layers below reach it: the player's vehicle controls
// (steer, throttle, brake, handbrake, release), the characters' questions of a vehicle that hits or
// carries a human (velocity, wheels, wheel speeds), and the horn's sound over the audio's
// attack-loop-release stand-in.

bool automobile_input_wiring_install();
