#include "script/script_timers.h"

void script_timers_init() {}
void script_timers_update() {}
void script_timers_reset() {}
bool script_timers_save(cfile*) { return true; }
bool script_timers_load(cfile*) { return true; }
int script_timers_count(int) { return 0; }
