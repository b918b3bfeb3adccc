#pragma once

namespace vantora {

// The most clients one source serves.
inline constexpr int kMaxClientLimit = 50;

// A stored client limit as the writer takes it: a value outside
// 0..kMaxClientLimit (a hand-edited session) is clamped, never wrapped, and
// the clamp is logged for source `sourceNumber`.
int ClientLimitOf(int stored, int sourceNumber);

}  // namespace vantora
