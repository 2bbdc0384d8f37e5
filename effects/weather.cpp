#include "effects/weather.h"

#include "app/tweak.h"

namespace {

float g_wind_speed = 0.0f;
const tweak_registration WIND_SPEED("Weather_wind_speed", &g_wind_speed, TWEAK_STAND_IN);

}  // namespace

// MINIMAL: the tweak value stands in for the weather's wind.
float weather_wind_speed() { return g_wind_speed; }
void weather_set_wind_speed(float speed) { g_wind_speed = speed; }
