/*
 * Makes and deletes the renderer's metrics object on the heap, while two plain integers follow how
 * many are alive and the most that were alive at once.
 */
#include "render/core/rl_renderer_metrics.h"

#include <new>

namespace {

int32_t g_live = 0;
int32_t g_peak = 0;

}  // namespace

rl_renderer_metrics* rl_renderer_metrics::create() {
  auto* metrics = new (std::nothrow) rl_renderer_metrics;
  if (metrics == nullptr) return nullptr;
  if (++g_live > g_peak) g_peak = g_live;
  return metrics;
}

rl_renderer_metrics::~rl_renderer_metrics() { --g_live; }

void rl_renderer_metrics::release() { delete this; }

int32_t rl_renderer_metrics_live_count() { return g_live; }
int32_t rl_renderer_metrics_peak_count() { return g_peak; }
