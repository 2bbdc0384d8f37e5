#include "audio/foley_loops.h"

#include <cstring>

namespace {

foley_log& log() {
  static foley_log instance;
  return instance;
}

}  // namespace

int foley_loop_start(const char* /*name*/, const vector3& /*position*/, bool /*positioned*/) {  // MINIMAL
  foley_log& l = log();
  ++l.loops_running;
  return ++l.loops_started;
}

void foley_loop_update(int handle, const vector3& /*position*/, float volume) {
  if (handle >= 0) log().last_volume = volume;
}

void foley_loop_stop(int handle) {
  if (handle >= 0 && log().loops_running > 0) --log().loops_running;
}

void foley_play(const char* name, const vector3& /*position*/) {
  foley_log& l = log();
  ++l.one_shots;
  strncpy(l.last_one_shot, name, sizeof l.last_one_shot - 1);
}

const foley_log& foley_calls() { return log(); }
void foley_calls_clear() { log() = foley_log(); }
