// The destruction pass, run inside every physics step: validation, order, the kinds' handlers,
// the reports to the other machines, the fracture pass over the buildings that changed, and in a
// networked match the preparation and finish that decide how much of the queue one pass handles.

#include "app/match_state.h"
#include "base/mempool.h"
#include "destruction/destruction_counts.h"
#include "destruction/destruction_network.h"
#include "destruction/destruction_queue.h"
#include "destruction/destruction_queue_internal.h"
#include "services/multiplayer_services.h"

namespace {

constexpr int NETWORK_HEAD_LIMIT = 5;

// Host of a networked match: how many requests each of the last 360 passes handled.
struct history_ring {
  int entries[DESTRUCTION_HISTORY_SIZE] = {};
  int next = 0;
  int last = -1;  // the latest entry, -1 none
  int total = 0;
};
history_ring g_history;

mover_queue_entry g_fracture_list[MOVER_QUEUE_CAPACITY];

bool history_present() { return multi_match_active() && multi_is_host(); }

void history_record(int number) {
  history_ring& h = g_history;
  h.total += number - h.entries[h.next];
  h.entries[h.next] = number;
  h.last = h.next;
  h.next = (h.next + 1) % DESTRUCTION_HISTORY_SIZE;
}

void history_forget(int kept) {
  history_ring& h = g_history;
  if (h.last < 0) return;
  int forget = kept < h.entries[h.last] ? kept : h.entries[h.last];
  h.entries[h.last] -= forget;
  h.total -= forget;
}

// The match's round state (0 before the round, 1 running).
int round_state() { return multiplayer_services_get().round_state(); }

bool last_substep() {
  const destruction_queue_hooks& hooks = destruction_queue_hooks_get();
  return hooks.last_substep && hooks.last_substep();
}

// Within the head, repairs are moved behind the other records (front to back, each swapped with
// the last record not yet swapped).
void repairs_last(destruction_request* head, int count) {
  int back = count - 1;
  for (int i = 0; i < back; ++i) {
    while (back > i && head[back].kind == DESTRUCTION_REPAIR) --back;
    if (back <= i) break;
    if (head[i].kind != DESTRUCTION_REPAIR) continue;
    destruction_request swap = head[i];
    head[i] = head[back];
    head[back--] = swap;
  }
}

// The records behind the handled ones are cut to the limit (plus the removals right behind the
// head); outside the last substep the trailing repairs are moved up first so they survive.
void cut_rest(int start, int limit, bool last) {
  destruction_queue_storage& q = destruction_queue_storage_get();
  int rest = q.count - start;
  if (rest <= limit) return;
  int m = 0;
  while (start + m < q.count && q.records[start + m].kind == DESTRUCTION_NETWORK_DESTROY) ++m;
  int take = last ? (m > limit ? m : limit) : limit + m;
  if (rest <= take) return;
  if (!last) {
    int trailing = 0;
    while (trailing < q.count - start && q.records[q.count - 1 - trailing].kind == DESTRUCTION_REPAIR) ++trailing;
    int c = trailing < limit ? trailing : limit;
    int to = start + take - c;
    int from = q.count - c;
    for (int i = 0; i < c; ++i) q.records[to + i] = q.records[from + i];
  }
  q.count = start + take;
}

void fracture_step() {
  const destruction_queue_hooks& hooks = destruction_queue_hooks_get();
  // What the fracture pass takes from this thread's scratch pool is given back after it. The
  // workers' pools are left to their own jobs: resetting a pool another thread may be using
  // would free memory under it.
  mempool_mark marks;
  mempool_mark_init(&marks, nullptr);
  int listed = 0;
  if (hooks.fracture_building) {
    listed = mover_queue_take(g_fracture_list, MOVER_QUEUE_CAPACITY);
    for (int i = 0; i < listed; ++i) hooks.fracture_building(g_fracture_list[i]);
  }
  if (hooks.fracture_pass) listed += hooks.fracture_pass();
  // The empty marker tells the other machines a fracture happened in a frame without records.
  if (listed > 0 && destruction_is_network_host() && !multiplayer_services_get().frame_is_open()) {
    destruction_frame_lists lists;
    multiplayer_services_get().frame_lists(&lists);
    if (!lists.new_general_movers && !lists.new_building_movers && !lists.removed_buildings) {
      destruction_request marker;
      marker.kind = DESTRUCTION_SHARDIFY;
      destruction_request_report(marker);
    }
  }
  mempool_mark_release(&marks);
}

}  // namespace

int destruction_history_total() { return g_history.total; }
void destruction_history_reset() { g_history = history_ring{}; }

void destruction_request_report(const destruction_request& request) {
  if (!destruction_is_network_host()) return;
  if (!multiplayer_services_get().frame_is_open()) multiplayer_services_get().frame_open();
  multiplayer_services_get().frame_append(request.kind);
  if (multiplayer_services_get().report) multiplayer_services_get().report(request);
}

destruction_network_pass destruction_network_prepare() {
  destruction_network_pass pass;
  destruction_queue_storage& q = destruction_queue_storage_get();
  multiplayer_services_get().frame_lists_clear();
  bool authority = destruction_is_authority();
  if (authority && round_state() == 0) {
    pass.stop = true;
    return pass;
  }
  pass.frame_ready = !authority && multiplayer_services_get().frame_due();
  for (int i = 0; i < q.count; ++i) destruction_request_validate(q.records[i]);
  bool last = last_substep() || multi_host_migration_state() != 0;
  if (authority) destruction_queue_sort();
  int skip = 0;
  while (skip < q.count && (q.records[skip].flags & REQUEST_HANDLED_OUT)) ++skip;
  int head = 0;
  bool repair_seen = false;
  while (skip + head < q.count && head < NETWORK_HEAD_LIMIT) {
    bool repair = q.records[skip + head].kind == DESTRUCTION_REPAIR;
    if (repair && !last) break;
    repair_seen |= repair;
    ++head;
  }
  pass.number = skip + head;
  if (history_present()) history_record(pass.number);
  if (authority && last && repair_seen) repairs_last(q.records + skip, head);
  cut_rest(skip + head, round_state() == 1 ? 30 : 15, last);
  if (authority) multiplayer_services_get().frame_clear_open();
  return pass;
}

void destruction_network_finish(int handled, bool frame_ready) {
  destruction_queue_storage& q = destruction_queue_storage_get();
  for (int i = 0; i < q.count; ++i) q.records[i].contact_shape = nullptr;
  destruction_frame_lists lists;
  multiplayer_services_get().frame_lists(&lists);
  bool lists_used =
      lists.new_general_movers || lists.new_building_movers || lists.removed_buildings || lists.removal_counts;
  if (!destruction_is_authority()) {
    if (lists_used || frame_ready) multiplayer_services_get().frame_finish_received();
    q.count = 0;
    return;
  }
  if (lists_used || multiplayer_services_get().frame_is_open()) multiplayer_services_get().frame_send();
  int end = handled;
  int kept = 0;
  for (int i = handled - 1; i >= 0; --i) {
    if (!(q.records[i].flags & REQUEST_DEFERRED)) continue;
    destruction_request record = q.records[i];
    record.flags &= static_cast<uint8_t>(~REQUEST_DEFERRED);
    for (int j = i; j < end - 1; ++j) q.records[j] = q.records[j + 1];
    q.records[--end] = record;
    ++kept;
  }
  if (kept && history_present()) history_forget(kept);
  for (int i = end; i < q.count; ++i) q.records[i - end] = q.records[i];
  q.count -= end;
}

void destruction_queue_process() {
  destruction_queue_storage& q = destruction_queue_storage_get();
  const destruction_queue_hooks& hooks = destruction_queue_hooks_get();
  if (hooks.piece_impulses_reset) hooks.piece_impulses_reset();
  bool networked = multi_match_active();
  int number = q.count;
  bool frame_ready = false;
  if (networked) {
    destruction_network_pass pass = destruction_network_prepare();
    if (pass.stop) return;
    number = pass.number;
    frame_ready = pass.frame_ready;
  }
  q.pass_count = number;
  for (int i = 0; i < number; ++i) {
    destruction_request& r = q.records[i];
    if (r.flags & REQUEST_HANDLED_OUT) continue;
    if (destruction_handler handler = destruction_handler_get(r.kind)) {
      handler(r);
      ++destruction_counts_get().requests_handled;
    }
    if (r.kind == DESTRUCTION_MODE) destruction_set_keep_fragments(true);
    if (!(r.flags & REQUEST_DEFERRED)) destruction_request_report(r);
  }
  if (destruction_is_authority() || frame_ready) fracture_step();
  // The contact-part step (a touched child of the contact shape takes a break-through threshold of
  // 1000 when its piece broke this frame) waits until the kit's list shape names that value.
  bool kept_by_finish = networked && destruction_is_authority() && multi_host_migration_state() == 0;
  if (networked) destruction_network_finish(number, frame_ready);
  if (!kept_by_finish) q.count = 0;
  q.pass_count = 0;
}
