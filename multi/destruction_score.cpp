/*
 * Keeps one running mass total and one credit count; the building handles are ignored, so
 * crediting a building twice counts two.
 */
#include "multi/destruction_score.h"

namespace {
float g_score = 0.0f;
int g_credits = 0;
}  // namespace

void multi_destruction_score_add(object_handle, float delta_mass) { g_score += delta_mass; }
void multi_mode_destruction_credit(object_handle) { ++g_credits; }
float multi_destruction_score() { return g_score; }
int multi_destruction_credits() { return g_credits; }
void multi_destruction_score_clear() {
  g_score = 0.0f;
  g_credits = 0;
}
