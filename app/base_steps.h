#pragma once
// The start-up steps that bring up the base library itself, and their shut-down.

// "base library": records the main thread (pools and queues check their owner against it).
bool base_library_step();
// "memory pools": the named pools made at start-up ("Physkit", the world stream pools, "world_state",
// "rigs" and the static memory pool).
bool memory_pools_step();
// "job scheduler": the two worker threads.
bool job_scheduler_step();
// The workers the next "job scheduler" step starts (2; 0 runs every job on the thread that waits
// for it, which replays a run exactly: tests that compare two runs of physics use it).
void base_steps_set_job_workers(int count);
// Stops the workers and frees the named pools (every start-up may run again afterwards).
void base_steps_shutdown();
