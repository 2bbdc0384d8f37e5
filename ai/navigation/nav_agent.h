#pragma once
// What navigation knows of a walker or a driver: a small record the AI fills from a character or a
// vehicle before it asks for a route, an avoidance push or a path repair. Navigation reads these
// fields only; it never looks at the object the handle names.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

// `flags`.
constexpr uint32_t NAV_AGENT_NPC = 1u << 0;              // a non-player character
constexpr uint32_t NAV_AGENT_HAS_TARGET = 1u << 1;       // it has a target (jumps and restricted links)
constexpr uint32_t NAV_AGENT_DIRECT_MODE = 1u << 2;      // it moves in the direct path mode
constexpr uint32_t NAV_AGENT_ALONG_NAVPOINTS = 1u << 3;  // it routes along navpoints

// The agent's size: a walker's upright box by default.
constexpr float NAV_AGENT_RADIUS = 0.5f;
constexpr float NAV_AGENT_HEIGHT = 1.9f;

struct nav_agent {
  object_handle handle = OBJECT_HANDLE_NONE;  // the object the agent stands for
  vector3 position;
  float radius = NAV_AGENT_RADIUS;
  float height = NAV_AGENT_HEIGHT;
  float speed = 0.0f;  // the faster of its current and desired speeds
  int32_t team = -1;
  uint32_t flags = 0;
};

inline bool nav_agent_has(const nav_agent* agent, uint32_t flag) { return agent && (agent->flags & flag) != 0; }
