#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

class CQVCOM;
class CUSB;

// The program's one connection to a drive. Every operation goes to the serial or the
// USB library by link mode (1 serial, 2 USB); any other mode answers a fixed value.
class CDriveLink
{
public:
    CDriveLink();
    virtual ~CDriveLink();
    CDriveLink(const CDriveLink&) = delete;
    CDriveLink& operator=(const CDriveLink&) = delete;

    void ConfigCom(const QString& port, const QString& baud, const QString& dataBits,
                   const QString& parity, const QString& stopBits);
    int Open();
    int Close();
    int GetConnectStatus();
    short FindDrive(uint8_t station, int n);
    int GetCurrentUseMode();
    void SetCurrentUseMode(int mode);
    short ReadAddressValue(uint8_t station, uint16_t address);
    short WriteAddressValue(uint8_t station, uint16_t address, short value);
    int ReadAddressValue32Bit(uint8_t station, uint16_t address);
    int WriteAddressValue32Bit(uint8_t station, uint16_t address, int value);
    // The raw reply frame; empty for the "empty VARIANT".
    QByteArray ReadBigData(uint8_t station, uint16_t address, uint16_t count);
    // data: 2 bytes per register, high byte first.
    short WriteBigData(uint8_t station, uint16_t address, uint16_t count, const QByteArray& data);
    short WriteCmdBuffer(uint8_t station, uint16_t address, const uint16_t* buffer, int length);
    // buffer: 128 bytes to fill with the whole reply frame; returns its length.
    short RecvCmdBuffer(uint8_t station, uint16_t address, uint16_t code, uint16_t key,
                        uint8_t* buffer);
    int SetReceiveTimeOut(int ms);
    int GetLastErrors();
    void SetLinkMode(int mode);
    int GetLinkMode() const;

    // Why the last Open() failed, when the transport knows ("permission denied: …"); empty
    // otherwise.
    QString lastOpenError() const;
    // What went wrong in the last transfer, for diagnostics ("no answer (time-out)", …).
    QString lastErrorText() const;
    // The device or address a port name maps to ("COM1" -> "/dev/ttyS0", "sim", …).
    static QString deviceForPort(const QString& port);
    static QString deviceForUsb();

private:
    // The operation of the library that serves the link mode, or `otherwise` when none does.
    // One function serves both libraries where their operations share a name.
    template <typename R, typename Serial, typename Usb>
    R dispatch(R otherwise, Serial serial, Usb usb) const;
    template <typename R, typename Both> R dispatch(R otherwise, Both both) const;

    std::unique_ptr<CQVCOM> m_serial;
    std::unique_ptr<CUSB> m_usb;
    std::atomic<int> m_linkMode{0};
};
