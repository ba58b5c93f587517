#pragma once

#include <QString>
#include <cstdint>
#include <thread>

class SimDrive;

// Serves the simulated drive as a Modbus TCP server, in a thread of its own. Any number
// of clients; each request is answered on its connection with its transaction number.
class SimTcpServer
{
public:
    explicit SimTcpServer(SimDrive& drive);
    ~SimTcpServer();
    SimTcpServer(const SimTcpServer&) = delete;
    SimTcpServer& operator=(const SimTcpServer&) = delete;

    // Port 0 takes any free port; port() tells which.
    [[nodiscard]] bool start(const QString& host, uint16_t port, QString* error);
    void stop();
    [[nodiscard]] uint16_t port() const { return m_port; }
    [[nodiscard]] QString host() const { return m_host; }

private:
    void run();

    SimDrive& m_drive;
    int m_listen = -1;
    int m_wake = -1;
    uint16_t m_port = 0;
    QString m_host;
    std::thread m_thread;
};
