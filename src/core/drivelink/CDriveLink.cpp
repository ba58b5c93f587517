/*
 * Routes drive operations to the serial or the USB library according to the link mode. Both
 * library objects exist from construction on, and dispatch() picks one per call; a mode without a
 * library gives the fixed value passed as its first argument. That value differs between
 * operations, 0 for some and -1 or an empty array for others, so callers cannot test for one
 * common failure value. The mode has to be set before Open() for a port to be opened at all.
 */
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

// Shared by the two command buffer operations. It tells the user that the function is not finished
// for USB and returns -1, the same value they give when no library serves the mode.
short usbHasNoCommandBuffers()
{
    showMessage(QCoreApplication::translate("CDriveLink", "USB通信该功能还没有完成！"));
    return -1;
}
} // namespace

template <typename R, typename Serial, typename Usb>
R CDriveLink::dispatch(R otherwise, Serial serial, Usb usb) const
{
    // The mode is loaded once, so a call stays with one library even if another thread changes the
    // mode meanwhile. The atomic covers the mode alone and does not serialise transfers.
    switch (m_linkMode.load()) {
    case kSerial:
        // The const of this method does not reach through the unique_ptr, so the callable gets a
        // library it may modify.
        return serial(*m_serial);
    case kUsb:
        return usb(*m_usb);
    default:
        return otherwise;
    }
}

template <typename R, typename Both> R CDriveLink::dispatch(R otherwise, Both both) const
{
    // The same callable is passed for both libraries; callers give a generic lambda, which is
    // compiled separately for each library type.
    return dispatch(otherwise, both, both);
}

CDriveLink::CDriveLink() : m_serial(std::make_unique<CQVCOM>()), m_usb(std::make_unique<CUSB>()) {}

CDriveLink::~CDriveLink() = default;

void CDriveLink::ConfigCom(const QString& port, const QString& baud, const QString& dataBits,
                           const QString& parity, const QString& stopBits)
{
    m_serial->ConfigCom(port, baud, dataBits, parity, stopBits);
}

int CDriveLink::Open()
{
    return dispatch(
        0, [](CQVCOM& com) { return com.OpenCom(); }, [](CUSB& usb) { return usb.DriverInit(); });
}

int CDriveLink::Close()
{
    return dispatch(
        0, [](CQVCOM& com) { return com.CloseCom(); },
        [](CUSB& usb) { return usb.DriverUninit(); });
}

int CDriveLink::GetConnectStatus()
{
    return dispatch(0, [](auto& lib) { return lib.GetConnectStatus(); });
}

short CDriveLink::FindDrive(uint8_t station, int n)
{
    // R is deduced from the first argument, so short(0) keeps the result a short where a plain 0
    // would make it an int.
    return dispatch(short(0), [&](auto& lib) { return lib.FindDrive(station, n); });
}

int CDriveLink::GetCurrentUseMode()
{
    return dispatch(0, [](auto& lib) { return lib.GetCurrentUseMode(); });
}

void CDriveLink::SetCurrentUseMode(int mode)
{
    dispatch(0, [&](auto& lib) {
        lib.SetCurrentUseMode(mode);
        // dispatch() has to return a value, so this void operation supplies a 0 that is dropped.
        return 0;
    });
}

short CDriveLink::ReadAddressValue(uint8_t station, uint16_t address)
{
    return dispatch(short(0), [&](auto& lib) { return lib.ReadAddressValue(station, address); });
}

short CDriveLink::WriteAddressValue(uint8_t station, uint16_t address, short value)
{
    return dispatch(short(0),
                    [&](auto& lib) { return lib.WriteAddressValue(station, address, value); });
}

int CDriveLink::ReadAddressValue32Bit(uint8_t station, uint16_t address)
{
    // The fallback is -1 here, unlike the 0 of the 16-bit read.
    return dispatch(-1, [&](auto& lib) { return lib.ReadAddressValue32Bit(station, address); });
}

int CDriveLink::WriteAddressValue32Bit(uint8_t station, uint16_t address, int value)
{
    return dispatch(-1,
                    [&](auto& lib) { return lib.WriteAddressValue32Bit(station, address, value); });
}

QByteArray CDriveLink::ReadBigData(uint8_t station, uint16_t address, uint16_t count)
{
    return dispatch(
        QByteArray(), [&](CQVCOM& com) { return com.ReadBigData(station, address, count); },
        [&](CUSB& usb) { return usb.ReadBigData(station, address, count, kUsbBlockMode); });
}

short CDriveLink::WriteBigData(uint8_t station, uint16_t address, uint16_t count,
                               const QByteArray& data)
{
    return dispatch(
        short(0), [&](CQVCOM& com) { return com.WriteBigData(station, address, count, data); },
        [&](CUSB& usb) { return usb.WriteBigData(station, address, count, data, kUsbBlockMode); });
}

short CDriveLink::WriteCmdBuffer(uint8_t station, uint16_t address, const uint16_t* buffer,
                                 int length)
{
    return dispatch(
        short(-1),
        [&](CQVCOM& com) { return com.WriteCmdBuffer(station, address, buffer, length); },
        [](CUSB&) { return usbHasNoCommandBuffers(); });
}

short CDriveLink::RecvCmdBuffer(uint8_t station, uint16_t address, uint16_t code, uint16_t key,
                                uint8_t* buffer)
{
    return dispatch(
        short(-1),
        [&](CQVCOM& com) { return com.RecvCmdBuffer(station, address, code, key, buffer); },
        [](CUSB&) { return usbHasNoCommandBuffers(); });
}

int CDriveLink::SetReceiveTimeOut(int ms)
{
    // Takes effect only in serial mode. In another mode the value is dropped, not kept for later,
    // so the mode must be set first.
    return m_linkMode == kSerial ? m_serial->SetReceiveTimeOut(ms) : 0;
}

int CDriveLink::GetLastErrors()
{
    return m_linkMode == kSerial ? m_serial->GetLastErrors() : 0;
}

void CDriveLink::SetLinkMode(int mode)
{
    // Changes the routing and nothing else: no port is opened or closed. Close() acts on the
    // library of the current mode, so close before switching, or the earlier connection is out of
    // its reach.
    m_linkMode = mode;
}

int CDriveLink::GetLinkMode() const
{
    return m_linkMode;
}

QString CDriveLink::lastOpenError() const
{
    return dispatch(QString(), [](const auto& lib) { return lib.lastOpenError(); });
}

QString CDriveLink::lastErrorText() const
{
    return dispatch(QString(), [](const auto& lib) { return lib.lastErrorText(); });
}

QString CDriveLink::deviceForPort(const QString& port)
{
    return CQVCOM::deviceForPort(port);
}

QString CDriveLink::deviceForUsb()
{
    return CUSB::device();
}
