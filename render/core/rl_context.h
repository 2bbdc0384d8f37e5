#pragma once
// The calling thread's renderer context: four thread-local pointers (device, primitive-renderer
// state, state manager, shader-library state), all null on a thread that has bound none. A "main"
// context uses the renderer's main device and state manager and the shared default states; a
// "private" one owns a virtual device, a state manager copied from the main one and states of its
// own, so a second thread can draw while the render thread holds the main device.

#include "render/core/rl_renderer.h"

class rl_state_manager;
class rl_primitive_renderer_state;
class rl_shader_library_state;

rl_device* rl_context_device();
rl_state_manager* rl_context_state_manager();
rl_primitive_renderer_state* rl_context_primitive_state();
rl_shader_library_state* rl_context_shader_state();
// True while the thread draws through its own virtual device.
bool rl_context_is_private();

// The thread's device and state manager for a drawing operation; false (with a reason) when the
// thread has no context, so nothing draws through a missing device.
bool rl_context_get(rl_device** device, rl_state_manager** state);
bool rl_context_get_device(rl_device** device);

// Makes the calling thread's context the main one, creating the main state manager, the main
// device (the renderer's creators in order) and the shared states when missing. False with
// "Failed to initialize renderer." or "Failed to load Direct3D DLLs."; the caller ends the run.
// A platform device whose API context belongs to one thread (OpenGL) gives it to this thread;
// false with the device's reason while another thread holds it.
bool rl_bind_thread_context(rl_renderer* renderer);
// Releases the private objects the thread's context holds and clears the context; a thread that
// held the main context lets the platform device's API context go, any other thread gives back
// what the platform device gave it for resource work (call before the thread ends).
void rl_release_thread_context(rl_renderer* renderer);
// True: gives the thread a private state manager (a copy of the main one), a virtual device over
// the main device and private states. When any of them cannot be had the thread is left without
// a context and the result is false. False: releases the private objects and returns to the main
// context.
bool rl_set_thread_device(rl_renderer* renderer, bool private_device);
