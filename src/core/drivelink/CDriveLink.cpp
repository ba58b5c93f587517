#include "drivelink/CDriveLink.h"

#include "drivelink/CQVCOM.h"
#include "drivelink/CUSB.h"
#include "shell/Messages.h"

#include <QCoreApplication>

namespace {
constexpr int kSerial = 1;
constexpr int kUsb = 2;
// The USB library's fifth argument of the block transfers.
constexpr int kUsbBlockMode = 5;

short usbHasNoCommandBuffers()
{
    showMessage(QCoreApplication::translate("CDriveLink", "USB通信该功能还没有完成！"));
    return -1;
}
} // namespace

CDriveLink::CDriveLink() : m_serial(std::make_unique<CQVCOM>()), m_usb(std::make_unique<CUSB>()) {}

CDriveLink::~CDriveLink() = default;

void CDriveLink::ConfigCom(const QString& port, const QString& baud, const QString& dataBits,
                           const QString& parity, const QString& stopBits)
{
    m_serial->ConfigCom(port, baud, dataBits, parity, stopBits);
}

int CDriveLink::Open()
{
    switch (m_linkMode) {
    case kSerial:
        return m_serial->OpenCom();
    case kUsb:
        return m_usb->DriverInit();
    default:
        return 0;
    }
}

int CDriveLink::Close()
{
    switch (m_linkMode) {
    case kSerial:
        return m_serial->CloseCom();
    case kUsb:
        return m_usb->DriverUninit();
    default:
        return 0;
    }
}

int CDriveLink::GetConnectStatus()
{
    switch (m_linkMode) {
    case kSerial:
        return m_serial->GetConnectStatus();
    case kUsb:
        return m_usb->GetConnectStatus();
    default:
        return 0;
    }
}

short CDriveLink::FindDrive(uint8_t station, int n)
{
    switch (m_linkMode) {
    case kSerial:
        return m_serial->FindDrive(station, n);
    case kUsb:
        return m_usb->FindDrive(station, n);
    default:
        return 0;
    }
}

int CDriveLink::GetCurrentUseMode()
{
    switch (m_linkMode) {
    case kSerial:
        return m_serial->GetCurrentUseMode();
    case kUsb:
        return m_usb->GetCurrentUseMode();
    default:
        return 0;
    }
}

void CDriveLink::SetCurrentUseMode(int mode)
{
    if (m_linkMode == kSerial)
        m_serial->SetCurrentUseMode(mode);
    else if (m_linkMode == kUsb)
        m_usb->SetCurrentUseMode(mode);
}

short CDriveLink::ReadAddressValue(uint8_t station, uint16_t address)
{
    switch (m_linkMode) {
    case kSerial:
        return m_serial->ReadAddressValue(station, address);
    case kUsb:
        return m_usb->ReadAddressValue(station, address);
    default:
        return 0;
    }
}

short CDriveLink::WriteAddressValue(uint8_t station, uint16_t address, short value)
{
    switch (m_linkMode) {
    case kSerial:
        return m_serial->WriteAddressValue(station, address, value);
    case kUsb:
        return m_usb->WriteAddressValue(station, address, value);
    default:
        return 0;
    }
}

int CDriveLink::ReadAddressValue32Bit(uint8_t station, uint16_t address)
{
    switch (m_linkMode) {
    case kSerial:
        return m_serial->ReadAddressValue32Bit(station, address);
    case kUsb:
        return m_usb->ReadAddressValue32Bit(station, address);
    default:
        return -1;
    }
}

int CDriveLink::WriteAddressValue32Bit(uint8_t station, uint16_t address, int value)
{
    switch (m_linkMode) {
    case kSerial:
        return m_serial->WriteAddressValue32Bit(station, address, value);
    case kUsb:
        return m_usb->WriteAddressValue32Bit(station, address, value);
    default:
        return -1;
    }
}

QByteArray CDriveLink::ReadBigData(uint8_t station, uint16_t address, uint16_t count)
{
    switch (m_linkMode) {
    case kSerial:
        return m_serial->ReadBigData(station, address, count);
    case kUsb:
        return m_usb->ReadBigData(station, address, count, kUsbBlockMode);
    default:
        return {};
    }
}

short CDriveLink::WriteBigData(uint8_t station, uint16_t address, uint16_t count,
                               const QByteArray& data)
{
    switch (m_linkMode) {
    case kSerial:
        return m_serial->WriteBigData(station, address, count, data);
    case kUsb:
        return m_usb->WriteBigData(station, address, count, data, kUsbBlockMode);
    default:
        return 0;
    }
}

short CDriveLink::WriteCmdBuffer(uint8_t station, uint16_t address, const uint16_t* buffer,
                                 int length)
{
    switch (m_linkMode) {
    case kSerial:
        return m_serial->WriteCmdBuffer(station, address, buffer, length);
    case kUsb:
        return usbHasNoCommandBuffers();
    default:
        return -1;
    }
}

short CDriveLink::RecvCmdBuffer(uint8_t station, uint16_t address, uint16_t code, uint16_t key,
                                uint8_t* buffer)
{
    switch (m_linkMode) {
    case kSerial:
        return m_serial->RecvCmdBuffer(station, address, code, key, buffer);
    case kUsb:
        return usbHasNoCommandBuffers();
    default:
        return -1;
    }
}

int CDriveLink::SetReceiveTimeOut(int ms)
{
    return m_linkMode == kSerial ? m_serial->SetReceiveTimeOut(ms) : 0;
}

int CDriveLink::GetLastErrors()
{
    return m_linkMode == kSerial ? m_serial->GetLastErrors() : 0;
}

void CDriveLink::SetLinkMode(int mode)
{
    m_linkMode = mode;
}

int CDriveLink::GetLinkMode() const
{
    return m_linkMode;
}

QString CDriveLink::lastOpenError() const
{
    switch (m_linkMode) {
    case kSerial:
        return m_serial->lastOpenError();
    case kUsb:
        return m_usb->lastOpenError();
    default:
        return {};
    }
}

QString CDriveLink::lastErrorText() const
{
    switch (m_linkMode) {
    case kSerial:
        return m_serial->lastErrorText();
    case kUsb:
        return m_usb->lastErrorText();
    default:
        return {};
    }
}

QString CDriveLink::deviceForPort(const QString& port)
{
    return CQVCOM::deviceForPort(port);
}

QString CDriveLink::deviceForUsb()
{
    return CUSB::device();
}
