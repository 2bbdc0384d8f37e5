#include "destruction/explosion_requests.h"

#include <algorithm>
#include <cmath>

#include "world/explosion_info.h"

namespace {

struct request_queue {
  request_queue() { critical_section_init(&lock); }
  critical_section lock;
  explosion_request records[EXPLOSION_REQUESTS_MAX];
  int count = 0;
};

request_queue& queue() {
  static request_queue q;
  return q;
}

float falloff(const explosion_info* info, const vector3& centre, const vector3& point, float range) {
  if (!info || info->radius <= 0.0f) return 0.0f;
  const float reach = range > 0.0f && range < info->radius ? range : info->radius;
  const float d = vector3_length(point - centre);
  return d >= reach ? 0.0f : 1.0f - d / info->radius;
}

}  // namespace

critical_section* explosion_queue_lock() { return &queue().lock; }

explosion_request* explosion_request_take() {
  request_queue& q = queue();
  critical_section_guard guard(&q.lock);
  if (q.count >= EXPLOSION_REQUESTS_MAX) return nullptr;
  explosion_request* r = &q.records[q.count++];
  *r = explosion_request{};
  return r;
}

int explosion_requests_waiting() { return queue().count; }

const explosion_request* explosion_request_at(int index) {
  return index >= 0 && index < queue().count ? &queue().records[index] : nullptr;
}

void explosion_requests_clear() {
  critical_section_guard guard(&queue().lock);
  queue().count = 0;
}

int explosion_requests_drain(explosion_request* out, int capacity) {
  request_queue& q = queue();
  critical_section_guard guard(&q.lock);
  const int count = std::min(q.count, std::max(capacity, 0));
  std::copy(q.records, q.records + count, out);
  std::copy(q.records + count, q.records + q.count, q.records);
  q.count -= count;
  return count;
}

float explosion_damage_at(const explosion_info* info, const vector3& centre, const vector3& point) {
  return info ? info->damage * falloff(info, centre, point, 0.0f) : 0.0f;
}

vector3 explosion_impulse_at(const explosion_info* info, const vector3& centre, const vector3& point, float strength,
                             float range) {
  const float scale = falloff(info, centre, point, range);
  if (scale <= 0.0f) return {};
  vector3 away = point - centre;
  const float length = vector3_length(away);
  away = length > 1e-4f ? away * (1.0f / length) : vector3{0.0f, 1.0f, 0.0f};
  return away * (info->impulse * strength * scale);
}
