#pragma once
// MINIMAL: the renderer singleton and its start-up are not built; this record holds what the
// device layer, the contexts and the render states read of it: the flags, the main state manager
// and main device, the device creators tried in order, the vertex-format objects and the shared
// state tables.

#include <cstdint>

#include "render/core/rl_state_tables.h"
#include "render/device/rl_device.h"
#include "render/device/vertex_formats.h"

class rl_state_manager;

// Renderer flags.
constexpr uint32_t RL_RENDERER_LINKED_GPUS = 0x2;
constexpr uint32_t RL_RENDERER_QUALITY_PENDING = 0x4;
constexpr uint32_t RL_RENDERER_MATERIAL_ALPHA_TEST = 0x8;  // the bound material owns alpha testing

// Makes a device of one back end; null when the back end is switched off or cannot be loaded.
using rl_device_creator = rl_device* (*)();
constexpr int RL_DEVICE_CREATOR_COUNT = 2;

struct rl_renderer {
  uint32_t flags = 0;
  rl_state_manager* main_state_manager = nullptr;
  rl_device* main_device = nullptr;
  // Tried in order when the first context bind finds no main device (Direct3D 10's place first).
  rl_device_creator device_creators[RL_DEVICE_CREATOR_COUNT] = {};
  rl_vertex_format vertex_formats[RL_VERTEX_FORMAT_COUNT] = {};
  rl_state_tables tables;
};

// Asks the main device for the vertex-format objects of indices 0..29.
void rl_renderer_create_vertex_formats(rl_renderer* renderer);
// MINIMAL: the part of the renderer's shut-down that concerns these objects: the sampler cache,
// the vertex formats and the state tables are released through the main device, then the device
// and the main state manager.
void rl_renderer_release_objects(rl_renderer* renderer);
