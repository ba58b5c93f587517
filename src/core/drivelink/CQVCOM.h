#pragma once

#include "drivelink/DriveLibrary.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// The serial drive library: Modbus RTU on the device behind a port name ("COM1" through
// the settings file, or a device path, "tcp://host:port" or "sim" as given).
class CQVCOM : public DriveLibrary
{
public:
    CQVCOM();

    // Takes effect at the next OpenCom.
    void ConfigCom(const QString& port, const QString& baud, const QString& dataBits,
                   const QString& parity, const QString& stopBits);
    // Non-zero = opened.
    int OpenCom();
    // Non-zero = closed.
    int CloseCom();
    // 0 on success, -1 for a time-out below 1 ms (the old one stays).
    int SetReceiveTimeOut(int ms);
    // Words written, -1 when it failed.
    short WriteCmdBuffer(uint8_t station, uint16_t address, const uint16_t* buffer, int length);
    // Length of the reply frame copied into the 128-byte buffer, -1 when it failed.
    short RecvCmdBuffer(uint8_t station, uint16_t address, uint16_t code, uint16_t key,
                        uint8_t* buffer);
    // Non-zero (a LinkError) when the last transfer failed.
    int GetLastErrors();

    [[nodiscard]] QString lastOpenError() const;
    [[nodiscard]] QString port() const { return m_port; }
    // "COMn" -> the device of key COMn in section SerialPorts; any other text is the device.
    [[nodiscard]] static QString deviceForPort(const QString& port);

    static constexpr int kDefaultReplyTimeoutMs = 50;
    static constexpr int kCmdBufferSize = 128;

private:
    QString m_port = QStringLiteral("COM1");
    QString m_baud = QStringLiteral("38400");
    QString m_dataBits = QStringLiteral("8");
    QString m_parity = QStringLiteral("NONE");
    QString m_stopBits = QStringLiteral("2");
    QString m_settingsError;
};
