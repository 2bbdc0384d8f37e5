/*
 * Turns named shake records from an xtbl table into a per-frame rotation of the camera, together
 * with pad vibration and motion blur. Starting a shake claims a slot that points into the record
 * table. Each evaluation samples the strength graph of every occupied slot, merges the results
 * into one amplitude and frequency per noise channel, runs each channel once, and applies the
 * summed angles to the camera. The noise channels live in shared state, not in the slots, so
 * overlapping shakes share one motion. Since slots point at records, they must be emptied before
 * the table is refilled.
 */
#include "camera/camera_shake.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/gameflow.h"
#include "app/table_check.h"
#include "base/gamepad.h"
#include "base/message.h"
#include "base/random.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "camera/camera_context.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "render/scene/game_camera.h"
#include "render/scene/render_world.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "world/table_fields.h"

namespace {

constexpr float PI_F = 3.14159265f;
// Jitter has a fixed period because its table group is read without a frequency.
constexpr float JITTER_PERIOD_MS = 33.0f;
// Direct offsets, blur and vibration below this magnitude count as nothing.
constexpr float SMALL = 0.0001f;
// A stored level of 1.0 is back at 0 after 0.8 seconds.
constexpr float SHARD_LEVEL_FALL = 1.25f;  // per second

// Only the first count records are valid. Running slots keep pointers into this array, so its
// entries must not move or be rewritten while a slot is in use.
struct shake_table {
  camera_shake records[CAMERA_SHAKE_CAPACITY];
  int count = 0;
};

// A smoothly blended random target per axis (jitter, destabilisation, wander).
struct noise_channel {
  // Starts at 0, so a channel that has just begun fades in from no displacement.
  float old_target[3] = {};
  float target[3] = {};
  float left_ms = -1.0f;  // -1: unset
};

// A smooth square wave per axis.
struct oscillation_channel {
  // Unlike the noise targets this starts at 1, so an oscillation begins at its full positive
  // amplitude and swings to the negative one first.
  float old_sign[3] = {1.0f, 1.0f, 1.0f};
  float sign[3] = {1.0f, 1.0f, 1.0f};
  float left_ms = -1.0f;
};

// Everything that outlives one evaluation apart from the records themselves; clearing the slots
// rebuilds all of it except the random generator.
struct shake_state {
  camera_shake_slot slots[CAMERA_SHAKE_SLOTS];
  float shard_impact_level = 0.0f;
  noise_channel jitter, destabilization, wander;
  float wobble_sign[3] = {1.0f, 1.0f, 1.0f};
  oscillation_channel oscillation[2];
  // The fixed seed gives the same noise on every run for the same sequence of draws.
  mt_random_generator random{0x5eed};
  camera_shake_output output;
  bool vibrating = false;
};

// The fields of a graph element, in the order of camera_shake_element, and of the angle groups.
constexpr const char* GRAPH_FIELDS[] = {"Time",          "Wobble",       "Destable",         "Wander",
                                        "Jitter",        "Oscillation1", "Oscillation2",     "Direct",
                                        "Wander_Direct", "Blur",         "Strong_Vibration", "Weak_Vibration"};
// Entry i belongs to the field name at GRAPH_FIELDS[i], so both lists must keep the same order.
// Interpolation also walks this list, so a member left out here would come out as 0 between two
// graph elements.
constexpr float camera_shake_element::*GRAPH_MEMBERS[] = {&camera_shake_element::time,
                                                          &camera_shake_element::wobble,
                                                          &camera_shake_element::destable,
                                                          &camera_shake_element::wander,
                                                          &camera_shake_element::jitter,
                                                          &camera_shake_element::oscillation1,
                                                          &camera_shake_element::oscillation2,
                                                          &camera_shake_element::direct,
                                                          &camera_shake_element::wander_direct,
                                                          &camera_shake_element::blur,
                                                          &camera_shake_element::strong_vibration,
                                                          &camera_shake_element::weak_vibration};
// Must equal the length of both lists above, which are indexed with it.
constexpr int GRAPH_FIELD_COUNT = 12;
// Pitch, roll, yaw is the axis order of every three-element array here, and the fourth value lands
// at index 3. Groups that lack the fourth value pass a count of 3 and read just the angles.
constexpr const char* ANGLES_VARIATION[] = {"Pitch", "Roll", "Yaw", "Variation"};
constexpr const char* ANGLES_FREQUENCY[] = {"Pitch", "Roll", "Yaw", "Frequency"};
constexpr const char* PITCH_YAW_FREQUENCY[] = {"Pitch", "Yaw", "Frequency"};

shake_table g_table;
shake_state g_state;

// ---- the table ----

void read_group(float* out, const xml_node* record, const char* group, const char* const* fields, int count,
                table_problems& problems) {
  const xml_node* element = table_required_child(record, group, problems);
  if (!element) return;  // the values stay 0
  for (int i = 0; i < count; ++i) table_optional_float(&out[i], element, fields[i], problems);
}

// Without a graph the strength count stays 0, and a shake started from such a record gives up its
// slot at its first evaluation.
void read_graph(camera_shake& shake, const xml_node* record, table_problems& problems) {
  const xml_node* graph = table_required_child(record, "Strength_Graph", problems);
  if (!graph) return;
  const int total = xml_count_children(graph, "Strength_Element");
  if (total > CAMERA_SHAKE_GRAPH_SIZE) {
    msg_set("The camera shake \"%s\" has %d graph elements; the first %d are kept.", shake.name, total,
            CAMERA_SHAKE_GRAPH_SIZE);
    problems.note(graph);
  }
  // The count limit matters besides the end of the list, because a table with too many elements is
  // reported but still read.
  int n = 0;
  for (const xml_node* e = xml_find_child(graph, "Strength_Element"); e && n < CAMERA_SHAKE_GRAPH_SIZE;
       e = xml_find_next(graph, e, "Strength_Element"), ++n) {
    camera_shake_element& element = shake.strength_graph[n];
    for (int i = 0; i < GRAPH_FIELD_COUNT; ++i)
      table_optional_float(&(element.*GRAPH_MEMBERS[i]), e, GRAPH_FIELDS[i], problems);
  }
  shake.strength_count = n;
}

// Fills one record and answers false only when the name cannot be read. The callers then don't
// advance their count, so the next record overwrites this entry; that is why it is reset first.
bool read_record(camera_shake& shake, const xml_node* record, table_problems& problems) {
  shake = camera_shake{};
  if (!table_name(shake.name, sizeof shake.name, record, "Name", problems)) return false;
  if (const char* foley = table_text(record, "Foley")) str_ncopy(shake.foley, foley, sizeof shake.foley);
  read_group(shake.wobble, record, "Wobble", ANGLES_VARIATION, 4, problems);
  read_group(shake.destabilization, record, "Destabilization", ANGLES_FREQUENCY, 4, problems);
  read_group(shake.wander, record, "Wander", PITCH_YAW_FREQUENCY, 3, problems);
  // The count of 3 stops before Frequency, as the record has no room for one.
  read_group(shake.jitter, record, "Jitter", ANGLES_FREQUENCY, 3, problems);
  read_group(shake.oscillation1, record, "Oscillation1", ANGLES_FREQUENCY, 4, problems);
  read_group(shake.oscillation2, record, "Oscillation2", ANGLES_FREQUENCY, 4, problems);
  read_group(shake.direct, record, "Direct", ANGLES_FREQUENCY, 3, problems);
  read_group(shake.wander_direct, record, "Wander_Direct", PITCH_YAW_FREQUENCY, 2, problems);
  read_graph(shake, record, problems);
  return true;
}

// Parses a table just to report its problems, leaving the loaded records and the running shakes
// untouched. The scratch table is static to keep 128 full records off the stack.
bool table_check(const xml_node* table, const char* label) {
  static shake_table scratch;
  table_problems problems{"camera shake table", label};
  const int total = xml_count_children(table, "Camera_Shake");
  // This bound protects the loop below, which does no range check of its own.
  if (total > CAMERA_SHAKE_CAPACITY)
    return msg_set("The camera shake table \"%s\" has %d shakes; at most %d load.", label, total,
                   CAMERA_SHAKE_CAPACITY),
           false;
  scratch.count = 0;
  for (const xml_node* r = xml_find_child(table, "Camera_Shake"); r; r = xml_find_next(table, r, "Camera_Shake"))
    if (read_record(scratch.records[scratch.count], r, problems)) ++scratch.count;
  return problems.report();
}

// ---- evaluation ----

bool shakes_allowed() {
  // Only starting a shake asks this. One that is already running goes on when the camera changes
  // to another mode.
  const int mode = camera_record().mode;
  const bool mode_takes_shakes = mode == 0 || mode == 7 || mode == 8 || mode == CAMERA_MODE_ON_FOOT;
  return mode_takes_shakes || game_is_party_mode() || multiplayer_services_get().multi_local_team3();
}

// Largest magnitude wins.
void keep_largest(float& kept, float value) {
  // The sign survives: -0.3 kept against 0.2 stays -0.3. On equal magnitudes the earlier value
  // stays, and a value that is not a number never replaces anything because the comparison fails.
  if (std::fabs(value) > std::fabs(kept)) kept = value;
}

// The merge of all running shakes for one evaluation, built fresh each time. The amplitude arrays
// feed the noise channels, sum collects the final rotation, and wander_now collects the part that
// steers the camera instead.
struct combined {
  float jitter[3] = {}, destabilization[3] = {}, wander[2] = {}, wobble[3] = {};
  float oscillation[2][3] = {};
  float destabilization_hz = 0.0f, wander_hz = 0.0f, oscillation_hz[2] = {}, wobble_variation = 0.0f;
  float blur = 0.0f, strong = 0.0f, weak = 0.0f;
  float sum[3] = {};  // pitch, roll, yaw
  float wander_now[2] = {};
  bool any = false;
};

// Samples the graph at time e, with element times expected in ascending order. Before the first
// element and from the last one on, the nearest element is returned unchanged. Example: wobble 0
// at time 0 and 10 at time 2, sampled at 0.5, gives f = 0.25 and a wobble of 2.5. The graph must
// hold at least one element.
camera_shake_element graph_at(const camera_shake& shake, float e) {
  const camera_shake_element* g = shake.strength_graph;
  int i = 0;
  while (i + 1 < shake.strength_count && g[i + 1].time <= e) ++i;
  if (i + 1 >= shake.strength_count || e < g[i].time) return g[i];
  const float span = g[i + 1].time - g[i].time;
  const float f = span > 0.0f ? (e - g[i].time) / span : 0.0f;
  camera_shake_element out;
  for (float camera_shake_element::*member : GRAPH_MEMBERS)
    out.*member = (1.0f - f) * (g[i].*member) + f * (g[i + 1].*member);
  return out;
}

// Adds one running shake to the merge and advances its clock, or frees the slot once the graph is
// over. Noise amplitudes compete by magnitude, so two equal shakes are no stronger than one, while
// direct offsets add up.
void combine_slot(camera_shake_slot& slot, combined& c, float frame_time) {
  const camera_shake& s = *slot.shake;
  const float last_time = s.strength_count > 0 ? s.strength_graph[s.strength_count - 1].time : 0.0f;
  // The comparison is strict, so a graph with a single element at time 0 still takes effect for
  // one evaluation.
  if (s.strength_count == 0 || slot.elapsed > last_time) {
    slot = camera_shake_slot{};
    return;
  }
  c.any = true;
  const camera_shake_element w = graph_at(s, slot.elapsed);
  const float i = slot.intensity;
  // A graph weight of 10 at intensity 1 gives the table's full angle; a weight of 5 at intensity
  // 0.5 gives a quarter of it.
  const float wobble = w.wobble * 0.1f * i, destable = w.destable * 0.1f * i, jitter = w.jitter * 0.1f * i;
  const float osc[2] = {w.oscillation1 * 0.1f * i, w.oscillation2 * 0.1f * i};
  const float direct = w.direct * 0.1f * i;
  // Wander uses a much smaller factor because its result moves the camera anew on every
  // evaluation.
  const float wander = w.wander * 0.003f * i, wander_direct = w.wander_direct * 0.003f * i;
  const float* osc_axes[2] = {s.oscillation1, s.oscillation2};
  for (int a = 0; a < 3; ++a) {
    keep_largest(c.jitter[a], jitter * s.jitter[a]);
    keep_largest(c.destabilization[a], destable * s.destabilization[a]);
    keep_largest(c.wobble[a], wobble * s.wobble[a]);
    for (int k = 0; k < 2; ++k) keep_largest(c.oscillation[k][a], osc[k] * osc_axes[k][a]);
  }
  for (int a = 0; a < 2; ++a) keep_largest(c.wander[a], wander * s.wander[a]);
  // Frequencies are merged apart from the amplitudes, so a channel may take its strength from one
  // shake and its speed from another.
  c.destabilization_hz = std::max(c.destabilization_hz, s.destabilization[3]);
  c.wander_hz = std::max(c.wander_hz, s.wander[2]);
  c.oscillation_hz[0] = std::max(c.oscillation_hz[0], s.oscillation1[3]);
  c.oscillation_hz[1] = std::max(c.oscillation_hz[1], s.oscillation2[3]);
  c.wobble_variation = std::max(c.wobble_variation, s.wobble[3]);
  keep_largest(c.blur, w.blur * i);
  // The cap applies after each slot, so motor strengths stay within 0 to 1 whatever the intensity,
  // which may reach 100.
  c.strong = std::min(std::max(c.strong, w.strong_vibration * i), 1.0f);
  c.weak = std::min(std::max(c.weak, w.weak_vibration * i), 1.0f);
  if (std::fabs(direct) >= SMALL)
    for (int a = 0; a < 3; ++a) c.sum[a] += s.direct[a] * direct;
  if (std::fabs(wander_direct) >= SMALL) {
    c.wander_now[0] += s.wander_direct[0] * wander_direct;
    c.wander_now[1] += s.wander_direct[1] * wander_direct;
  }
  // Advanced after sampling, so the first evaluation shows the graph at time 0.
  slot.elapsed += frame_time;
}

bool all_zero(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (v[i] != 0.0f) return false;
  return true;
}

// Stretches a unit draw to both signs: 0.25 becomes -0.5.
float random_axis() { return g_state.random.unit_float() * 2.0f - 1.0f; }

// Advances the channel's timer; a new random target when it ran out. Returns the time left.
float advance_noise(noise_channel& n, float period_ms, float frame_ms, int axes) {
  // A running timer counts down; an unset one stays at exactly -1, which the overshoot test below
  // relies on.
  if (n.left_ms >= 0.0f) n.left_ms -= frame_ms;
  if (n.left_ms < 0.0f) {
    const float overshoot = n.left_ms == -1.0f ? 0.0f : -n.left_ms;
    for (int a = 0; a < axes; ++a) {
      n.old_target[a] = n.target[a];
      n.target[a] = random_axis();
    }
    // The time by which the frame passed the end is taken off the new period, keeping the average
    // rate independent of the frame length. With a period of 33, 10 ms left and a 16 ms frame, the
    // overshoot is 6 and 27 ms remain. After a very long frame a whole period starts.
    n.left_ms = overshoot > period_ms ? period_ms : period_ms - overshoot;
  }
  return n.left_ms;
}

void reset_noise(noise_channel& n) { n = noise_channel{}; }

// Weight of the old target: 1 when the whole period is left, 0.5 halfway, 0 at the end. The curve
// is flat at both ends, so the motion doesn't jerk when targets change.
float cosine_blend(float left, float period) { return (std::cos((1.0f - left / period) * PI_F) + 1.0f) * 0.5f; }

// Destabilisation and wander: random targets every period, cosine-blended.
void smooth_noise(noise_channel& n, const float* amp, int axes, float hz, float frame_ms, float* out) {
  // No amplitude means no running shake uses the channel. Resetting it makes the next use fade in
  // from 0, and the frequency test keeps the division below valid.
  if (all_zero(amp, axes) || hz <= 0.0f) {
    reset_noise(n);
    return;
  }
  // Whole milliseconds: 3 Hz gives 333. The floor of 1 ms keeps the period from becoming 0 above
  // 1000 Hz, where the blend would divide by it.
  const float period = std::max(1.0f, std::floor(1000.0f / hz));
  const float left = advance_noise(n, period, frame_ms, axes);
  const float c = cosine_blend(left, period);
  for (int a = 0; a < axes; ++a) out[a] += amp[a] * (c * n.old_target[a] + (1.0f - c) * n.target[a]);
}

// Swings each axis between plus and minus its amplitude, all three flipping together. One period
// covers a single swing from one side to the other, so at 2 Hz the sign flips every 500 ms and a
// full cycle takes a second.
void oscillate(oscillation_channel& o, const float* amp, float hz, float frame_ms, float* out) {
  if (all_zero(amp, 3) || hz <= 0.0f) {
    o = oscillation_channel{};
    return;
  }
  const float period = std::max(1.0f, std::floor(1000.0f / hz));
  if (o.left_ms >= 0.0f) o.left_ms -= frame_ms;
  if (o.left_ms < 0.0f) {
    // Limited to one period so that the time left cannot become negative after a long frame.
    const float overshoot = o.left_ms == -1.0f ? 0.0f : std::min(-o.left_ms, period);
    for (int a = 0; a < 3; ++a) {
      o.old_sign[a] = o.sign[a];
      o.sign[a] = -o.sign[a];
    }
    o.left_ms = period - overshoot;
  }
  const float c = cosine_blend(o.left_ms, period);
  for (int a = 0; a < 3; ++a) out[a] += amp[a] * (c * o.old_sign[a] + (1.0f - c) * o.sign[a]);
}

// Runs each shared channel once on the merged amplitudes. The channels draw from one generator, so
// changing their order changes the noise that a given seed produces.
void apply_noise(combined& c, float frame_time) {
  const float frame_ms = frame_time * 1000.0f;
  shake_state& s = g_state;
  if (all_zero(c.jitter, 3)) {
    reset_noise(s.jitter);
  } else {
    const float left = advance_noise(s.jitter, JITTER_PERIOD_MS, frame_ms, 3);
    // Jitter blends in a straight line between targets, without the cosine easing, which leaves
    // its corners sharp.
    const float k = left / JITTER_PERIOD_MS;
    for (int a = 0; a < 3; ++a)
      c.sum[a] += c.jitter[a] * (k * s.jitter.old_target[a] + (1.0f - k) * s.jitter.target[a]);
  }
  smooth_noise(s.destabilization, c.destabilization, 3, c.destabilization_hz, frame_ms, c.sum);
  if (all_zero(c.wobble, 3)) {
    for (float& sign : s.wobble_sign) sign = 1.0f;
  } else {
    const float v = c.wobble_variation;
    for (int a = 0; a < 3; ++a) {
      // The sign flips on every evaluation, so wobble alternates at the frame rate. The variation
      // mixes in a random size: with 0.4 and a draw of 0.5 the factor is 0.4 * 0.5 + 0.6 = 0.8,
      // with the current sign.
      s.wobble_sign[a] = -s.wobble_sign[a];
      const float r = s.random.unit_float() * s.wobble_sign[a];
      c.sum[a] += c.wobble[a] * (v * r + (1.0f - v) * s.wobble_sign[a]);
    }
  }
  // Goes to wander_now and not to the rotation sum, joining the direct wander already gathered
  // from the slots.
  smooth_noise(s.wander, c.wander, 2, c.wander_hz, frame_ms, c.wander_now);
  for (int k = 0; k < 2; ++k) oscillate(s.oscillation[k], c.oscillation[k], c.oscillation_hz[k], frame_ms, c.sum);
}

// Wander and wander-direct turn the camera at once: the orientation in the follow mode, the look
// angles in the others.
void apply_wander(const combined& c) {
  if (c.wander_now[0] == 0.0f && c.wander_now[1] == 0.0f) return;
  camera_controller& cam = camera_record();
  if (cam.mode == CAMERA_MODE_FOLLOW) {
    const matrix33 turn = matrix33_make_euler(c.wander_now[0], 0.0f, c.wander_now[1]);
    matrix33_multiply(cam.orientation, turn, cam.orientation);
  } else {
    // Added to the angles as they stand, so wander builds up over successive evaluations, unlike
    // the rotation sum.
    cam.pitch += c.wander_now[0];
    cam.heading += c.wander_now[1];
  }
}

// Sends the merged motor strengths to the first pad, or zeros while a modal screen is open. The
// stored output holds the values after this silencing.
void send_vibration(const combined& c) {
  float strong = std::max(c.strong, 0.0f), weak = std::max(c.weak, 0.0f);
  if (interface_services_get().modal_screen_count() > 0 || (strong < SMALL && weak < SMALL) ||
      (game_is_multiplayer() && multiplayer_services_get().multi_local_team3()))
    strong = weak = 0.0f;
  g_state.output.strong = strong;
  g_state.output.weak = weak;
  const bool vibrating = strong > 0.0f || weak > 0.0f;
  // The remembered flag lets one call with zeros through when vibration ends, which stops the
  // motors; after that the pad is left alone.
  if (vibrating || g_state.vibrating) gamepad_set_vibration(0, strong, weak);
  g_state.vibrating = vibrating;
}

}  // namespace

bool camera_shake_read_table(const xml_node* table, const char* label) {
  const int total = xml_count_children(table, "Camera_Shake");
  // Tested before anything is cleared, so a refused table leaves the loaded records and running
  // shakes in place.
  if (total > CAMERA_SHAKE_CAPACITY)
    return msg_set("The camera shake table \"%s\" has %d shakes; at most %d load, so none is loaded.", label, total,
                   CAMERA_SHAKE_CAPACITY),
           false;
  // Has to come before the first record is read, since the slots point at the entries about to be
  // overwritten.
  camera_shake_table_clear();
  table_problems problems{"camera shake table", label};
  for (const xml_node* r = xml_find_child(table, "Camera_Shake"); r; r = xml_find_next(table, r, "Camera_Shake"))
    if (read_record(g_table.records[g_table.count], r, problems)) ++g_table.count;
  return problems.report();
}

bool camera_shake_read_text(const char* text, const char* label) {
  xml_node* table = xtbl_open_text(text);
  if (!table) return false;
  const bool ok = camera_shake_read_table(table, label);
  // Closed whether or not the read succeeded. The records hold copies of names and numbers, so
  // nothing points into the tree afterwards.
  xtbl_close(table);
  return ok;
}

bool camera_shake_load() {
  xml_node* table = xtbl_open(CAMERA_SHAKE_FILE);
  if (!table) return false;
  const bool ok = camera_shake_read_table(table, CAMERA_SHAKE_FILE);
  xtbl_close(table);
  return ok;
}

// Slots go first, so none is left pointing at a record that no longer counts.
void camera_shake_table_clear() {
  camera_shake_clear_slots();
  g_table.count = 0;
}

int camera_shake_record_count() { return g_table.count; }

// The first record of a name (a later duplicate is never found).
const camera_shake* camera_shake_find(const char* name) {
  // Null here and for an unknown name can be passed straight on to the start function, which
  // answers false.
  if (!name) return nullptr;
  for (int i = 0; i < g_table.count; ++i)
    if (strcasecmp(g_table.records[i].name, name) == 0) return &g_table.records[i];
  return nullptr;
}

// Starts a shake, or restarts it from time 0 with the new intensity if it is already running, so
// one record never holds two slots. False when the shake is null, the camera mode refuses shakes,
// or other shakes occupy all the slots.
bool camera_shake_start(const camera_shake* shake, float intensity) {
  if (!shake || !shakes_allowed()) return false;
  // Clamping alone would let such a value through, because its comparisons are all false.
  if (!(intensity == intensity)) intensity = 0.0f;  // not a number
  intensity = std::clamp(intensity, 0.0f, 100.0f);
  camera_shake_slot* free_slot = nullptr;
  for (camera_shake_slot& slot : g_state.slots) {
    // Remembers the first free slot but keeps searching, since the same shake may be running
    // further on; a match wins over the free slot.
    if (slot.shake == shake || (!slot.shake && !free_slot)) {
      free_slot = &slot;
      if (slot.shake == shake) break;
    }
  }
  if (!free_slot) return false;
  *free_slot = {shake, 0.0f, intensity};
  // The sound instance is kept in the record itself, so a restarted shake finds its foley still
  // playing and doesn't layer a second one. The record passed in must therefore be writable
  // storage, as the table's are.
  auto* record = const_cast<camera_shake*>(shake);
  if (record->foley[0] && !audio_services_get().foley_playing(record->foley_instance))
    record->foley_instance = audio_services_get().shake_foley_play(record->foley, intensity);
  return true;
}

bool camera_shake_start_by_name(const char* name, float intensity) {
  return camera_shake_start(camera_shake_find(name), intensity);
}

// Null matches only the free slots, so it ends nothing.
void camera_shake_stop(const camera_shake* shake) {
  for (camera_shake_slot& slot : g_state.slots)
    if (slot.shake == shake) slot = camera_shake_slot{};
}

void camera_shake_stop_all() {
  for (camera_shake_slot& slot : g_state.slots) slot = camera_shake_slot{};
}

// Scales an impact and starts up to two shakes. The strong one runs only when the impact beats the
// stored level, so a burst of weaker hits doesn't keep restarting it. Example: amount 3 and
// divisor 4 give 0.75, which starts the nearby shake at 0.375 and, if the level stands at 0.5, the
// strong one at 0.75.
void camera_shake_shard_impact(float amount, float divisor) {
  const float r = amount / std::max(divisor, 1.0f);
  if (r > 0.5f) camera_shake_start_by_name("shard_impact_nearby", std::min(0.5f * r, 1.0f));
  if (r > g_state.shard_impact_level) {
    // Stored without the cap of 1, so a level of 3 takes 2.4 seconds to fade.
    g_state.shard_impact_level = r;
    camera_shake_start_by_name("shard_impact_strong", std::min(r, 1.0f));
  }
}

void camera_shake_building_break(float size, float distance) {
  // Written as a negation so that values that are not numbers are turned away too.
  if (!(distance <= size)) return;
  // A size of 490000 at distance 0 gives 700 / 350 / 5 = 0.4. That passes the 0.2 threshold but
  // stays under the 0.5 at which the nearby shake joins in.
  const float s = std::clamp(std::sqrt(std::max(size, 0.0f)) / (distance + 350.0f) / 5.0f, 0.0f, 1.0f);
  if (s >= 0.2f) camera_shake_shard_impact(s, 1.0f);
}

void camera_shake_building_stress(float stress, float distance) {
  if (!(distance <= stress)) return;
  // Grows with the fifth root of the stress and falls in a straight line with distance, reaching 0
  // at 1000. A stress of 100000 at distance 100 gives 9 / 15 * 900 / 900 = 0.6.
  const float intensity = std::max(0.0f, (std::pow(stress, 0.2f) - 1.0f) / 15.0f * (1000.0f - distance) / 900.0f);
  camera_shake_start_by_name("building_stress", intensity);
}

void camera_rumble_from_damage(float damage, float distance) { camera_shake_building_break(damage, distance); }

// Must run after the camera mode has set the orientation, since it rotates what it finds there.
// The order inside matters as well: slots are merged first, then the noise adds to the sums, and
// only then are wander and rotation applied.
void camera_shake_evaluate(float frame_time) {
  combined c;
  for (camera_shake_slot& slot : g_state.slots)
    if (slot.shake) combine_slot(slot, c, frame_time);
  apply_noise(c, frame_time);
  apply_wander(c);
  if (std::fabs(c.blur) >= SMALL) {
    camera_blur_switches().motion_blur = 1;
    render_motion_blur_add(c.blur);
  }
  send_vibration(c);
  camera_shake_output& out = g_state.output;
  out.pitch = c.sum[0];
  out.roll = c.sum[1];
  out.yaw = c.sum[2];
  out.blur = c.blur;
  // Damaged table values can add up to no number at all: the camera is then left alone.
  const bool finite = std::isfinite(c.sum[0]) && std::isfinite(c.sum[1]) && std::isfinite(c.sum[2]);
  // With no running shake the orientation isn't touched at all.
  if (c.any && finite) {
    camera_controller& cam = camera_record();
    const matrix33 turn = matrix33_make_euler(c.sum[0], c.sum[1], c.sum[2]);
    matrix33_multiply(cam.orientation, turn, cam.orientation);
  }
  // Falls on every evaluation, with or without a running shake.
  g_state.shard_impact_level = std::max(0.0f, g_state.shard_impact_level - SHARD_LEVEL_FALL * frame_time);
}

const camera_shake* camera_shake_next_record(const camera_shake* record) {
  if (!record) return g_table.count > 0 ? &g_table.records[0] : nullptr;
  // The record must be an entry of the table, as its position there yields the next one.
  const ptrdiff_t index = record - g_table.records;
  if (index < 0 || index + 1 >= g_table.count) return nullptr;
  return &g_table.records[index + 1];
}

void camera_shake_clear_slots() {
  // Saved across the reset so that clearing doesn't replay the noise from the seed.
  const mt_random_generator random = g_state.random;
  g_state = shake_state{};
  g_state.random = random;
}

// An index out of range yields a permanent empty slot, so the reference stays valid.
const camera_shake_slot& camera_shake_slot_at(int index) {
  static const camera_shake_slot none;
  return index >= 0 && index < CAMERA_SHAKE_SLOTS ? g_state.slots[index] : none;
}

float camera_shake_shard_impact_level() { return g_state.shard_impact_level; }
// Refers to the live state, which the next evaluation overwrites.
const camera_shake_output& camera_shake_last_output() { return g_state.output; }

bool camera_shake_check_register() { return table_check_register(CAMERA_SHAKE_FILE, table_check); }
