/*
 * Decides which renderer objects the calling thread draws through and keeps the pointers in
 * thread-local storage, so the accessors need no lock to read them. Binding creates the main
 * objects on first use and points the thread at them; `rl_set_thread_device` then switches between
 * that main set and a private one. Ownership is not stored but worked out by comparison: a pointer
 * that differs from the renderer's main object, or from the shared default state, belongs to this
 * thread and is released by it. The main device and state manager must therefore exist, and stay
 * the same objects, while threads hold contexts.
 */
#include "render/core/rl_context.h"

#include "base/message.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_thread_states.h"
#include "render/core/rl_virtual_device.h"
#include "render/device/rl_gfx_device.h"

namespace {

// The field order matters: the contexts below are assigned with positional braces as device,
// primitive, state, shader.
struct thread_context {
  rl_device* device = nullptr;
  rl_primitive_renderer_state* primitive = nullptr;
  rl_state_manager* state = nullptr;
  rl_shader_library_state* shader = nullptr;
};

thread_local thread_context t_context;

const char* const FAILED_RENDERER = "Failed to initialize renderer.";

// Releases what the context holds that is not shared, then clears those pointers.
void release_private_device(rl_renderer* renderer) {
  // Device and state manager are handled apart from the two thread states because a repeated
  // private request replaces the first pair and keeps the second. Clearing the pointers makes a
  // second call harmless.
  thread_context& c = t_context;
  if (c.device != nullptr && c.device != renderer->main_device) c.device->release();
  if (c.state != nullptr && c.state != renderer->main_state_manager) rl_state_manager_release(c.state);
  c.device = nullptr;
  c.state = nullptr;
}

// Same test as for the device, but against the shared default states: those are only forgotten
// here, never released.
void release_private_states() {
  thread_context& c = t_context;
  if (c.shader != nullptr && c.shader != rl_shader_library_state_shared()) c.shader->release();
  if (c.primitive != nullptr && c.primitive != rl_primitive_renderer_state_shared()) c.primitive->release();
  c.shader = nullptr;
  c.primitive = nullptr;
}

bool create_main_device(rl_renderer* renderer) {
  // The first creator that yields a device wins; empty slots and creators that return null just
  // move the search on. `device_creator_used` is written before the result is checked, so after a
  // total failure it names the last creator tried.
  for (int i = 0; i < RL_DEVICE_CREATOR_COUNT; ++i) {
    if (renderer->device_creators[i] == nullptr) continue;
    renderer->main_device = renderer->device_creators[i]();
    renderer->device_creator_used = i;
    if (renderer->main_device != nullptr) return true;
  }
  msg_set("Failed to load Direct3D DLLs.");
  return false;
}

// The platform device under the main device, when it is one (tests may install other devices).
gfx_device* platform_device(rl_device* device) {
  auto* gfx_backed = dynamic_cast<rl_gfx_device*>(device);
  return gfx_backed != nullptr ? gfx_backed->gfx() : nullptr;
}

// An API whose drawing context belongs to one thread (OpenGL) moves it with the main context:
// the thread that binds the main context takes it, the one that releases lets it go.
bool take_api_context(rl_renderer* renderer) {
  // A main device that is not platform-backed has no API context to move, which counts as success.
  gfx_device* gfx = platform_device(renderer->main_device);
  if (gfx == nullptr || gfx->bind_thread()) return true;
  msg_set("%s", gfx->failure());
  return false;
}

}  // namespace

rl_device* rl_context_device() { return t_context.device; }
rl_state_manager* rl_context_state_manager() { return t_context.state; }
rl_primitive_renderer_state* rl_context_primitive_state() { return t_context.primitive; }
rl_shader_library_state* rl_context_shader_state() { return t_context.shader; }
bool rl_context_is_private() { return t_context.device != nullptr && t_context.device->is_virtual(); }

// Both outputs are written even when the answer is false, so either may then be null.
bool rl_context_get(rl_device** device, rl_state_manager** state) {
  *device = t_context.device;
  *state = t_context.state;
  if (*device != nullptr && *state != nullptr) return true;
  msg_set("This thread has no renderer context: nothing is drawn.");
  return false;
}

bool rl_context_get_device(rl_device** device) {
  *device = t_context.device;
  if (*device != nullptr) return true;
  msg_set("This thread has no renderer context: nothing is drawn.");
  return false;
}

bool rl_bind_thread_context(rl_renderer* renderer) {
  // The main manager is made once and kept even if a later step fails; the next bind finds it and
  // carries on from there.
  if (renderer->main_state_manager == nullptr) {
    renderer->main_state_manager = rl_state_manager_new();
    if (renderer->main_state_manager == nullptr) {
      msg_set("%s", FAILED_RENDERER);
      return false;
    }
  }
  if (renderer->main_device == nullptr && !create_main_device(renderer)) return false;
  rl_primitive_renderer_state* primitive = rl_primitive_renderer_state_shared();
  rl_shader_library_state* shader = rl_shader_library_state_shared();
  if (primitive == nullptr || shader == nullptr) {
    msg_set("%s", FAILED_RENDERER);
    return false;
  }
  // Everything that can fail comes before this thread's old objects are released, so a failed bind
  // leaves its previous context as it was.
  if (!take_api_context(renderer)) return false;
  release_private_device(renderer);
  release_private_states();
  t_context = {renderer->main_device, primitive, renderer->main_state_manager, shader};
  return true;
}

void rl_release_thread_context(rl_renderer* renderer) {
  // Has to be read first: the releases below clear `t_context.device`, and the choice between
  // `release_thread` and `detach_thread` depends on it.
  bool held_main = t_context.device != nullptr && t_context.device == renderer->main_device;
  release_private_states();
  release_private_device(renderer);
  gfx_device* gfx = platform_device(renderer->main_device);
  if (gfx == nullptr) return;
  if (held_main)
    gfx->release_thread();
  else
    gfx->detach_thread();
}

namespace {

// The private half of `rl_set_thread_device`: every object or none.
bool make_private_context(rl_renderer* renderer) {
  // Builds the new objects beside the current ones and swaps them in at the end. A thread that is
  // already private therefore needs a second free state manager for a moment, although it ends up
  // holding one.
  thread_context& c = t_context;
  rl_state_manager* state = rl_state_manager_new();
  if (state == nullptr) {
    // Every manager is held: the thread keeps (or goes back to) the main context and draws
    // through it.
    release_private_device(renderer);
    release_private_states();
    c = {renderer->main_device, rl_primitive_renderer_state_shared(), renderer->main_state_manager,
         rl_shader_library_state_shared()};
    msg_set("All render state managers are held: this thread keeps drawing through the main context.");
    return false;
  }
  rl_virtual_device* device = state != nullptr ? rl_virtual_device::create(renderer->main_device) : nullptr;
  // On a repeated private request the thread keeps its own primitive and shader states, and only
  // the device and state manager are replaced. The primitive state alone is tested because both
  // are always assigned together.
  bool own_states = c.primitive != nullptr && c.primitive != rl_primitive_renderer_state_shared();
  rl_primitive_renderer_state* primitive = own_states ? c.primitive : rl_primitive_renderer_state::create();
  rl_shader_library_state* shader = own_states ? c.shader : rl_shader_library_state::create();
  if (state == nullptr || device == nullptr || primitive == nullptr || shader == nullptr) {
    // Only objects made by this call are released here. States carried over from an earlier
    // private context are still in `c`, and `release_private_states` below gives them back;
    // releasing them here too would free them twice.
    if (state != nullptr) rl_state_manager_release(state);
    if (device != nullptr) device->release();
    if (!own_states && primitive != nullptr) primitive->release();
    if (!own_states && shader != nullptr) shader->release();
    release_private_device(renderer);
    release_private_states();
    msg_set("No private renderer context could be made for this thread; it draws nothing.");
    return false;
  }
  // The private manager starts from the main one's current values, not from those of a private
  // manager the thread held before.
  rl_state_manager_copy(state, renderer->main_state_manager);
  release_private_device(renderer);
  c = {device, primitive, state, shader};
  return true;
}

}  // namespace

bool rl_set_thread_device(rl_renderer* renderer, bool private_device) {
  if (renderer->main_device == nullptr || renderer->main_state_manager == nullptr) {
    msg_set("The renderer has no main device yet.");
    return false;
  }
  if (private_device) return make_private_context(renderer);
  // Returning to the main context does not take the API context; only `rl_bind_thread_context`
  // does that.
  release_private_device(renderer);
  release_private_states();
  t_context = {renderer->main_device, rl_primitive_renderer_state_shared(), renderer->main_state_manager,
               rl_shader_library_state_shared()};
  return true;
}
