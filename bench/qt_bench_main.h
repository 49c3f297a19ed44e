// The main of the benchmarks that draw with Qt: the offscreen platform unless
// one is named, the application, then the benchmarks asked for.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

namespace orb {

// AtEnd (if any) runs after the benchmarks, while the application still lives.
inline int RunQtBenchmarks(int argc, char** argv, void (*AtEnd)() = nullptr) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (AtEnd) AtEnd();
  benchmark::Shutdown();
  return 0;
}

}  // namespace orb
