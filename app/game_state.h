#pragma once
// The game-state machine: a table of 64 state records, a stack of at most 16 states and a
// queue of at most 64 switch, push and pop requests applied once a frame.

#include <cstdint>

constexpr int GAME_STATE_COUNT = 64;
constexpr int GAME_STATE_STACK_DEPTH = 16;
constexpr int GAME_STATE_QUEUE_SIZE = 64;

// State numbers the shell itself registers.
constexpr int GAME_STATE_FRONT_END = 0;
constexpr int GAME_STATE_GAMEPLAY = 1;
constexpr int GAME_STATE_LOAD_GAME = 56;
constexpr int GAME_STATE_QUIT = 57;
constexpr int GAME_STATE_WINDOW_INACTIVE = 63;

// Callback kinds: process (main thread), render set-up (main thread), draw (render thread).
constexpr int GAME_STATE_PROCESS = 0;
constexpr int GAME_STATE_RENDER_SETUP = 1;
constexpr int GAME_STATE_DRAW = 2;

// Request kinds of the queue.
constexpr int GAME_STATE_REQUEST_PUSH = 0;
constexpr int GAME_STATE_REQUEST_POP = 1;
constexpr int GAME_STATE_REQUEST_SWITCH = 2;

using game_state_enter_fn = void (*)(int previous_top);
using game_state_exit_fn = void (*)(int next_state);
using game_state_can_leave_fn = bool (*)(int target_state);
using game_state_callback_fn = void (*)();

struct game_state_desc {
  game_state_enter_fn enter = nullptr;
  game_state_exit_fn exit = nullptr;
  game_state_can_leave_fn can_leave = nullptr;  // null: the state may always be left
  game_state_callback_fn process = nullptr;
  game_state_callback_fn render_setup = nullptr;
  game_state_callback_fn draw = nullptr;
  uint8_t run_lower = 0;     // the states below keep running (rewritten by every push)
  uint8_t freeze_lower = 0;  // with run_lower: the states below only draw
  uint8_t pumps_stream = 0;  // while on top, the render hand-off leaves the stream pump to it
  uint8_t cursor = 0;        // the interface cursor follows it; 0 keeps the cursor
  uint8_t registered = 0;
};

// A copy of the stack taken at the render hand-off for the render thread.
struct game_state_snapshot {
  int count = 0;
  uint8_t states[GAME_STATE_STACK_DEPTH] = {};
  uint8_t run_lower[GAME_STATE_STACK_DEPTH] = {};
  uint8_t freeze_lower[GAME_STATE_STACK_DEPTH] = {};
};

// Fills a state's record (absent callbacks run the one empty callback) and marks it
// registered. A later registration of the same number replaces the record.
bool game_state_register(int state, const game_state_desc& desc);
const game_state_desc* game_state_get(int state);

// Queue requests; false (with a reason) when refused.
bool game_state_switch(int state, bool ignore_later = false);
bool game_state_push(int state, bool run_lower, bool freeze_lower);
bool game_state_pop();

int game_state_top();
bool game_state_is_active(int state);
int game_state_depth();
int game_state_at(int index);  // 0 = bottom
// State number of the last queued request, -1 when the queue is empty.
int game_state_pending();
// Same, and its kind through *kind (untouched when the queue is empty).
int game_state_last_request(int* kind);
int game_state_queue_count();
void game_state_queue_clear();
// True while the stack changes.
bool game_state_stack_busy();
// True when the top state shows a running game.
bool game_state_shows_game();

// Applies the queued requests, then runs the process callbacks of the stack.
void game_state_process(int callback_kind = GAME_STATE_PROCESS);
// Runs that callback kind of the states below the top, lowest first.
void game_state_run_lower(int callback_kind);
// Runs that kind for every state of the stack that runs (lower ones, then the top).
void game_state_run_callbacks(int callback_kind);

void game_state_snapshot_take(game_state_snapshot* out);
// Runs the draw callbacks of a snapshot (render thread).
void game_state_snapshot_draw(const game_state_snapshot& snapshot);

// Empties the stack, the queue and the table (start-up and tests).
void game_state_reset_all();
