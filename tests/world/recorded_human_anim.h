#pragma once
// A recording stand-in for the human's animation controller in the world's tests: the ladder
// code's calls are kept by name on a record per human, and an action runs until the test
// finishes it (recorded_action_finish) or the code asks for its blend out.

#include <strings.h>

#include "base/text.h"
#include "world/human_actor.h"

struct recorded_human_anim {
  const human_actor* human = nullptr;
  char action[40] = {};  // "" none
  int layer = -1;
  char base_state[40] = "stand";
};

struct recorded_human_anims {
  recorded_human_anim rows[HUMANS_MAX];
  int count = 0;
};

inline recorded_human_anims& recorded_anims() {
  static recorded_human_anims table;
  return table;
}

inline recorded_human_anim& recorded_anim(const human_actor* h) {
  recorded_human_anims& t = recorded_anims();
  for (int i = 0; i < t.count; ++i)
    if (t.rows[i].human == h) return t.rows[i];
  recorded_human_anim& row = t.rows[t.count < HUMANS_MAX ? t.count++ : HUMANS_MAX - 1];
  row = recorded_human_anim{};
  row.human = h;
  return row;
}

inline void recorded_play_action(human_actor* h, const char* name, int layer) {
  str_ncopy(recorded_anim(h).action, name, sizeof recorded_anim(h).action);
  recorded_anim(h).layer = layer;
}

inline void recorded_set_base_state(human_actor* h, const char* name, float) {
  str_ncopy(recorded_anim(h).base_state, name, sizeof recorded_anim(h).base_state);
}

inline bool recorded_action_running(const human_actor* h, int layer) {
  const recorded_human_anim& r = recorded_anim(h);
  return r.action[0] && (layer < 0 || r.layer == layer);
}

inline bool recorded_action_is(const human_actor* h, const char* name) {
  return recorded_anim(h).action[0] && strcasecmp(recorded_anim(h).action, name) == 0;
}

inline void recorded_action_finish(human_actor* h) {
  recorded_anim(h).action[0] = 0;
  recorded_anim(h).layer = -1;
}

// Actions never advance here: every one is at its first frame.
inline int recorded_action_frames(const human_actor* h, int layer) {
  return recorded_action_running(h, layer) ? 0 : -1;
}

inline bool recorded_base_state_is(const human_actor* h, const char* name) {
  return strcasecmp(recorded_anim(h).base_state, name) == 0;
}

// Installs the recording calls in place of the controller's (the rest of the table stays).
inline void recorded_human_anim_install() {
  recorded_anims().count = 0;
  human_actor_hooks& hooks = human_actor_hooks_get();
  hooks.play_action = recorded_play_action;
  hooks.set_base_state = recorded_set_base_state;
  hooks.action_running = recorded_action_running;
  hooks.action_is = recorded_action_is;
  hooks.action_finish = recorded_action_finish;
  hooks.action_frames = recorded_action_frames;
  hooks.base_state_is = recorded_base_state_is;
}
