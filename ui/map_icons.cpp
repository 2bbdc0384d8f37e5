#include "ui/map_icons.h"

void map_icon_remove(uint32_t) {}
