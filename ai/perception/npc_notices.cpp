/*
 * Counts flyby notices and keeps the handle of the last character notified; a null character
 * changes neither, and clearing resets both.
 */
#include "ai/perception/npc_notices.h"

#include "world/object.h"

namespace {

int g_notices = 0;
object_handle g_last = OBJECT_HANDLE_NONE;

}  // namespace

void npc_notice_round_flyby(object* npc, object_handle) {
  if (!npc) return;
  ++g_notices;
  g_last = npc->handle;
}

int npc_flyby_notices() { return g_notices; }
object_handle npc_flyby_last_notified() { return g_last; }
void npc_notices_clear() {
  g_notices = 0;
  g_last = OBJECT_HANDLE_NONE;
}
