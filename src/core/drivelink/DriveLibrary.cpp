/*
 * Turns the results of one Modbus master into plain return codes, for the serial and USB libraries
 * alike. The use mode is only stored here and changes no transfer.
 */
#include "drivelink/DriveLibrary.h"

int DriveLibrary::GetConnectStatus()
{
    return m_master.isOpen() ? 1 : 0;
}

void DriveLibrary::SetCurrentUseMode(int mode)
{
    m_useMode = mode;
}

int DriveLibrary::GetCurrentUseMode()
{
    return m_useMode;
}

short DriveLibrary::FindDrive(uint8_t station, int n)
{
    (void)n; // always 0
    return m_master.probe(station) ? 0 : -1;
}

short DriveLibrary::ReadAddressValue(uint8_t station, uint16_t address)
{
    // A register that holds 0xFFFF also returns -1; the master's last error tells the two apart.
    return short(m_master.readRegister(station, address).value_or(0xFFFF));
}

short DriveLibrary::WriteAddressValue(uint8_t station, uint16_t address, short value)
{
    return short(m_master.writeRegister(station, address, uint16_t(value)).value_or(0xFFFF));
}

int DriveLibrary::ReadAddressValue32Bit(uint8_t station, uint16_t address)
{
    return int(m_master.readRegister32(station, address).value_or(0xFFFFFFFFu));
}

int DriveLibrary::WriteAddressValue32Bit(uint8_t station, uint16_t address, int value)
{
    return m_master.writeRegister32(station, address, uint32_t(value)) ? 2 : -1;
}

QByteArray DriveLibrary::ReadBigData(uint8_t station, uint16_t address, uint16_t count)
{
    return m_master.readFrame(station, address, count);
}

short DriveLibrary::WriteBigData(uint8_t station, uint16_t address, uint16_t count,
                                 const QByteArray& data)
{
    // Three registers need 6 bytes: 5 are refused before any transfer, and bytes past the sixth
    // are not sent.
    if (count == 0 || data.size() < 2 * count)
        return -1;
    return m_master.writeRegisters(station, address, data.left(2 * count)) ? short(count) : -1;
}
