#pragma once
// Covering partners of the go-to-cover actions: each AI record holds two {npc, timer} pairs, its
// covering partner and the npc it covers; a pair is active while its timer runs.

#include <cstdint>

struct ai_timed_partner;
struct npc_ai_info;
class npc;

constexpr int32_t AI_COVER_PARTNER_MS = 3000;

// The npc the pair names while its timer has not elapsed.
npc* ai_active_npc_from_entry(const ai_timed_partner& pair);
bool ai_cover_partner_suitable(const npc_ai_info* candidate, const npc_ai_info* requester);
// Pairs the requester with the candidate for 3000 ms (a new partner's magazine is refilled and it
// replans); an active partner is kept.
bool ai_cover_partner_request(npc_ai_info* requester, npc_ai_info* candidate);
void ai_cover_partner_release(npc_ai_info* requester);
// On foot, no active partner and covering nobody.
bool ai_cover_partner_free(const npc_ai_info* info);
