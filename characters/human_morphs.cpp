/*
 * Turns face channels and animation curves into one list of morph weights and sets it on a skin
 * instance. The face's channels are first merged by pose, that list is then blended with the curve
 * outputs, and the result replaces the morph targets set on the skin. The lists live in
 * caller-owned arrays, and entries that don't fit are dropped silently.
 */
#include "characters/human_morphs.h"

#include <algorithm>

#include "characters/anim/anim_instance.h"
#include "characters/anim/anim_lib.h"
#include "characters/human_face.h"
#include "render/resources/morph.h"
#include "render/resources/skin_instance.h"

namespace {

int find_channel(const human_morph_weight* list, int count, uint32_t channel) {
  for (int i = 0; i < count; ++i)
    if (list[i].channel == channel) return i;
  return -1;
}

}  // namespace

int human_morph_list_from_face(const human_face_block& face, human_morph_weight* out, int out_max) {
  int count = 0;
  const int channels = std::clamp(face.channel_count, 0, FACE_CHANNELS);
  for (int i = 0; i < channels; ++i) {
    const face_channel& c = face.channels[i];
    if (c.pose < 0) continue;
    const uint32_t channel = static_cast<uint32_t>(c.pose);
    const int at = find_channel(out, count, channel);
    if (at >= 0) {
      // Channels sharing a pose add up, capped at 1: 0.7 and 0.5 give 1.0. This still happens when
      // `out` is full.
      out[at].weight = std::min(1.0f, out[at].weight + c.weight);
    } else if (count < out_max) {
      out[count++] = human_morph_weight{channel, c.weight};
    }
  }
  return count;
}

// `out` must not overlap `list`, which is searched again after `out` is written.
int human_morph_combine(const human_morph_weight* list, int list_count, const anim_curve_output* curves,
                        int curve_count, human_morph_weight* out, int out_max) {
  int count = 0;
  auto put = [&](uint32_t channel, float weight) {
    if (weight != 0.0f && count < out_max) out[count++] = human_morph_weight{channel, weight};
  };
  for (int i = 0; i < list_count; ++i) {
    float weight = list[i].weight;
    for (int k = 0; k < curve_count; ++k) {
      if (curves[k].id != list[i].channel) continue;
      // The first matching curve is averaged in: 0.8 and 0.4 give 0.6.
      weight = 0.5f * (weight + curves[k].value);
      break;
    }
    put(list[i].channel, weight);
  }
  for (int k = 0; k < curve_count; ++k) {
    // Searching `list` rather than `out` keeps a channel that averaged to zero from returning at
    // its full curve value.
    bool seen = find_channel(list, list_count, curves[k].id) >= 0;
    for (int j = 0; j < k && !seen; ++j) seen = curves[j].id == curves[k].id;
    if (!seen) put(curves[k].id, curves[k].value);
  }
  return count;
}

int human_morphs_apply(anim_instance* instance, const human_morph_weight* weights, int count) {
  if (!instance || !instance->skin || !instance->rig) return 0;
  // Zero weights never reach the combined list, so this clear is what resets a channel that has
  // faded out.
  if (instance->skin->morph) rl_skin_instance_clear_morph_targets(instance->skin);
  const rl_morph_container* container = anim_instance_morph_container(instance);
  if (!container) return 0;
  int set = 0;
  for (int i = 0; i < count; ++i) {
    const int32_t target = rl_morph_container_find_target(container, weights[i].channel);
    if (target >= 0 && rl_skin_instance_set_morph(instance->skin, container, target, weights[i].weight)) ++set;
  }
  return set;
}
