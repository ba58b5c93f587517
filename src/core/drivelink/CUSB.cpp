#include "drivelink/CUSB.h"

#include "shell/EnvSettings.h"

CUSB::CUSB() : m_master(kReplyTimeoutMs) {}

QString CUSB::device()
{
    return EnvSettings::usbDevice().trimmed();
}

int CUSB::DriverInit()
{
    LineSettings line;
    line.baud = kBaud;
    return m_master.open(device(), line) ? 1 : 0;
}

int CUSB::DriverUninit()
{
    m_master.close();
    return 1;
}

int CUSB::GetConnectStatus()
{
    return m_master.isOpen() ? 1 : 0;
}

void CUSB::SetCurrentUseMode(int mode)
{
    m_useMode = mode;
}

int CUSB::GetCurrentUseMode()
{
    return m_useMode;
}

short CUSB::FindDrive(uint8_t station, int n)
{
    (void)n;
    return m_master.probe(station) ? 0 : -1;
}

short CUSB::ReadAddressValue(uint8_t station, uint16_t address)
{
    return short(m_master.readRegister(station, address).value_or(0xFFFF));
}

short CUSB::WriteAddressValue(uint8_t station, uint16_t address, short value)
{
    return short(m_master.writeRegister(station, address, uint16_t(value)).value_or(0xFFFF));
}

int CUSB::ReadAddressValue32Bit(uint8_t station, uint16_t address)
{
    return int(m_master.readRegister32(station, address).value_or(0xFFFFFFFFu));
}

int CUSB::WriteAddressValue32Bit(uint8_t station, uint16_t address, int value)
{
    return m_master.writeRegister32(station, address, uint32_t(value)) ? 2 : -1;
}

QByteArray CUSB::ReadBigData(uint8_t station, uint16_t address, uint16_t count, int mode)
{
    (void)mode;
    return m_master.readFrame(station, address, count);
}

short CUSB::WriteBigData(uint8_t station, uint16_t address, uint16_t count, const QByteArray& data,
                         int mode)
{
    (void)mode;
    if (count == 0 || data.size() < 2 * count)
        return -1;
    return m_master.writeRegisters(station, address, data.left(2 * count)) ? short(count) : -1;
}
