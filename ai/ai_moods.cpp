/*
 * Sets the mood of civilians and the animation override of any npc. Mood changes pass through
 * ai_civilian_set_mood, where a mood gives way only to one of higher priority; a wound picks its
 * mood and goes through the same gate. The override ignores team and priority.
 */
#include "ai/ai_moods.h"

#include "ai/npc_ai_info.h"
#include "ai/perception/ai_tweaks.h"
#include "characters/human_queries.h"
#include "characters/npc.h"

namespace {

constexpr int TEAM_CIVILIAN = 2;
// Indexed by mood. An entry of -1 can never be set, and yields to any settable mood.
constexpr int MOOD_PRIORITY[AI_MOODS] = {500, 200, 200, 200, 200, 300, 10, 100, 10, 10, 10, -1};

npc* civilian(const npc_ai_info* info) {
  npc* n = info ? info->owner : nullptr;
  return n && n->team == TEAM_CIVILIAN ? n : nullptr;
}

}  // namespace

int ai_civilian_mood_priority(int mood) { return mood >= 0 && mood < AI_MOODS ? MOOD_PRIORITY[mood] : -1; }

bool ai_civilian_set_mood(int mood, npc_ai_info* info) {
  const int priority = ai_civilian_mood_priority(mood);
  npc* n = civilian(info);
  if (priority <= 0 || !n) return false;
  if (n->anim_mood == mood) return true;
  const int current = ai_civilian_mood_priority(n->anim_mood);
  // Equal priority does not replace: mood 7 (100) gives way to mood 1 (200), but mood 1 then keeps
  // out mood 2 (also 200).
  if (current != -1 && priority <= current) return false;
  n->anim_mood = mood;
  return true;
}

void ai_civilian_wounded_mood(int kind_index, npc_ai_info* info, int hit_kind) {
  const npc* n = civilian(info);
  if (!n || n->max_hit_points <= 0) return;
  // MINIMAL: the multiplayer lobby subsystem: the match settings' maximum health; the character's
  // is used.
  const float percent = n->hit_points * 100.0f / static_cast<float>(n->max_hit_points);
  // At or above the threshold the mood stays as it is.
  if (percent >= ai_tweaks_get().civilian_max_wounded_hp_pct) return;
  int mood = 1;
  if (hit_kind == 1 || hit_kind == 2)
    mood = kind_index == 1 ? 2 : 1;
  else if (hit_kind == 6)
    mood = 3;
  else if (hit_kind == 7)
    mood = 4;
  ai_civilian_set_mood(mood, info);
}

bool ai_set_animation_override(int override_set, npc_ai_info* info) {
  npc* n = info ? info->owner : nullptr;
  // -1 is accepted besides the mood indexes.
  if (!n || override_set < -1 || override_set >= AI_MOODS) return false;
  n->anim_override = override_set;
  return true;
}

// missing: the characters' knock-down time; nobody was knocked down recently.
bool ai_knocked_down_recently(const npc_ai_info*) { return false; }

bool ai_civilian_knocked_down(const npc_ai_info* info) {
  const npc* n = civilian(info);
  // missing: the characters' own knocked-down flag; the ragdoll's state stands for it.
  return n && (human_is_ragdolled(n) || ai_knocked_down_recently(info));
}
