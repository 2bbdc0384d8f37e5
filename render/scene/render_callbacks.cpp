/*
 * Keeps three circular, singly linked lists of caller-owned nodes and runs one on request. The add
 * functions choose the ring and share one append, and the accessors hand a ring to
 * render_callback_list_run, which reads each enabled flag at call time.
 */
#include "render/scene/render_callbacks.h"

#include "base/message.h"

namespace {

game_render_callback_list g_render;
game_render_callback_list g_prerender;
game_render_callback_list g_overlay;

// The linked flag is common to all three rings, so a node can sit in only one of them.
bool append(game_render_callback_list& list, game_render_callback* node) {
  if (!node || node->linked) {
    msg_set("Render callback %s", node ? "already in a list" : "missing");
    return false;
  }
  if (!list.head) {
    node->next = node;
    list.head = node;
  } else {
    // With A and B in the ring, B points back to A; the walk stops at B and the new node goes
    // after it, so callbacks run in the order they were added.
    game_render_callback* tail = list.head;
    while (tail->next != list.head) tail = tail->next;
    tail->next = node;
    node->next = list.head;
  }
  node->linked = true;
  list.count++;
  return true;
}

}  // namespace

bool game_render_callback_add(game_render_callback* node) { return append(g_render, node); }
bool game_prerender_callback_add(game_render_callback* node) { return append(g_prerender, node); }
bool game_overlay_callback_add(game_render_callback* node) { return append(g_overlay, node); }
game_render_callback_list& game_render_callbacks() { return g_render; }
game_render_callback_list& game_prerender_callbacks() { return g_prerender; }
game_render_callback_list& game_overlay_callbacks() { return g_overlay; }

void render_callback_list_run(const game_render_callback_list& list) {
  game_render_callback* node = list.head;
  if (!node) return;
  do {
    if ((!node->enabled || *node->enabled) && node->callback) node->callback(node->data);
    node = node->next;
  } while (node && node != list.head);
}
