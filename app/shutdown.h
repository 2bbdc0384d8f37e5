#pragma once
// Shut-down: every way out of the run (the normal exit, a fatal start-up error, the window
// closing) ends with the same sequence. The render thread stops first; then the registered hooks
// run in order (the render world, the physics world and whatever later subsystems add); then the
// streaming threads, the base library's workers and pools, and the window close.

constexpr int SHUTDOWN_HOOKS_MAX = 32;

using shutdown_hook_fn = void (*)();

// Appends a hook; false when the list is full.
bool shutdown_hook_add(const char* name, shutdown_hook_fn hook);
// Puts a hook right before the named one; false when no hook has that name.
bool shutdown_hook_insert_before(const char* before, const char* name, shutdown_hook_fn hook);
// Puts a subsystem's function in place of the named hook; false when no hook has that name.
bool shutdown_hook_replace(const char* name, shutdown_hook_fn hook);
int shutdown_hook_count();
const char* shutdown_hook_name(int index);
void shutdown_hooks_clear();

// Runs the sequence on the main thread. Each hook runs once per run: a sequence entered again
// (from a hook, or by a second exit path) goes on with the hooks that have not run.
void shutdown_sequence();
// The same sequence under the name the world's callers use.
void program_shutdown();
// A new run: every hook may run again.
void shutdown_sequence_arm();
