#pragma once
// The thread, event and lock the render hand-off needs: start a thread, signal and wait on
// an auto-reset event, take a lock.

struct glue_event;
struct glue_lock;
struct glue_thread;

glue_event* glue_event_create();
void glue_event_destroy(glue_event* event);
// Wakes one waiter, or the next one to wait (auto-reset).
void glue_event_signal(glue_event* event);
void glue_event_wait(glue_event* event);

glue_lock* glue_lock_create();
void glue_lock_destroy(glue_lock* lock);
void glue_lock_enter(glue_lock* lock);
void glue_lock_leave(glue_lock* lock);

// Null (with a reason) when the thread cannot start.
glue_thread* glue_thread_start(const char* name, void (*body)(void* arg), void* arg);
// Waits for the thread to end and frees it.
void glue_thread_join(glue_thread* thread);
