#pragma once
// Side-by-side timing: ours and a peer alternate within every round of one benchmark (thread CPU
// time), and the counters give each side's min and median over the rounds, the ratios peer / ours
// (1: as fast as the peer) and the machine's load average when the benchmark ended.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

inline double bench_thread_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct bench_side_by_side {
  std::vector<double> ours, peer;

  // One round: `run_ours`, then `run_peer`; the round's time is ours.
  template <class Ours, class Peer>
  void round(benchmark::State& state, Ours&& run_ours, Peer&& run_peer) {
    const double a = bench_thread_seconds();
    run_ours();
    const double b = bench_thread_seconds();
    run_peer();
    const double c = bench_thread_seconds();
    ours.push_back(b - a);
    peer.push_back(c - b);
    state.SetIterationTime(b - a);
  }

  static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  }

  void report(benchmark::State& state) const {
    if (ours.empty()) return;
    const double ours_min = *std::min_element(ours.begin(), ours.end());
    const double peer_min = *std::min_element(peer.begin(), peer.end());
    state.counters["ours_min_us"] = ours_min * 1e6;
    state.counters["ours_median_us"] = median(ours) * 1e6;
    state.counters["peer_min_us"] = peer_min * 1e6;
    state.counters["peer_median_us"] = median(peer) * 1e6;
    state.counters["ratio_min"] = ours_min > 0.0 ? peer_min / ours_min : 0.0;
    state.counters["ratio_median"] = median(ours) > 0.0 ? median(peer) / median(ours) : 0.0;
    double load[1] = {0.0};
    if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
  }
};
