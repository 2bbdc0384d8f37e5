#pragma once
// What the demo car does on its own wheels, measured in process on a flat ground at 30 frames a
// second (tests/vehicles/automobile/automobile_test.cpp); the game's drive checks itself against it.

// The forward speed (m/s) after 4 s of full throttle from rest, straight ahead.
constexpr float DEMO_CAR_SPEED_AFTER_4S = 18.74f;
