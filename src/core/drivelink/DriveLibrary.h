#pragma once

#include "drivelink/ModbusMaster.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>

// What the serial and the USB drive libraries share: the register transfers on one
// Modbus master and the use mode. Each library adds how it opens and what else it offers.
class DriveLibrary
{
public:
    int GetConnectStatus();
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

    [[nodiscard]] QString lastErrorText() const { return m_master.lastErrorText(); }

protected:
    explicit DriveLibrary(int replyTimeoutMs) : m_master(replyTimeoutMs) {}
    ~DriveLibrary() = default;

    ModbusMaster m_master;

private:
    std::atomic<int> m_useMode{1};
};
