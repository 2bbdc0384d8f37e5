/*
 * Keeps a single flag, so several requests before a consume count as one.
 */
#include "world/team_refresh.h"

namespace {
bool g_requested = false;
}  // namespace

void team_refresh_request() { g_requested = true; }
bool team_refresh_consume() {
  const bool was = g_requested;
  g_requested = false;
  return was;
}
