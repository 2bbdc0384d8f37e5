/*
 * Resets a request by assigning a freshly built one; null is ignored.
 */
#include "render/scene/decal_request.h"

void decal_request_init(decal_request* request) {
  if (request) *request = decal_request{};
}
