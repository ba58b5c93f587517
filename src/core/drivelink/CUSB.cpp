/*
 * Opens the shared master on the configured USB device at a fixed speed; register transfers come
 * from DriveLibrary.
 */
#include "drivelink/CUSB.h"

#include "shell/EnvSettings.h"

CUSB::CUSB() : DriveLibrary(kReplyTimeoutMs) {}

QString CUSB::device()
{
    return EnvSettings::usbDevice().trimmed();
}

int CUSB::DriverInit()
{
    LineSettings line;
    // Only the speed is set; the LineSettings defaults stay for the rest: 8 data bits, no parity,
    // 2 stop bits.
    line.baud = kBaud;
    return m_master.open(device(), line) ? 1 : 0;
}

int CUSB::DriverUninit()
{
    m_master.close();
    return 1;
}

QByteArray CUSB::ReadBigData(uint8_t station, uint16_t address, uint16_t count, int mode)
{
    (void)mode;
    return ReadBigData(station, address, count);
}

short CUSB::WriteBigData(uint8_t station, uint16_t address, uint16_t count, const QByteArray& data,
                         int mode)
{
    (void)mode;
    return WriteBigData(station, address, count, data);
}
