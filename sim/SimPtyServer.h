#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

class SimDrive;

// Serves the simulated drive as a Modbus RTU device on a pseudo-terminal, in a thread of
// its own. With a baud rate it behaves as a line at that rate (11 bits a character): a
// request counts as received when its last byte would have arrived, and the reply
// leaves byte by byte at that pace.
class SimPtyServer
{
public:
    explicit SimPtyServer(SimDrive& drive);
    ~SimPtyServer();
    SimPtyServer(const SimPtyServer&) = delete;
    SimPtyServer& operator=(const SimPtyServer&) = delete;

    // 0: no pacing. Set before start().
    void setBaud(int baud) { m_baud = baud; }
    [[nodiscard]] bool start(QString* error);
    void stop();
    // The device a link opens, e.g. /dev/pts/4.
    [[nodiscard]] QString slavePath() const { return m_slavePath; }
    // A symbolic link to the slave that stays the same between runs; removed on stop().
    [[nodiscard]] bool setLink(const QString& path, QString* error);

    // Shortest silence seen on the line before a request; -1 before the second request.
    [[nodiscard]] int64_t shortestGapNs() const { return m_shortestGapNs; }

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    void run();
    void transmit(const QByteArray& bytes, TimePoint start);
    void stream(TimePoint start, int ms);
    void take(const QByteArray& request, TimePoint firstStart, TimePoint lastArrival);

    SimDrive& m_drive;
    int m_baud = 0;
    int m_master = -1;
    int m_slave = -1; // kept open so the master never sees a hang-up between clients
    int m_wake = -1;
    QString m_slavePath;
    QString m_link;
    std::thread m_thread;
    std::atomic<int64_t> m_shortestGapNs{-1};
    TimePoint m_lineFree{}; // end of the last frame on the line, either way
    bool m_lineUsed = false;
};
