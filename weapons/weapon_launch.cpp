#include "weapons/weapon_launch.h"

namespace {

struct launch_log {
  weapon_launch_call calls[LAUNCH_RECORDS_MAX];
  int count = 0;
};
launch_log g_log;

}  // namespace

// MINIMAL: projectiles are not built; a launch is recorded and creates nothing.
bool weapon_launch_projectile(weapon* w, const vector3& start, const vector3& target) {
  if (g_log.count < LAUNCH_RECORDS_MAX) g_log.calls[g_log.count++] = {w, start, target};
  return false;
}

int weapon_launches() { return g_log.count; }
const weapon_launch_call* weapon_launch_at(int index) {
  return index >= 0 && index < g_log.count ? &g_log.calls[index] : nullptr;
}
void weapon_launches_clear() { g_log.count = 0; }
