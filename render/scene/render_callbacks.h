#pragma once
// The game render callbacks: two intrusive rings of nodes (pre-render and render) that the
// render-world update runs on the main thread at the hand-off, and a third (overlay) that the
// gameplay state's draw runs on the render thread after the scene: what the match, the audio
// debug display and the HUD draw over it. Nodes are never removed.

using game_render_fn = void (*)(void* data);

struct game_render_callback {
  game_render_fn callback = nullptr;
  void* data = nullptr;
  const bool* enabled = nullptr;  // null: always on
  game_render_callback* next = nullptr;
  bool linked = false;
};

struct game_render_callback_list {
  game_render_callback* head = nullptr;
  int count = 0;
};

// Appends the node at the tail of the render or pre-render list; false for a null node or one
// already in a list.
bool game_render_callback_add(game_render_callback* node);
bool game_prerender_callback_add(game_render_callback* node);
bool game_overlay_callback_add(game_render_callback* node);
// The world model's name for adding a render callback.
inline bool render_callback_add(game_render_callback* node) { return game_render_callback_add(node); }
game_render_callback_list& game_render_callbacks();
game_render_callback_list& game_prerender_callbacks();
game_render_callback_list& game_overlay_callbacks();

// Walks the ring once from its head; calls every node whose enabled flag is null or true.
void render_callback_list_run(const game_render_callback_list& list);
