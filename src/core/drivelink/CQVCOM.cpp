/*
 * Turns port settings kept as text into an open Modbus link and passes the command-buffer calls on
 * to it. ConfigCom only stores the texts; OpenCom parses them, resolves the port name to a device
 * and opens the shared master, so a setting that cannot be parsed shows up there. Register reads
 * and writes come from DriveLibrary and run on the same master.
 */
#include "drivelink/CQVCOM.h"

#include "shell/EnvSettings.h"

#include <QRegularExpression>

namespace {
// The line settings of ConfigCom's texts; false with the reason for one that is no setting.
bool parseLine(const QString& baud, const QString& dataBits, const QString& parity,
               const QString& stopBits, LineSettings& line, QString& reason)
{
    bool ok = false;
    // toInt gives 0 and clears ok for text that is no number, and each later parse overwrites ok,
    // so it must be tested before the next one.
    line.baud = baud.trimmed().toInt(&ok);
    if (!ok || line.baud <= 0) {
        reason = QStringLiteral("invalid baud rate \"%1\"").arg(baud);
        return false;
    }
    line.dataBits = dataBits.trimmed().toInt(&ok);
    if (!ok || line.dataBits < 5 || line.dataBits > 8) {
        reason = QStringLiteral("invalid data bits \"%1\"").arg(dataBits);
        return false;
    }
    const QString p = parity.trimmed().toUpper();
    if (p == QLatin1String("NONE") || p == QLatin1String("N"))
        line.parity = 'N';
    else if (p == QLatin1String("EVEN") || p == QLatin1String("E"))
        line.parity = 'E';
    else if (p == QLatin1String("ODD") || p == QLatin1String("O"))
        line.parity = 'O';
    else {
        reason = QStringLiteral("invalid parity \"%1\"").arg(parity);
        return false;
    }
    line.stopBits = stopBits.trimmed().toInt(&ok);
    if (!ok || (line.stopBits != 1 && line.stopBits != 2)) {
        reason = QStringLiteral("invalid stop bits \"%1\"").arg(stopBits);
        return false;
    }
    return true;
}
} // namespace

CQVCOM::CQVCOM() : DriveLibrary(kDefaultReplyTimeoutMs) {}

QString CQVCOM::deviceForPort(const QString& port)
{
    // COM12 captures 12 for the settings lookup. The match is case-sensitive and covers the whole
    // text, so com1 or /dev/ttyUSB0 is returned trimmed as the device itself.
    static const QRegularExpression com(QStringLiteral("^COM([0-9]+)$"));
    const QRegularExpressionMatch m = com.match(port.trimmed());
    if (m.hasMatch())
        return EnvSettings::serialPortDevice(m.captured(1).toInt());
    return port.trimmed();
}

void CQVCOM::ConfigCom(const QString& port, const QString& baud, const QString& dataBits,
                       const QString& parity, const QString& stopBits)
{
    m_port = port;
    m_baud = baud;
    m_dataBits = dataBits;
    m_parity = parity;
    m_stopBits = stopBits;
}

int CQVCOM::OpenCom()
{
    LineSettings line;
    // Cleared on every attempt, or lastOpenError would go on reporting an old settings error
    // instead of the master's reason.
    m_settingsError.clear();
    if (!parseLine(m_baud, m_dataBits, m_parity, m_stopBits, line, m_settingsError)) {
        // Bad settings end an earlier link too, as a failed open in the master does.
        m_master.close();
        return 0;
    }
    return m_master.open(deviceForPort(m_port), line) ? 1 : 0;
}

int CQVCOM::CloseCom()
{
    m_master.close();
    return 1;
}

int CQVCOM::SetReceiveTimeOut(int ms)
{
    if (ms < 1)
        return -1;
    m_master.setReplyTimeout(ms);
    return 0;
}

short CQVCOM::WriteCmdBuffer(uint8_t station, uint16_t address, const uint16_t* buffer, int length)
{
    if (!buffer || length <= 0)
        return -1;
    QByteArray data;
    for (int i = 0; i < length; ++i) {
        // High byte first, as registers travel in Modbus: 0x1234 becomes 0x12, 0x34.
        data.append(char(buffer[i] >> 8));
        data.append(char(buffer[i] & 0xFF));
    }
    return m_master.writeRegisters(station, address, data) ? short(length) : -1;
}

short CQVCOM::RecvCmdBuffer(uint8_t station, uint16_t address, uint16_t code, uint16_t key,
                            uint8_t* buffer)
{
    if (!buffer)
        return -1;
    return short(m_master.commandBuffer(station, address, code, key, buffer, kCmdBufferSize));
}

int CQVCOM::GetLastErrors()
{
    return int(m_master.lastError());
}

QString CQVCOM::lastOpenError() const
{
    return m_settingsError.isEmpty() ? m_master.lastOpenError() : m_settingsError;
}
