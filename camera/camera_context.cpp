#include "camera/camera_context.h"

#include "base/hook_table.h"
#include "world/object.h"

namespace {

int g_foley_plays = 0;

int no_modal_screens() { return 0; }
bool no_cinematic() { return false; }
bool no_cinematic_frame(camera_track_frame*) { return false; }
bool not_locked() { return false; }
bool not_team3() { return false; }
bool not_watching() { return false; }
object_handle local_player_target(bool) { return local_player_handle(); }
int foley_recorded(const char*, float) {
  ++g_foley_plays;
  return -1;
}
bool foley_not_playing(int) { return false; }
bool no_turret(camera_turret_view*) { return false; }

camera_context_hooks defaults() {
  return {no_modal_screens, no_cinematic,        no_cinematic_frame, not_locked,        not_team3,
          not_watching,     local_player_target, foley_recorded,     foley_not_playing, no_turret};
}

const camera_context_hooks DEFAULT_HOOKS = defaults();
camera_context_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(camera_context_hooks, g_hooks, DEFAULT_HOOKS);

camera_context_hooks& camera_context_hooks_get() { return g_hooks; }
void camera_context_hooks_reset() {
  g_hooks = defaults();
  g_foley_plays = 0;
}
int camera_foley_plays() { return g_foley_plays; }
