#pragma once
// Script timers (the store is filled in by the timer unit).

void script_timers_init();
void script_timers_update();
void script_timers_reset();
class cfile;
bool script_timers_save(cfile* file);
bool script_timers_load(cfile* file);
int script_timers_count(int list);
