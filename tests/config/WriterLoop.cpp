// Writes numbered values until killed; prints each number after its write
// has returned.

#include <cstdio>

#include "config/RegistryConfigStore.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  vantora::RegistryConfigStore store(QString::fromLocal8Bit(argv[1]));
  for (int i = 0;; ++i) {
    if (i % 2) store.WriteString(QStringLiteral("Loop\\Text%1").arg(i), QStringLiteral("value %1").arg(i));
    else store.WriteInteger(QStringLiteral("Loop\\Sub%1\\Number").arg(i % 7), i);
    std::printf("%d\n", i);
    std::fflush(stdout);
  }
}
