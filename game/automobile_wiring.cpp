/*
 * Registers the automobile's console commands, stopping at the first failure.
 */
#include "game/automobile_wiring.h"

#include "vehicles/automobile/automobile.h"

bool automobile_wiring_install() { return automobile_drive_console_register() && automobile_horn_console_register(); }
