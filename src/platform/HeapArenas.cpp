/*
 * Caps malloc's arenas where the C library offers the option.
 */
#include "platform/HeapArenas.h"

#include <malloc.h>

namespace vantora {

void LimitHeapArenas() {
#ifdef M_ARENA_MAX
  mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace vantora
