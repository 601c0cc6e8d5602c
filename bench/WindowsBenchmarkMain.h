#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

namespace vaduvizu::bench {

// The main of a benchmark that opens windows: Qt's offscreen platform unless another is set,
// one QApplication for the whole run, then the registered benchmarks.
inline int runWindowsBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vaduvizu::bench
