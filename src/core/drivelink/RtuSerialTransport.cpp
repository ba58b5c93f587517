#include "drivelink/RtuSerialTransport.h"

#include "drivelink/RtuFrame.h"

#include <modbus/modbus-rtu.h>
#include <modbus/modbus.h>

#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>

namespace {
QString openFailureText(int error)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return QStringLiteral("no such device");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied: add yourself to the dialout group");
    case EBUSY:
        return QStringLiteral("the device is busy: another program uses it");
    case EISDIR:
        return QStringLiteral("a directory, not a serial device");
    case ENOTTY:
    case EINVAL:
        return QStringLiteral("not a serial device");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}
} // namespace

RtuSerialTransport::RtuSerialTransport(modbus_t* ctx, int baud)
    : StreamTransport(ctx, RtuFrame::charTimeNs(baud), false), m_baud(baud)
{}

RtuSerialTransport::~RtuSerialTransport()
{
    // Exclusive use belongs to the device, not to this descriptor: another descriptor left
    // open (a simulator's pseudo-terminal) would keep everyone else out after we are gone.
    ioctl(fd(), TIOCNXCL);
}

std::unique_ptr<RtuSerialTransport>
RtuSerialTransport::open(const QString& path, const LineSettings& line, QString* reason)
{
    const QByteArray device = path.toLocal8Bit();
    modbus_t* ctx =
        modbus_new_rtu(device.constData(), line.baud, line.parity, line.dataBits, line.stopBits);
    if (!ctx) {
        *reason = path + QStringLiteral(": unusable line settings");
        return nullptr;
    }
    if (modbus_connect(ctx) == -1) {
        *reason = path + QStringLiteral(": ") + openFailureText(errno);
        modbus_free(ctx);
        return nullptr;
    }
    // Keep other programs off the line while it is ours.
    ioctl(modbus_get_socket(ctx), TIOCEXCL);
    // A reply left in the device by an earlier program would shift every answer by one.
    modbus_flush(ctx);
    return std::unique_ptr<RtuSerialTransport>(new RtuSerialTransport(ctx, line.baud));
}

QByteArray RtuSerialTransport::frame(const QByteArray& request)
{
    return RtuFrame::withCrc(request);
}

int RtuSerialTransport::frameLength(const QByteArray& bytes) const
{
    return RtuFrame::replyLength(bytes);
}

StreamTransport::Verdict RtuSerialTransport::unwrap(const QByteArray& frame, QByteArray& reply)
{
    reply = frame;
    return Verdict::Take;
}

void RtuSerialTransport::beforeSend(TimePoint lastActivity)
{
    std::this_thread::sleep_until(lastActivity +
                                  std::chrono::nanoseconds(RtuFrame::silenceNs(m_baud)));
}
