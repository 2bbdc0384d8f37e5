#pragma once
// The human's own facial morph weights: the face channels as a morph list (each channel's pose id
// is the morph channel, its weight the weight), merged with the animation's facial curves and
// handed to the full skin as morph-target weights.

#include <cstdint>

struct anim_curve_output;
struct anim_instance;
struct human_face_block;

// Morph weights of the list and the curves, the animation's 40 at most beside the face's five.
constexpr int HUMAN_MORPH_LIST_MAX = 48;

struct human_morph_weight {
  uint32_t channel = 0;
  float weight = 0.0f;
};

// The face channels as a morph list; channels on one pose add up (at most 1.0). Returns the count.
int human_morph_list_from_face(const human_face_block& face, human_morph_weight* out, int out_max);

// The list merged with the curves: a channel only in the list keeps the list's weight, one only in
// the curves the curve's value, one in both their average. Zero weights are left out. Returns the
// count written (at most out_max).
int human_morph_combine(const human_morph_weight* list, int list_count, const anim_curve_output* curves,
                        int curve_count, human_morph_weight* out, int out_max);

// Sets the weights on the instance's skin through the rig mesh's morph container (the targets
// found by channel); the skin's earlier targets are dropped. Returns how many were set.
int human_morphs_apply(anim_instance* instance, const human_morph_weight* weights, int count);
