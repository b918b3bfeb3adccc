// Settings-store throughput: single reads, single durable writes, and the
// burst of about 50 writes that finishing the configuration wizard makes.

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "config/RegistryConfigStore.h"

namespace {

// On the disk that holds the user's settings, not on a memory file system.
QTemporaryDir& Folder() {
  static QTemporaryDir dir(QDir::homePath() + QStringLiteral("/.vantora-bench-XXXXXX"));
  return dir;
}

vantora::RegistryConfigStore& Store() {
  static vantora::RegistryConfigStore store(Folder().filePath(QStringLiteral("bench.sqlite")));
  return store;
}

void ReadInteger(benchmark::State& state) {
  auto& store = Store();
  store.WriteInteger(QStringLiteral("Session\\MediaSource1\\BroadcastSettings\\BrodcastPort"), 8080);
  for (auto _ : state)
    benchmark::DoNotOptimize(store.ReadInteger(QStringLiteral("Session\\MediaSource1\\BroadcastSettings\\BrodcastPort"), 80));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadInteger)->UseRealTime();

void ReadMissingString(benchmark::State& state) {
  auto& store = Store();
  for (auto _ : state)
    benchmark::DoNotOptimize(store.ReadString(QStringLiteral("Session\\MediaSource2\\Settings\\DeviceName"), QString()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadMissingString)->UseRealTime();

void WriteInteger(benchmark::State& state) {
  auto& store = Store();
  int i = 0;
  for (auto _ : state) store.WriteInteger(QStringLiteral("Session\\MediaSource1\\Settings\\Soundlevel"), ++i);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WriteInteger)->UseRealTime();

void WizardFinishBurst(benchmark::State& state) {
  auto& store = Store();
  int round = 0;
  for (auto _ : state) {
    // New contents every round: rewriting identical bytes would commit nothing.
    ++round;
    for (int k = 0; k < 50; ++k)
      store.WriteString(QStringLiteral("Session\\MediaSource1\\BroadcastSettings\\Value%1").arg(k),
                        QStringLiteral("value %1").arg(round));
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(WizardFinishBurst)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
