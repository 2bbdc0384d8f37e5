#pragma once
// Start-up: the two start-up steps as ordered lists of named hooks that later subsystems fill.
// After every hook the window messages are pumped and a quit request stops start-up. A hook
// that fails leaves its one-line text (msg_set) and start-up ends with the "Error" box.

constexpr int STARTUP_HOOKS_MAX = 128;

enum startup_step { STARTUP_FIRST_INIT = 0, STARTUP_SECOND_INIT = 1 };

enum startup_result { STARTUP_DONE = 0, STARTUP_QUIT = 1, STARTUP_FAILED = 2 };

using startup_hook_fn = bool (*)();

// Appends a hook to a step; false when the list is full.
bool startup_hook_add(startup_step step, const char* name, startup_hook_fn hook);
// Puts a hook right before the named one; false when no hook has that name or the list is full.
bool startup_hook_insert_before(startup_step step, const char* before, const char* name, startup_hook_fn hook);
// Puts a subsystem's function in place of the named hook; false when no hook has that name.
bool startup_hook_replace(startup_step step, const char* name, startup_hook_fn hook);
int startup_hook_count(startup_step step);
const char* startup_hook_name(startup_step step, int index);
startup_hook_fn startup_hook_at(startup_step step, int index);
void startup_hooks_clear();

// Runs the hooks of both steps in order. On a failure the "Error" box shows the hook's text.
startup_result startup_run();

// The wall-clock time each hook of the last start-up took, in their order (a hook of the same name in
// both steps has one entry).
struct step_times;
const step_times& startup_times();

// Pumps the window messages (the default does nothing until the window is set).
using app_pump_fn = void (*)();
void app_set_pump(app_pump_fn pump);
void app_pump();

// Shows a message box (stderr by default, for headless runs).
using app_message_box_fn = void (*)(const char* caption, const char* text);
void app_set_message_box(app_message_box_fn show);
void app_message_box(const char* caption, const char* text);

// The exit code of a fatal start-up failure.
constexpr int APP_FATAL_EXIT_CODE = 1;
// Shows the "Error" box with the text, runs the shut-down sequence (main thread) and ends the
// process.
[[noreturn]] void app_fatal(const char* text);
