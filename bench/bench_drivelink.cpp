// The drive link's own cost: reads through CDriveLink from `vantro-sim --pty --baud B`,
// which behaves as a line at that baud, timed beside what the line itself needs for the
// same transactions (request and reply bytes × 11 / baud, plus the 3.5-character
// silence before each request, at least 1.75 ms above 19200 baud). Target ratio ≤ 1.15.
#include "drivelink/CDriveLink.h"
#include "drivelink/RtuFrame.h"

#include <QCoreApplication>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {
constexpr double kTarget = 1.15;

struct Result
{
    std::string name;
    double measuredMs;
    double lineMs;
};
std::vector<Result> g_results;

// vantro-sim on a pseudo-terminal at the given baud, for the life of the object.
class PacedSim
{
public:
    explicit PacedSim(int baud)
    {
        m_process.start(QStringLiteral(VANTRO_SIM), {"--pty", "--baud", QString::number(baud)});
        if (!m_process.waitForStarted())
            return;
        QByteArray out;
        while (!out.contains('\n') && m_process.waitForReadyRead(5000))
            out += m_process.readAllStandardOutput();
        if (out.startsWith("pty "))
            m_path = QString::fromLocal8Bit(out.mid(4).trimmed());
    }
    ~PacedSim()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    [[nodiscard]] QString path() const { return m_path; }

private:
    QProcess m_process;
    QString m_path;
};

double lineMs(int baud, int requestBytes, int replyBytes, int transactions)
{
    const double bytes = (requestBytes + replyBytes) * double(RtuFrame::charTimeNs(baud));
    return transactions * (bytes + double(RtuFrame::silenceNs(baud))) / 1e6;
}

// Runs `transactions` calls of `read` per iteration and records the ratio to the line time.
template <typename Read>
void measure(benchmark::State& state, const char* what, int transactions, int requestBytes,
             int replyBytes, Read read)
{
    const int baud = int(state.range(0));
    PacedSim sim(baud);
    CDriveLink link;
    link.SetLinkMode(1);
    link.ConfigCom(sim.path(), QString::number(baud), "8", "NONE", "2");
    (void)link.SetReceiveTimeOut(200);
    if (sim.path().isEmpty() || !link.Open()) {
        state.SkipWithError("cannot reach vantro-sim");
        return;
    }
    (void)link.ReadAddressValue(1, 0); // the first exchange sets up the line
    double total = 0;
    int64_t iterations = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < transactions; ++k) {
            if (!read(link, k)) {
                state.SkipWithError("a read failed");
                return;
            }
        }
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        total += s;
        ++iterations;
    }
    const double measured = total / double(iterations) * 1000;
    const double line = lineMs(baud, requestBytes, replyBytes, transactions);
    state.counters["line_ms"] = line;
    state.counters["measured_ms"] = measured;
    state.counters["ratio"] = measured / line;
    g_results.push_back(
        {std::string(what) + " at " + std::to_string(baud) + " baud", measured, line});
}

void BM_ParameterBlocks(benchmark::State& state)
{
    // 35 blocks of 10 registers: 8-byte requests, 25-byte replies.
    measure(state, "35 blocks of 10 registers", 35, 8, 25, [](CDriveLink& link, int k) {
        return link.ReadBigData(1, uint16_t(10 * k), 10).size() == 25;
    });
}

void BM_SingleReads(benchmark::State& state)
{
    // 100 single registers: 8-byte requests, 7-byte replies.
    measure(state, "100 single-register reads", 100, 8, 7, [](CDriveLink& link, int k) {
        return link.ReadAddressValue(1, uint16_t(k)) != -1 || link.GetLastErrors() == 0;
    });
}
} // namespace

BENCHMARK(BM_ParameterBlocks)
    ->Arg(38400)
    ->Arg(115200)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleReads)
    ->Arg(38400)
    ->Arg(115200)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bool met = true;
    std::printf("\nDrive link against the line (target ratio <= %.2f):\n", kTarget);
    for (const Result& r : g_results) {
        const double ratio = r.measuredMs / r.lineMs;
        met = met && ratio <= kTarget;
        std::printf("  %-44s measured %8.1f ms   line %8.1f ms   ratio %.3f%s\n", r.name.c_str(),
                    r.measuredMs, r.lineMs, ratio, ratio <= kTarget ? "" : "   ABOVE TARGET");
    }
    return met ? 0 : 1;
}
