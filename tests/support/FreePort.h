#pragma once

namespace vantora::test {

// A TCP port that nothing listens on now, on IPv4 or IPv6: the way the
// stream server binds.
int FreePort();

}  // namespace vantora::test
