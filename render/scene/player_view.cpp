#include "render/scene/player_view.h"

namespace {

// Never through a scope until the game installs the characters' answer.
bool never_scoped() { return false; }

player_scope_fn g_zoomed_scope = never_scoped;

}  // namespace

uint8_t distortion_request_once = 0;

bool player_is_zoomed_scope() { return g_zoomed_scope(); }

void player_view_install(player_scope_fn zoomed_scope) { g_zoomed_scope = zoomed_scope ? zoomed_scope : never_scoped; }
