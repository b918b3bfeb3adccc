#pragma once

namespace vantora {

// Limits the C library's heap to two arenas. Left alone it gives busy
// streaming threads an arena each, and every arena keeps the decoded
// pictures freed in it resident; a broadcast then holds several megabytes
// more than it uses. Call first in main, before any thread starts.
void LimitHeapArenas();

}  // namespace vantora
