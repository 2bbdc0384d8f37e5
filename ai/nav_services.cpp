#include "ai/nav_services.h"

void object_mover_nav_detours_rebuild(object*) {}
