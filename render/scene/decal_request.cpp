#include "render/scene/decal_request.h"

// MINIMAL: the rest of the effects' decal code is not built.
void decal_request_init(decal_request* request) {
  if (request) *request = decal_request{};
}
