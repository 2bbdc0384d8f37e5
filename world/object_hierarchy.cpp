#include "world/object_hierarchy.h"

void hierarchy_register_record(const zone_object_record*) {}

int hierarchy_collect_restore(zone_handle_set*, object_handle*, uint16_t, bool) { return 0; }

void hierarchy_restored_pass(uint16_t) {}
