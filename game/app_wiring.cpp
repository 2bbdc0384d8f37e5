#include "game/app_wiring.h"

#include "app/frame.h"
#include "app/metrics.h"

namespace {

// Every frame the finished metrics records go out to the log and the metrics address.
void metrics_send() { metrics_flush(); }

}  // namespace

bool app_wiring_install() {
  frame_hooks_get().metrics_send = metrics_send;
  return true;
}
