/*
 * Runs a small stack of game states whose changes are requested at any time but carried out at one
 * point. Switch, push and pop requests go into a queue; game_state_process applies that queue and
 * then runs the callbacks of the states allowed to run, bottom to top. Each stack entry carries
 * two flags that decide whether the states beneath it still run. A snapshot copies the stack so
 * that it can be drawn later, apart from the live one. The tables, the stack and the queue are
 * plain globals without locking of their own.
 */
#include "app/game_state.h"

#include "base/message.h"
#include "services/audio_services.h"

namespace {

struct state_request {
  uint8_t kind;
  uint8_t state;
  uint8_t run_lower;
  uint8_t freeze_lower;
};

// Index 0 is the bottom state. Entries from depth upward are leftovers and must not be read; the
// three arrays share their index.
struct state_stack {
  int depth = 0;
  uint8_t states[GAME_STATE_STACK_DEPTH] = {};
  uint8_t run_lower[GAME_STATE_STACK_DEPTH] = {};
  uint8_t freeze_lower[GAME_STATE_STACK_DEPTH] = {};
  bool busy = false;
};

game_state_desc g_states[GAME_STATE_COUNT];
state_stack g_stack;
state_request g_queue[GAME_STATE_QUEUE_SIZE];
int g_queue_count = 0;
// It falls when the queue is taken for applying or is cleared.
bool g_queue_locked = false;  // a switch with the ignore-later flag is queued

void empty_enter(int) {}
void empty_exit(int) {}
void empty_callback() {}

bool valid_registered(int state) {
  if (state < 0 || state >= GAME_STATE_COUNT) {
    msg_set("game state %d is out of range", state);
    return false;
  }
  if (!g_states[state].registered) {
    msg_set("game state %d is not registered", state);
    return false;
  }
  return true;
}

// The state is narrowed to eight bits here, so callers pass a number already checked against the
// state range.
bool queue_request(uint8_t kind, int state, bool run_lower, bool freeze_lower) {
  if (g_queue_locked) {
    msg_set("game state request ignored: a switch is queued that ignores later requests");
    return false;
  }
  if (g_queue_count >= GAME_STATE_QUEUE_SIZE) {
    msg_set("game state request queue is full (%d)", GAME_STATE_QUEUE_SIZE);
    return false;
  }
  g_queue[g_queue_count++] = {kind, static_cast<uint8_t>(state), static_cast<uint8_t>(run_lower),
                              static_cast<uint8_t>(freeze_lower)};
  return true;
}

bool stack_contains(int state) {
  for (int i = 0; i < g_stack.depth; ++i) {
    if (g_stack.states[i] == state) return true;
  }
  return false;
}

int stack_top() { return g_stack.depth > 0 ? g_stack.states[g_stack.depth - 1] : -1; }

// A state may be left unless its can-leave callback refuses; the quit state always wins.
bool may_leave(int state, int target) {
  const game_state_desc& desc = g_states[state];
  return target == GAME_STATE_QUIT || !desc.can_leave || desc.can_leave(target);
}

void apply_push(const state_request& request) {
  // game_state_push made these checks when the request was queued, but earlier requests in the
  // same batch may have changed the stack since.
  if (stack_contains(request.state) || g_stack.depth >= GAME_STATE_STACK_DEPTH) {
    debug_printf("*** Warning: push of game state %d refused ***\n", request.state);
    return;
  }
  int previous = stack_top();
  game_state_desc& desc = g_states[request.state];
  // The descriptor keeps the flags of the latest push for readers of game_state_get; the run order
  // uses the copy in the stack.
  desc.run_lower = request.run_lower;
  desc.freeze_lower = request.freeze_lower;
  int slot = g_stack.depth++;
  g_stack.states[slot] = request.state;
  g_stack.run_lower[slot] = request.run_lower;
  g_stack.freeze_lower[slot] = request.freeze_lower;
  // Called once the slot is filled, so the state already finds itself on top. It receives the
  // state that was on top before, or -1 for an empty stack.
  desc.enter(previous);
}

void apply_pop() {
  if (g_stack.depth <= 1) return;  // the bottom state is never popped
  // The state that leaves is the top at this moment, not the one noted when the pop was queued.
  int leaving = stack_top();
  int next = g_stack.states[g_stack.depth - 2];
  if (!may_leave(leaving, next)) return;
  g_stack.depth--;
  g_states[leaving].exit(next);
}

void apply_switch(const state_request& request) {
  // Every state on the stack is asked before the first one exits, so a single refusal leaves the
  // stack complete.
  for (int i = 0; i < g_stack.depth; ++i) {
    if (!may_leave(g_stack.states[i], request.state)) return;
  }
  int previous = stack_top();
  while (g_stack.depth > 0) {
    // States exit from the top down, each already off the stack when its callback runs. A switch
    // to a state that is on the stack therefore exits and enters it again.
    int leaving = g_stack.states[--g_stack.depth];
    g_states[leaving].exit(request.state);
  }
  g_stack.states[0] = request.state;
  g_stack.run_lower[0] = 0;
  g_stack.freeze_lower[0] = 0;
  g_stack.depth = 1;
  g_states[request.state].enter(previous);
}

// Requests queued by enter and exit callbacks wait for the next frame. A new state on top is told
// to the audio, whose mode follows it also while the gameplay frame does not run.
void apply_queue() {
  state_request pending[GAME_STATE_QUEUE_SIZE];
  const int top_before = stack_top();
  int count = g_queue_count;
  // The batch is copied and the queue emptied first, because callbacks may queue new requests
  // while this one is applied; the new ones then have the full queue and no lock.
  for (int i = 0; i < count; ++i) pending[i] = g_queue[i];
  g_queue_count = 0;
  g_queue_locked = false;
  g_stack.busy = true;
  for (int i = 0; i < count; ++i) {
    switch (pending[i].kind) {
      case GAME_STATE_REQUEST_PUSH: apply_push(pending[i]); break;
      case GAME_STATE_REQUEST_POP: apply_pop(); break;
      default: apply_switch(pending[i]); break;
    }
  }
  g_stack.busy = false;
  // Only the tops before and after the whole batch are compared, so states that came and went in
  // between are not reported.
  if (stack_top() != top_before) audio_services_get().game_state_changed(stack_top());
}

// The lowest stack index whose states run this kind: a lower state runs while every state
// above it lets the states below run; a freeze above leaves them only their draw.
int lowest_running(int depth, const uint8_t* run_lower, const uint8_t* freeze_lower, int kind) {
  // Example with three states, where entries 1 and 2 let lower states run and entry 1 also freezes
  // them: processing starts at index 1, drawing at index 0. Render setup is held back by a freeze
  // just as processing is.
  int lowest = depth - 1;
  while (lowest > 0) {
    int above = lowest;
    if (!run_lower[above]) break;
    if (freeze_lower[above] && kind != GAME_STATE_DRAW) break;
    lowest--;
  }
  return lowest;
}

game_state_callback_fn callback_of(int state, int kind) {
  const game_state_desc& desc = g_states[state];
  if (kind == GAME_STATE_PROCESS) return desc.process;
  if (kind == GAME_STATE_RENDER_SETUP) return desc.render_setup;
  return desc.draw;
}

void run_range(const uint8_t* states, int from, int to, int kind) {
  for (int i = from; i < to; ++i) callback_of(states[i], kind)();
}

}  // namespace

bool game_state_register(int state, const game_state_desc& desc) {
  if (state < 0 || state >= GAME_STATE_COUNT) {
    msg_set("game state %d is out of range", state);
    return false;
  }
  game_state_desc& record = g_states[state];
  record = desc;
  // Empty functions replace null callbacks so that the run loops can call without testing.
  // can_leave may stay null, which may_leave reads as consent.
  if (!record.enter) record.enter = empty_enter;
  if (!record.exit) record.exit = empty_exit;
  if (!record.process) record.process = empty_callback;
  if (!record.render_setup) record.render_setup = empty_callback;
  if (!record.draw) record.draw = empty_callback;
  record.registered = 1;
  return true;
}

const game_state_desc* game_state_get(int state) {
  if (state < 0 || state >= GAME_STATE_COUNT || !g_states[state].registered) return nullptr;
  return &g_states[state];
}

bool game_state_switch(int state, bool ignore_later) {
  if (!valid_registered(state)) return false;
  if (!queue_request(GAME_STATE_REQUEST_SWITCH, state, false, false)) return false;
  // The lock is set after the request is queued, otherwise it would refuse its own switch.
  // Requests queued before it are still applied.
  if (ignore_later) g_queue_locked = true;
  return true;
}

bool game_state_push(int state, bool run_lower, bool freeze_lower) {
  if (!valid_registered(state)) return false;
  // This looks at the stack as it is now; a push still waiting in the queue does not count.
  if (stack_contains(state)) {
    msg_set("game state %d is already on the stack", state);
    return false;
  }
  if (g_stack.depth >= GAME_STATE_STACK_DEPTH) {
    msg_set("game state stack is full (%d)", GAME_STATE_STACK_DEPTH);
    return false;
  }
  return queue_request(GAME_STATE_REQUEST_PUSH, state, run_lower, freeze_lower);
}

bool game_state_pop() {
  int top = stack_top();
  // With an empty stack the request carries state 0, and applying it does nothing.
  return queue_request(GAME_STATE_REQUEST_POP, top < 0 ? 0 : top, false, false);
}

int game_state_top() { return stack_top(); }

bool game_state_is_active(int state) { return stack_contains(state); }

int game_state_depth() { return g_stack.depth; }

int game_state_at(int index) { return index >= 0 && index < g_stack.depth ? g_stack.states[index] : -1; }

// Reports the newest request alone, and for a pop that is the state on top when it was queued. -1
// means an empty queue.
int game_state_pending() { return game_state_last_request(nullptr); }

int game_state_last_request(int* kind) {
  if (g_queue_count == 0) return -1;
  const state_request& last = g_queue[g_queue_count - 1];
  if (kind) *kind = last.kind;
  return last.state;
}

int game_state_queue_count() { return g_queue_count; }

void game_state_queue_clear() {
  g_queue_count = 0;
  g_queue_locked = false;
}

// True only while queued requests are being applied, so enter, exit and can-leave callbacks see it
// set and process or draw callbacks do not.
bool game_state_stack_busy() { return g_stack.busy; }

bool game_state_shows_game() { return stack_contains(GAME_STATE_GAMEPLAY); }

void game_state_process(int callback_kind) {
  apply_queue();
  game_state_run_callbacks(callback_kind);
}

void game_state_run_lower(int callback_kind) {
  if (g_stack.depth == 0) return;
  int lowest = lowest_running(g_stack.depth, g_stack.run_lower, g_stack.freeze_lower, callback_kind);
  // The end index leaves out the top state, which game_state_run_callbacks runs afterwards.
  run_range(g_stack.states, lowest, g_stack.depth - 1, callback_kind);
}

void game_state_run_callbacks(int callback_kind) {
  if (g_stack.depth == 0) return;
  game_state_run_lower(callback_kind);
  callback_of(stack_top(), callback_kind)();
}

void game_state_snapshot_take(game_state_snapshot* out) {
  out->count = g_stack.depth;
  for (int i = 0; i < g_stack.depth; ++i) {
    out->states[i] = g_stack.states[i];
    out->run_lower[i] = g_stack.run_lower[i];
    out->freeze_lower[i] = g_stack.freeze_lower[i];
  }
}

void game_state_snapshot_draw(const game_state_snapshot& snapshot) {
  if (snapshot.count <= 0 || snapshot.count > GAME_STATE_STACK_DEPTH) return;
  // Uses the flags stored in the snapshot, but the draw callbacks come from the live state table,
  // so the states must still be registered. Unlike game_state_run_lower, the range includes the
  // top.
  int lowest = lowest_running(snapshot.count, snapshot.run_lower, snapshot.freeze_lower, GAME_STATE_DRAW);
  run_range(snapshot.states, lowest, snapshot.count, GAME_STATE_DRAW);
}

void game_state_reset_all() {
  // Registrations go as well, without any exit callback being called, so states must be registered
  // again before they can be requested.
  for (game_state_desc& desc : g_states) desc = game_state_desc{};
  g_stack = state_stack{};
  game_state_queue_clear();
}
