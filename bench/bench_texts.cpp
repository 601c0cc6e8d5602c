// Loading the text table with a language file that sets all 6300 entries, beside the time
// to only read that file's bytes. Prints the ratio of the two medians at the end. Also lints
// the largest language file accepted.
#include "common/AppState.h"
#include "common/FileLimits.h"
#include "texts/LanguageFile.h"
#include "texts/LanguageLint.h"
#include "texts/TextTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <sys/resource.h>

namespace {

using namespace vaduvizu;

constexpr int Repetitions = 15;

// A German-looking file in the shape translators write: CR LF, a heading, comments, marks.
struct LanguageFolder {
    QTemporaryDir dir;
    QString file;

    LanguageFolder() {
        QByteArray bytes = "; Deutsch\r\n[Texte]\r\n";
        for (int i = 0; i < TextTable::Size; ++i) {
            QByteArray line = "STR" + QByteArray::number(i) + " = ";
            if (i % 10 == 9)
                line += "\xC2\xB6Schaltfl\xC3\xA4"
                        "che Nummer " +
                        QByteArray::number(i) + " \xC2\xB6";
            else
                line += "Gr\xC3\xBC\xC3\x9F"
                        "e f\xC3\xBCr Eintrag " +
                        QByteArray::number(i) + " /#/ Hinweis";
            bytes += line + "\r\n";
        }
        file = dir.filePath(QStringLiteral("Deutsch.lng"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    }
};

LanguageFolder& folder() {
    static LanguageFolder instance;
    return instance;
}

void BM_LoadTexts(benchmark::State& state) {
    AppState app;
    app.languageFolder = folder().dir.path();
    app.currentLanguage = QStringLiteral("Deutsch");
    TextTable table;
    for (auto _ : state) {
        Load_Texts(table, app);
        benchmark::DoNotOptimize(table.entries().constData());
    }
    if (table.text(6298) != QStringLiteral("Grüße für Eintrag 6298") ||
        table.text(6299) != QStringLiteral("Schaltfläche Nummer 6299 "))
        state.SkipWithError("the language file was not applied");
}
BENCHMARK(BM_LoadTexts)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(Repetitions)
    ->DisplayAggregatesOnly(true);

void BM_ReadLanguageFileBytes(benchmark::State& state) {
    for (auto _ : state) {
        QFile file(folder().file);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open the language file");
        QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadLanguageFileBytes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(Repetitions)
    ->DisplayAggregatesOnly(true);

// Linting a language file of the largest size accepted, in which every line is a finding
// (the worst case): the findings are handed on one by one, so the peak memory grows with the
// file, not with the findings. Reports the lines per second and the growth of the process's
// peak resident memory during the first run, in MiB, beside the file's size.
void BM_LintLargestLanguageFile(benchmark::State& state) {
    QByteArray bytes;
    bytes.reserve(MaxLanguageFileSize);
    int lines = 0;
    for (; bytes.size() < MaxLanguageFileSize - 16; ++lines) // "STR12=a": index 1, set again
        bytes += "STR" + QByteArray::number(lines % TextTable::Size) + "=a\n";
    const auto peakMiB = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_maxrss) / 1024.0;
    };
    const double before = peakMiB();
    qint64 findings = 0;
    for (auto _ : state) {
        findings = 0;
        forEachLintFinding(bytes, [&findings](const LintFinding& finding) {
            findings += finding.message.size() > 0;
        });
    }
    state.counters["lines_per_s"] = benchmark::Counter(
        static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["findings"] = static_cast<double>(findings);
    state.counters["file_MiB"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
    state.counters["peak_growth_MiB"] = peakMiB() - before;
}
BENCHMARK(BM_LintLargestLanguageFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Shows the usual table, keeps the medians and prints their ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {} // plain text: often read from a log

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medianMs[run.run_name.function_name] =
                    run.GetAdjustedRealTime(); // in the benchmark's unit, milliseconds
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto load = m_medianMs.find("BM_LoadTexts");
        const auto read = m_medianMs.find("BM_ReadLanguageFileBytes");
        if (load == m_medianMs.end() || read == m_medianMs.end() || read->second <= 0)
            return;
        std::printf("median load %.3f ms (goal: under 3 ms), median read of the bytes %.3f ms, "
                    "ratio %.1f\n",
                    load->second, read->second, load->second / read->second);
    }

private:
    std::map<std::string, double> m_medianMs;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
