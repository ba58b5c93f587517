#pragma once

#include "drivelink/DriveLibrary.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// The USB drive library: the same register transfers on the device of section USB of the
// settings file (a USB serial device, "tcp://host:port" or "sim"), with a fixed reply
// time-out. It has no command buffers.
class CUSB : public DriveLibrary
{
public:
    CUSB();

    // Non-zero = opened.
    int DriverInit();
    // Non-zero = closed.
    int DriverUninit();
    using DriveLibrary::ReadBigData;
    using DriveLibrary::WriteBigData;
    // `mode` is the library's fifth argument, always 5; it changes nothing here.
    QByteArray ReadBigData(uint8_t station, uint16_t address, uint16_t count, int mode);
    short WriteBigData(uint8_t station, uint16_t address, uint16_t count, const QByteArray& data,
                       int mode);

    [[nodiscard]] QString lastOpenError() const { return m_master.lastOpenError(); }
    [[nodiscard]] static QString device();

    static constexpr int kReplyTimeoutMs = 100;
    static constexpr int kBaud = 115200;
};
