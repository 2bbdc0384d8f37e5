#include "game/flyer_wiring.h"

#include "vehicles/flyer/flyer.h"

bool flyer_wiring_install() { return flyer_console_register(); }
