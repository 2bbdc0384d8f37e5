#pragma once
// The object handle as every folder passes it; the world gives handles their meaning
// (world/object_handle.h).

#include <cstdint>

using object_handle = uint32_t;
constexpr object_handle OBJECT_HANDLE_NONE = 0xffffffffu;
