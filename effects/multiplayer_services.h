#pragma once
// Every question effects/ asks of a multiplayer match: the backpack's area-damage factor. The
// multiplayer installer in game/ fills the table; until matches are built no backpack is worn.

class object;

struct effects_multiplayer_services {
  // The multiplayer backpack's area-damage factor of the owner (1 without one).
  float (*backpack_factor)(object* owner);
};
effects_multiplayer_services& effects_multiplayer_services_get();
void effects_multiplayer_services_reset();
