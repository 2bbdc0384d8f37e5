/*
 * Writes weights and poses into the channels of a human's face block once a frame.
 * human_face_update first eases the channels toward their targets, then lets the blink and the lip
 * sync write over the result, so that order matters. A spoken line begins as an id and a start
 * flag; clock and position are reset when the line's sound is found playing. From then on the
 * clock picks the current pair of the record, and the id drops to -1 when the pairs run out.
 */
#include "characters/human_face.h"

#include <algorithm>

#include "base/frame_timer.h"
#include "base/random.h"
#include "characters/anim/anim_instance.h"
#include "characters/human.h"
#include "characters/human_instance.h"
#include "characters/human_voice.h"
#include "render/scene/render_world.h"
#include "services/audio_services.h"
#include "services/interface_services.h"

namespace {

constexpr int CHANNEL_LEFT_LID = 0, CHANNEL_RIGHT_LID = 1, CHANNEL_VISEME = 2, CHANNEL_NEIGHBOUR = 3,
              CHANNEL_EXPRESSION = 4;
constexpr int32_t SHORT_PAIR_MS = 70;
constexpr float STRONG_PAIR = 0.6f;
constexpr float SHORT_STRONG_DAMPING = 0.4f;
constexpr float EXPRESSION_EDGE = 0.2f;
constexpr float EXPRESSION_STRENGTH_MIN = 0.5f;
constexpr float EXPRESSION_STRENGTH_MAX = 1.0f;
constexpr int RECORD_HEADER = 2;

// One pair of a record: its viseme pose, intensity and length.
struct lip_pair {
  int pose = FACE_POSE_VISEME_REST;
  float intensity = 0.0f;
  int32_t ms = 0;
};

// The checked view of a record: its expression code and pair bytes (never beyond the data).
struct lip_view {
  const uint8_t* pairs = nullptr;
  int32_t pair_bytes = 0;
  int expression = 0;
};

// The header packs a 4-bit expression code and a 12-bit length that counts the header itself.
// Bytes 0x31 0x05 give expression 3 and length 0x105 = 261; less 2 that is 259, cut to 258 so that
// only whole pairs remain. False means there is no pair to read.
bool view_of(const lip_sync_record& record, lip_view* out) {
  if (!record.data || record.size < RECORD_HEADER) return false;
  const int32_t length = ((record.data[0] & 0x0f) << 8) | record.data[1];
  // A length beyond the data it came with counts only the bytes that are there.
  const int32_t bytes = std::min(length, record.size) - RECORD_HEADER;
  out->pairs = record.data + RECORD_HEADER;
  out->pair_bytes = bytes > 0 ? bytes & ~1 : 0;
  out->expression = record.data[0] >> 4;
  return out->pair_bytes > 0;
}

// The offset must be even and below pair_bytes. The high nibble is the intensity and the low one
// the pose: code 0x93 gives (9 + 1) * 6 / 100 = 0.6 and viseme 3, and a second byte of 2 gives 60
// ms.
lip_pair pair_at(const lip_view& v, int32_t offset) {
  const uint8_t code = v.pairs[offset];
  const int step = code >> 4;
  return {face_viseme_pose(code), std::min(static_cast<float>((step + 1) * 6) / 100.0f, 1.0f),
          static_cast<int32_t>(v.pairs[offset + 1]) * FACE_PAIR_UNIT_MS};
}

// Holds back strong visemes that pass quickly. Lengths come in 30 ms units, so the 70 ms limit
// catches second bytes up to 2.
float damped(float w, const lip_pair& p) {
  return p.ms <= SHORT_PAIR_MS && p.intensity >= STRONG_PAIR ? w * SHORT_STRONG_DAMPING : w;
}

float unit(float w) { return std::clamp(w, 0.0f, 1.0f); }

// An empty interval counts as complete, which avoids a division by zero for pairs or lines without
// length.
float ratio(float num, float den) { return den > 0.0f ? num / den : 1.0f; }

void lips_off(human_face_block* face) {
  for (int c : {CHANNEL_VISEME, CHANNEL_NEIGHBOUR, CHANNEL_EXPRESSION}) face->channels[c].weight = 0.0f;
}

// Step 2: the line's sound has started playing: the clock starts 50 ms in.
bool start_when_playing(human* h, human_face_block* face) {
  int sound = h->voice_sound;
  if (sound < 0 && h->voice.radio_message != 0)
    sound = interface_services_get().radio_message_sound(h->voice.radio_message);
  if (sound < 0) {
    face->flags &= ~FACE_LIP_SYNC_START;
    return false;
  }
  // The start flag stays set here, so the next update asks again until the sound plays.
  if (audio_services_get().foley_get_state(sound) != FACE_SOUND_PLAYING) return false;
  face->position = 0;
  face->expression_strength = random_float_range(EXPRESSION_STRENGTH_MIN, EXPRESSION_STRENGTH_MAX);
  const int32_t length = audio_services_get().sound_length_ms(sound);
  face->line_duration = length >= 0 ? length : FACE_DEFAULT_LINE_MS;
  timestamp_set(face->lip_sync_clock, -FACE_LIP_SYNC_LEAD_MS);
  face->flags &= ~FACE_LIP_SYNC_START;
  face->segment_start = face->expression_start = 0;
  return true;
}

// Step 3: the pair the time lies in; false (lips off, line over) past the last.
bool advance(human_face_block* face, const lip_view& v, int32_t time) {
  // Position and segment carry over between updates, so the search only moves forward. With pairs
  // of 60 and 90 ms, time 75 settles on 60..150, while exactly 60 still belongs to the first pair.
  // After skipped updates the loop may pass several pairs.
  face->segment_end = face->segment_start + pair_at(v, face->position).ms;
  while (time > static_cast<int32_t>(face->segment_end)) {
    face->position = static_cast<uint16_t>(face->position + 2);
    if (face->position >= v.pair_bytes) {
      lips_off(face);
      face->position = 0;
      face->lip_sync_id = -1;
      return false;
    }
    face->segment_start = face->segment_end;
    face->segment_end = face->segment_start + pair_at(v, face->position).ms;
  }
  return true;
}

// Steps 4 and 5: the current viseme and its neighbour.
void visemes(human_face_block* face, const lip_view& v, int32_t time) {
  const lip_pair cur = pair_at(v, face->position);
  const bool has_previous = face->position >= 2;
  const bool has_next = face->position + 2 < v.pair_bytes;
  const float start = static_cast<float>(face->segment_start), end = static_cast<float>(face->segment_end);
  const float mid = start + static_cast<float>(cur.ms) / 2.0f;
  const float t = static_cast<float>(time);
  const lip_pair previous = has_previous ? pair_at(v, face->position - 2) : lip_pair{};
  const lip_pair next = has_next ? pair_at(v, face->position + 2) : lip_pair{};
  // The weight climbs from the middle of the previous pair to the middle of this one, then falls
  // to the middle of the next. With three pairs of 60 ms and this one at 60..120, from is 30, mid
  // 90 and to 150, so time 60 gives (60 - 30) / 60 = 0.5 before damping and intensity.
  const float from = has_previous ? start - static_cast<float>(previous.ms) / 2.0f : start;
  const float to = has_next ? end + static_cast<float>(next.ms) / 2.0f : end;
  const bool before_mid = t < mid;
  const float w = unit(damped(before_mid ? ratio(t - from, mid - from) : ratio(to - t, to - mid), cur));
  face_channel& viseme = face->channels[CHANNEL_VISEME];
  face_channel& neighbour = face->channels[CHANNEL_NEIGHBOUR];
  viseme.pose = cur.pose;
  viseme.weight = w * cur.intensity;
  // The neighbour runs opposite to the current viseme: at time 60 of that example the previous
  // pair gets (90 - 60) / 60 = 0.5 of its intensity. The shares match on both sides of a pair
  // change, so the mouth does not jump.
  float w2 = 0.0f;
  if (!before_mid && has_next) {
    w2 = damped(unit(ratio(t - mid, to - mid)) * next.intensity, next);
    neighbour.pose = next.pose;
  } else if (before_mid && has_previous) {
    w2 = damped(unit(ratio(mid - t, mid - from)) * previous.intensity, previous);
    neighbour.pose = previous.pose;
  }
  neighbour.weight = w2;
  // Equal poses are merged into one channel, so that the same pose is not driven twice.
  if (neighbour.pose == viseme.pose) {
    neighbour.weight = std::min(w2 + viseme.weight, 1.0f);
    viseme.weight = 0.0f;
  }
}

// Step 6: the expression's envelope over the line.
void expression(human_face_block* face, const lip_view& v, int32_t time) {
  if (v.expression == 0) return;
  face_channel& c = face->channels[CHANNEL_EXPRESSION];
  c.pose = FACE_POSE_EXPRESSION_BASE + v.expression;
  const float t = static_cast<float>(time - static_cast<int32_t>(face->expression_start));
  const float d = static_cast<float>(face->line_duration);
  // A line of 1000 ms rises until 200, holds, and falls from 800; at 100 and 900 it has half its
  // strength. Past the end the ratio is negative and unit() makes it 0.
  const float edge = EXPRESSION_EDGE * d;
  float w = 1.0f;
  if (t <= edge)
    w = ratio(t, edge);
  else if (t >= d - edge)
    w = ratio(d - t, edge);
  c.weight = unit(w * face->expression_strength);
}

// The change is linear: with a time constant of 0.1 s, a frame of 0.02 s moves the weight by 0.2,
// stopping at the target. A time constant of 0 jumps there at once.
void ease(human_face_block* face, float dt) {
  for (int i = 0; i < face->channel_count && i < FACE_CHANNELS; ++i) {
    face_channel& c = face->channels[i];
    const float step = c.time_constant > 0.0f ? dt / c.time_constant : 1.0f;
    c.weight = c.weight < c.target ? std::min(c.weight + step, c.target) : std::max(c.weight - step, c.target);
  }
}

float camera_distance(const human* h, human_face_block* face) {
  const uint32_t frame = frame_timer_get().frame_count;
  if (face->distance_frame != frame) {
    face->camera_distance = camera_lod_distance(h->position);
    face->distance_frame = frame;
  }
  return face->camera_distance;
}

}  // namespace

void human_face_init(human_face_block* face) {
  *face = human_face_block{};
  face->channel_count = FACE_CHANNELS;
  const int poses[FACE_CHANNELS] = {FACE_POSE_LEFT_LID, FACE_POSE_RIGHT_LID, FACE_POSE_VISEME_REST,
                                    FACE_POSE_VISEME_REST, FACE_POSE_EXPRESSION_BASE + 1};
  for (int i = 0; i < FACE_CHANNELS; ++i) {
    face->channels[i].pose = poses[i];
    face->channels[i].time_constant = FACE_CHANNEL_TIME_CONSTANT;
  }
  timestamp_set(face->blink_timer, 0);
}

human_face_block* human_face_of(const human* h) {
  human_instance* r = human_instance_of(h);
  return r ? &r->face : nullptr;
}

int face_viseme_pose(int code) {
  const int v = code & 0x0f;
  return v >= 1 && v <= 8 ? FACE_POSE_VISEME_REST + 1 + (v - 1) : FACE_POSE_VISEME_REST;
}

// One timer serves both waits of the cycle: 10 ms shut, then 1 to 12 s until the next blink.
// Closing to 0.6 at 0.2 s per unit takes 0.12 s, opening 0.09 s.
void face_blink_update(human_face_block* face, float dt) {
  face_channel* lids[2] = {&face->channels[CHANNEL_LEFT_LID], &face->channels[CHANNEL_RIGHT_LID]};
  if (face->flags & FACE_EYES_SHUT) {
    for (face_channel* c : lids) c->weight = FACE_BLINK_SHUT;
    if (timestamp_elapsed(face->blink_timer)) {
      face->flags = static_cast<uint8_t>((face->flags | FACE_EYES_OPENING) & ~FACE_EYES_SHUT);
      // Re-arming the timer here keeps the elapsed test below from starting the next blink in this
      // same update.
      timestamp_set_random(face->blink_timer, FACE_BLINK_GAP_MIN_MS, FACE_BLINK_GAP_MAX_MS);
    }
  }
  if (face->flags & FACE_EYES_OPENING) {
    face->blink_weight = std::max(face->blink_weight - dt / FACE_BLINK_OPEN_SECONDS, 0.0f);
    if (face->blink_weight <= 0.0f) face->flags &= ~FACE_EYES_OPENING;
    for (face_channel* c : lids)
      if (c->target < face->blink_weight) c->weight = face->blink_weight;
  }
  if (timestamp_elapsed(face->blink_timer)) face->flags |= FACE_EYES_CLOSING;
  if (face->flags & FACE_EYES_CLOSING) {
    face->blink_weight = std::min(face->blink_weight + dt / FACE_BLINK_CLOSE_SECONDS, FACE_BLINK_SHUT);
    if (face->blink_weight >= FACE_BLINK_SHUT) {
      face->flags = static_cast<uint8_t>((face->flags | FACE_EYES_SHUT) & ~FACE_EYES_CLOSING);
      timestamp_set(face->blink_timer, FACE_BLINK_HOLD_MS);
    }
    for (face_channel* c : lids)
      if (face->blink_weight > c->weight) c->weight = face->blink_weight;
  }
}

void human_lip_sync_update(human* h, human_face_block* face) {
  if (!h || !face || !h->voice.persona) return;
  lip_sync_record record;
  lip_view v;
  if (face->lip_sync_id < 0 || !audio_services_get().lip_sync_data(h->voice.persona, face->lip_sync_id, &record) ||
      !view_of(record, &v)) {
    lips_off(face);
    return;
  }
  if ((face->flags & FACE_LIP_SYNC_START) && !start_when_playing(h, face)) return;
  const int32_t time = timestamp_time_since(face->lip_sync_clock);
  if (!advance(face, v, time)) return;
  visemes(face, v, time);
  expression(face, v, time);
}

void human_face_update(human* h) {
  human_instance* r = human_instance_of(h);
  if (!r || !r->anim || !r->anim->has_skin) return;
  if (h->on_screen_test && h->is_off_screen()) return;
  human_face_block* face = &r->face;
  // A face that is too far away or dead keeps its last weights, since nothing eases them.
  if (camera_distance(h, face) > FACE_MAX_DISTANCE || h->is_dead()) return;
  const float dt = frame_time_step();
  ease(face, dt);
  face_blink_update(face, dt);
  human_lip_sync_update(h, face);
}

void human_face_start_lip_sync(human* h, int32_t lip_sync_id) {
  human_face_block* face = human_face_of(h);
  if (!face) return;
  face->lip_sync_id = lip_sync_id;
  face->flags |= FACE_LIP_SYNC_START;
}
