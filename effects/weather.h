#pragma once
// The weather as other subsystems read it (the game installs the wind speed in the renderer's
// effect hooks).
//
// MINIMAL: the weather is not built; its wind speed is the tweak value "Weather_wind_speed"
// (0, no wind, by default), which the tweak tables or a test set.

// The wind speed of the current weather.
float weather_wind_speed();
void weather_set_wind_speed(float speed);
