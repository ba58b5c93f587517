/*
 * Runs one simulated drive as a process: the options configure a SimDrive, which a pseudo-terminal
 * server and a TCP server can serve side by side, and the main thread then waits for a stop
 * signal. The drive is declared before both servers because they are constructed on it, so it is
 * destroyed after them. The exit status is 2 for bad options, 1 when the state file or a server
 * cannot be set up, and 0 after the help text or a signal.
 */
#include "SimDrive.h"
#include "SimOptions.h"
#include "SimPtyServer.h"
#include "SimTcpServer.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

namespace {
void say(const QString& line)
{
    std::fputs(qPrintable(line + '\n'), stdout);
    // A pipe or file makes stdout block-buffered; without the flush a script waiting for the pty
    // or tcp line would see nothing while main sleeps in sigwait.
    std::fflush(stdout);
}
} // namespace

int main(int argc, char* argv[])
{
    // Interrupts are taken by sigwait below, in this thread only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Must come before a thread is started, because new threads inherit the mask. A thread with
    // these signals unblocked could receive one, and its default action would end the process
    // before stop() runs.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    SimOptions options;
    QString error;
    if (!SimOptions::parse(app.arguments().mid(1), options, &error)) {
        std::fprintf(stderr, "vantro-sim: %s\n", qPrintable(error));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(SimOptions::helpText()), stdout);
        return 0;
    }

    SimDrive drive;
    drive.setStation(options.station);
    drive.setIdentity(options.identity);
    drive.setFaults(options.faults);
    drive.setCommandDelayMs(options.commandDelayMs);
    if (!options.stateFile.isEmpty() && !drive.setStateFile(options.stateFile, &error)) {
        std::fprintf(stderr, "vantro-sim: %s\n", qPrintable(error));
        return 1;
    }

    SimPtyServer pty(drive);
    SimTcpServer tcp(drive);
    if (options.pty) {
        pty.setBaud(options.baud);
        if (!pty.start(&error) || (!options.link.isEmpty() && !pty.setLink(options.link, &error))) {
            std::fprintf(stderr, "vantro-sim: %s\n", qPrintable(error));
            return 1;
        }
        say(QStringLiteral("pty %1").arg(pty.slavePath()));
        if (!options.link.isEmpty())
            say(QStringLiteral("link %1").arg(options.link));
    }
    if (options.tcp) {
        if (!tcp.start(options.tcpHost, options.tcpPort, &error)) {
            std::fprintf(stderr, "vantro-sim: %s\n", qPrintable(error));
            return 1;
        }
        say(QStringLiteral("tcp %1:%2").arg(tcp.host()).arg(tcp.port()));
    }

    int signal = 0;
    sigwait(&stopSignals, &signal);
    pty.stop();
    tcp.stop();
    return 0;
}
