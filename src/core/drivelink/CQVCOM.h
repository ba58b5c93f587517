#pragma once

#include "drivelink/DriveTransport.h"
#include "drivelink/ModbusMaster.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>

// The serial drive library: Modbus RTU on the device behind a port name ("COM1" through
// the settings file, or a device path, "tcp://host:port" or "sim" as given).
class CQVCOM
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
    int GetConnectStatus();
    // 0 on success, -1 for a time-out below 1 ms (the old one stays).
    int SetReceiveTimeOut(int ms);
    void SetCurrentUseMode(int mode);
    int GetCurrentUseMode();
    // 0 when any valid reply comes from the station, -1 otherwise.
    short FindDrive(uint8_t station, int n);
    // The register's value, -1 when it failed.
    short ReadAddressValue(uint8_t station, uint16_t address);
    // The value the drive echoed, -1 when it failed.
    short WriteAddressValue(uint8_t station, uint16_t address, short value);
    // Two registers, high word first; -1 when it failed.
    int ReadAddressValue32Bit(uint8_t station, uint16_t address);
    // 2 (registers written), -1 when it failed.
    int WriteAddressValue32Bit(uint8_t station, uint16_t address, int value);
    // The whole reply frame; empty after a time-out or a bad frame.
    QByteArray ReadBigData(uint8_t station, uint16_t address, uint16_t count);
    // Registers written, -1 when it failed.
    short WriteBigData(uint8_t station, uint16_t address, uint16_t count, const QByteArray& data);
    // Words written, -1 when it failed.
    short WriteCmdBuffer(uint8_t station, uint16_t address, const uint16_t* buffer, int length);
    // Length of the reply frame copied into the 128-byte buffer, -1 when it failed.
    short RecvCmdBuffer(uint8_t station, uint16_t address, uint16_t code, uint16_t key,
                        uint8_t* buffer);
    // Non-zero (a LinkError) when the last transfer failed.
    int GetLastErrors();

    [[nodiscard]] QString lastOpenError() const;
    [[nodiscard]] QString lastErrorText() const { return m_master.lastErrorText(); }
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
    ModbusMaster m_master;
    std::atomic<int> m_useMode{1};
};
