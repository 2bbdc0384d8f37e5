/*
 * Builds and draws the sky: a fixed star field, a small meteor simulation and the pooled skybox
 * instance that places them among its layers. star_field_init turns the seeded catalogue into
 * packed vertices, which the drawer reuses until the field's generation changes. skybox_draw is
 * the frame's way in: between sky_begin and sky_end it sends layers and bodies to the backend,
 * advancing the meteors on the way. The field, the shower and the current instance are single
 * shared objects. The shower needs meteor_shower_init before it can spawn, because its free list
 * starts out empty.
 */
#include "render/scene/sky.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/math_scalar.h"
#include "base/random.h"
#include "render/resources/object_pool.h"

namespace {

constexpr float LATITUDE_SHIFT = 0.2617994f;
constexpr float LATITUDE_LIMIT = -0.06981317f;
constexpr float MIN_STAR_SIZE = 0.0015f;
constexpr float METEOR_HEIGHT = 200.0f;
constexpr float METEOR_SPREAD = 0.5235988f;
constexpr float MAX_METEOR_STEP = 0.5f;
constexpr uint32_t CATALOGUE_SEED = 0x5EED5747u;
constexpr uint32_t PHASE_SEED = 0x5EED0F57u;
constexpr float BRIGHTEST = 0.2679f;
constexpr float FAINTEST = 0.0002f;
constexpr float TOP_LATITUDE = 0.2618f;

rl_object_pool g_skybox_pool("rl_skybox_renderable_instance", SKYBOX_CLASS_TAG, sizeof(rl_skybox_renderable_instance),
                             SKYBOX_POOL_SIZE, true);
rl_skybox_renderable_instance* g_current = nullptr;

// Truncates toward zero. An int16_t holds just under 8 units at this scale, so a longitude near
// -2π still fits, as about -25,735.
int16_t fixed(float value) { return static_cast<int16_t>(value * STAR_FIXED_SCALE); }

// The sky is built and drawn on the render thread: its twinkle phases and its meteors draw from
// generators of their own, so that the game's own draws on the main thread never depend on how
// many frames the renderer drew (and the two threads never share a generator).
mt_random_generator& phase_random() {
  static mt_random_generator generator(PHASE_SEED);
  return generator;
}

float star_phase() { return static_cast<float>(phase_random().next() % 1001u) * 0.001f; }

// The six corners of a billboard: two triangles (0,0) (1,0) (0,1) and (0,1) (1,0) (1,1).
void star_billboard_quad(const int16_t star[4], int16_t out[6][6]) {
  static const int16_t corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
  for (int v = 0; v < 6; ++v) {
    // The six vertices carry the same star data and differ in u, v alone, so star_views_of can
    // read just the first vertex of a quad.
    for (int k = 0; k < 4; ++k) out[v][k] = star[k];
    out[v][4] = static_cast<int16_t>(corners[v][0] * 4096);
    out[v][5] = static_cast<int16_t>(corners[v][1] * 4096);
  }
}

void draw_bodies(rl_skybox_renderable_instance& sky, sky_draw_backend& backend) {
  for (int i = 0; i < sky.orbital_count; ++i) {
    const tod_orbital_render& o = sky.orbitals[i];
    backend.draw_orbital(o, sky.position + o.direction, o.scale);
  }
  if (star_field().strength != 0.0f) backend.draw_stars(star_field());
  rl_meteor_shower& shower = meteor_shower();
  if (shower.strength != 0.0f) {
    // The shower advances only while it is drawn. After a spell at zero strength the time gap is
    // long, but the step limit cuts it to 0.5 s, so no burst of meteors follows.
    meteor_shower_update(shower, backend.now(), backend.view_distance());
    backend.draw_meteors(shower);
  }
}

}  // namespace

const star_entry* star_catalogue() {
  static star_entry* entries = [] {
    static star_entry table[STAR_CATALOGUE_SIZE];
    mt_random_generator generator(CATALOGUE_SEED);
    float sin_top = std::sin(TOP_LATITUDE);
    for (star_entry& e : table) {
      e.longitude = -generator.unit_float() * 2.0f * PI;
      // Even over the sphere's surface between the south pole and the top latitude.
      e.latitude = std::asin(-1.0f + generator.unit_float() * (sin_top + 1.0f));
      float u = generator.unit_float();
      // The eighth power makes bright stars rare: u = 0.5 adds only 1/256 of the range and gives
      // about 0.00125.
      e.brightness = FAINTEST + (BRIGHTEST - FAINTEST) * u * u * u * u * u * u * u * u;
    }
    // star_field_init relies on this order: it takes billboards from the first 1,000 entries and
    // points from the rest.
    std::stable_sort(table, table + STAR_CATALOGUE_SIZE,
                     [](const star_entry& a, const star_entry& b) { return a.brightness > b.brightness; });
    table[0].brightness = BRIGHTEST;
    table[STAR_CATALOGUE_SIZE - 1].brightness = FAINTEST;
    return table;
  }();
  return entries;
}

bool star_pack(const star_entry& e, float size_scale, float phase, int16_t out[4]) {
  float latitude = e.latitude - LATITUDE_SHIFT;
  // With the shift undone, a star is kept below a catalogue latitude of 11°, about 0.192 rad. A
  // dropped star leaves out untouched, so the caller can offer the same slot to the next one.
  if (!(latitude < LATITUDE_LIMIT)) return false;
  out[0] = fixed(latitude);
  out[1] = fixed(e.longitude);
  // The floor keeps the packed size above zero: 0.0015 becomes 6, while a raw 0.0002 would become
  // 0, which the drawer takes for an unused slot.
  out[2] = fixed(std::max(e.brightness * size_scale, MIN_STAR_SIZE));
  out[3] = fixed(phase);
  return true;
}

rl_star_field& star_field() {
  static rl_star_field field;
  return field;
}

void star_field_init(rl_star_field& field) {
  const star_entry* catalogue = star_catalogue();
  // Seeding again gives a rebuild the same phases. A phase is drawn before star_pack decides, so
  // dropped stars use one up too.
  phase_random().seed_with(PHASE_SEED);
  int kept = 0;
  // Only 4,456 entries (5,456 less 1,000) can reach this loop, so the 5,000 slots never fill and
  // the tail is zeroed below.
  for (int i = STAR_BILLBOARD_ENTRIES; i < STAR_CATALOGUE_SIZE && kept < STAR_POINTS; ++i) {
    float phase = star_phase();
    if (star_pack(catalogue[i], 1.0f, phase, field.points[kept])) kept++;
  }
  for (int i = kept; i < STAR_POINTS; ++i)
    for (int16_t& v : field.points[i]) v = 0;
  kept = 0;
  for (int i = 0; i < STAR_BILLBOARD_ENTRIES && kept < STAR_BILLBOARDS; ++i) {
    int16_t star[4];
    float phase = star_phase();
    if (!star_pack(catalogue[i], 0.25f, phase, star)) continue;
    star_billboard_quad(star, &field.billboards[kept * 6]);
    kept++;
  }
  for (int i = kept * 6; i < STAR_BILLBOARD_VERTICES; ++i)
    for (int16_t& v : field.billboards[i]) v = 0;
  field.built = true;
  field.generation++;
}

rl_meteor_shower& meteor_shower() {
  static rl_meteor_shower shower;
  return shower;
}

void meteor_shower_init(rl_meteor_shower& s, float now) {
  s.random.seed_with(METEOR_SEED);
  s.last_update = now;
  for (int i = 0; i < METEORS; ++i) {
    s.meteors[i].birth = 0.0f;
    s.meteors[i].lifetime = -1.0f;
    s.meteors[i].next_free = i + 1 < METEORS ? i + 1 : -1;
  }
  s.free_head = 0;
}

void meteor_shower_update(rl_meteor_shower& s, float now, float view_distance) {
  float dt = std::min(now - s.last_update, MAX_METEOR_STEP);
  for (int i = 0; i < METEORS; ++i) {
    meteor& m = s.meteors[i];
    // The lifetime test skips slots that are already free; pushing one twice would corrupt the
    // free list.
    if (m.lifetime > 0.0f && now - m.birth > m.lifetime) {
      m.lifetime = -1.0f;
      m.next_free = s.free_head;
      s.free_head = i;
    }
  }
  s.accumulated += dt;
  // The loop ends because intervals are positive. By default an interval is at least 2 s and a
  // step at most 0.5 s, so a call spawns at most one meteor. With no free slot the interval is
  // spent all the same: the meteor is skipped, not queued.
  while (s.accumulated > s.interval) {
    if (s.free_head >= 0 && s.free_head < METEORS) {
      meteor& m = s.meteors[s.free_head];
      float theta = s.random.unit_float() * 2.0f * PI;
      // Aims within 30° of straight across the sky. With theta = 0, no spread and a view distance
      // of 1000, the path runs level from (250, 200, 0) toward (-1000, 200, 0).
      float phi = theta + PI + (2.0f * s.random.unit_float() - 1.0f) * METEOR_SPREAD;
      float speed = s.speed_min + s.random.unit_float() * s.speed_range;
      float r = view_distance;
      m.start = {std::cos(theta) * r * 0.25f, METEOR_HEIGHT, std::sin(theta) * r * 0.25f};
      vector3 target{std::cos(phi) * r, METEOR_HEIGHT, std::sin(phi) * r};
      m.velocity = vector3_normalized_safe(target - m.start) * speed;
      m.birth = now;
      m.lifetime = s.lifetime_min + s.random.unit_float() * s.lifetime_range;
      // The link has to be read before it is cleared, or the rest of the free list is lost.
      s.free_head = m.next_free;
      m.next_free = -1;
    }
    s.accumulated -= s.interval;
    s.interval = s.interval_min + s.random.unit_float() * s.interval_range;
  }
  s.last_update = now;
}

void meteor_shower_write_vertices(const rl_meteor_shower& s, float* out) {
  for (const meteor& m : s.meteors) {
    for (int end = 0; end < 2; ++end) {
      const float v[METEOR_VERTEX_FLOATS] = {m.start.x,    m.start.y,    m.start.z,    static_cast<float>(end),
                                             m.velocity.x, m.velocity.y, m.velocity.z, m.birth,
                                             m.lifetime};
      for (float f : v) *out++ = f;
    }
  }
}

rl_skybox_renderable_instance::~rl_skybox_renderable_instance() {
  // Keeps skybox_instance_add_layer from writing into a destroyed instance; destroying an older
  // one leaves the current one in place.
  if (this == g_current) g_current = nullptr;
  layer_count = 0;
}

void rl_skybox_renderable_instance::release() { g_skybox_pool.give_back(this); }

rl_object_pool& skybox_instance_pool() { return g_skybox_pool; }

rl_skybox_renderable_instance* skybox_instance_new() {
  rl_skybox_renderable_instance* made = g_skybox_pool.make<rl_skybox_renderable_instance>();
  if (made) g_current = made;
  return made;
}

bool skybox_instance_add_layer(rl_renderable_instance* layer) {
  if (!g_current || !layer || g_current->layer_count >= SKYBOX_LAYERS_MAX) return false;
  g_current->layers[g_current->layer_count++] = layer;
  return true;
}

void skybox_instance_release(rl_skybox_renderable_instance* instance) {
  if (instance) instance->release();
}

void skybox_draw(rl_skybox_renderable_instance& sky, sky_draw_backend& backend) {
  backend.sky_begin();
  if (sky.layer_count == 0) {
    draw_bodies(sky, backend);
  } else {
    // With three layers and insert_index 1 the order is layer 0, the bodies, layer 1, layer 2.
    // Mode 0 is put back after each upper layer, so the bodies start from it wherever they fall.
    for (int i = 0; i < sky.layer_count; ++i) {
      if (i == sky.insert_index) draw_bodies(sky, backend);
      if (i > 0) backend.set_blend_mode(13);
      backend.draw_layer(sky.layers[i], sky.position);
      if (i > 0) backend.set_blend_mode(0);
    }
    if (sky.insert_index >= sky.layer_count) draw_bodies(sky, backend);
  }
  backend.sky_end();
}
