#pragma once

#include "SimDrive.h"
#include "SimPtyServer.h"
#include "SimTcpServer.h"
#include "drivelink/CDriveLink.h"
#include "drivelink/InProcessDrive.h"

#include <QString>
#include <QTest>
#include <memory>

// How a test reaches its simulated drive: a real pseudo-terminal pair, a TCP connection,
// or the in-process front end behind the port name "sim".
enum class Wire
{
    Pty,
    Tcp,
    InProcess
};
Q_DECLARE_METATYPE(Wire)

// A simulated drive served on one wire for the life of the object.
class ServedDrive
{
public:
    explicit ServedDrive(Wire wire, int baud = 0) : m_wire(wire), m_pty(*m_drive), m_tcp(*m_drive)
    {
        QString error;
        switch (wire) {
        case Wire::Pty:
            m_pty.setBaud(baud);
            m_started = m_pty.start(&error);
            m_port = m_pty.slavePath();
            break;
        case Wire::Tcp:
            m_started = m_tcp.start(QStringLiteral("127.0.0.1"), 0, &error);
            m_port = QStringLiteral("tcp://127.0.0.1:%1").arg(m_tcp.port());
            break;
        case Wire::InProcess:
            InProcessDrive::install(m_drive);
            m_started = true;
            m_port = QStringLiteral("sim");
            break;
        }
        if (!m_started)
            qWarning("cannot serve the simulated drive: %s", qPrintable(error));
    }
    ~ServedDrive()
    {
        m_pty.stop();
        m_tcp.stop();
        if (m_wire == Wire::InProcess)
            InProcessDrive::install(nullptr);
    }
    ServedDrive(const ServedDrive&) = delete;
    ServedDrive& operator=(const ServedDrive&) = delete;

    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] SimDrive& drive() const { return *m_drive; }
    [[nodiscard]] SimPtyServer& pty() { return m_pty; }
    [[nodiscard]] QString port() const { return m_port; }

    // Opens a serial-mode link on this drive.
    [[nodiscard]] bool open(CDriveLink& link, int timeoutMs, const QString& baud = "38400") const
    {
        link.SetLinkMode(1);
        link.ConfigCom(m_port, baud, "8", "NONE", "2");
        (void)link.SetReceiveTimeOut(timeoutMs);
        return link.Open() != 0;
    }

    void setFaults(const SimFaults& faults) const { m_drive->setFaults(faults); }

private:
    Wire m_wire;
    std::shared_ptr<SimDrive> m_drive = std::make_shared<SimDrive>();
    SimPtyServer m_pty;
    SimTcpServer m_tcp;
    QString m_port;
    bool m_started = false;
};
