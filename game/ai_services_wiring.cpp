#include "game/ai_services_wiring.h"

#include "destruction/ai_services.h"
#include "effects/ai_services.h"
#include "weapons/ai_services.h"

// MINIMAL: the AI and its navigation mesh are not built; every slot of weapons_ai_services, destruction_ai_services,
// effects_ai_services keeps its default (each named in its header) until they land and install theirs here.
bool ai_services_wiring_install() { return true; }
