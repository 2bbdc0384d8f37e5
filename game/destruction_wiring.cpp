#include "game/destruction_wiring.h"

#include "destruction/destruction_console.h"

bool destruction_wiring_register() { return destruction_console_register(); }
