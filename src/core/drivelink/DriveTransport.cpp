/*
 * Picks the kind of link from the device text and gives each link error its wording. The order of
 * the tests decides: empty text fails, sim asks for the installed in-process drive, a tcp: prefix
 * goes to Modbus TCP, and everything else is taken as a serial device path.
 */
#include "drivelink/DriveTransport.h"

#include "drivelink/InProcessDrive.h"
#include "drivelink/InProcessTransport.h"
#include "drivelink/ModbusTcpTransport.h"
#include "drivelink/RtuSerialTransport.h"

QString linkErrorText(LinkError error)
{
    switch (error) {
    case LinkError::None:
        return QStringLiteral("no error");
    case LinkError::NotOpen:
        return QStringLiteral("the link is not open");
    case LinkError::Timeout:
        return QStringLiteral("no answer (time-out)");
    case LinkError::BadCrc:
        return QStringLiteral("reply with bad check bytes");
    case LinkError::BrokenFrame:
        return QStringLiteral("broken or incomplete reply");
    case LinkError::WrongReply:
        return QStringLiteral("reply that does not answer the request");
    case LinkError::Exception:
        return QStringLiteral("the drive refused the request");
    case LinkError::Io:
        return QStringLiteral("the device or connection failed");
    case LinkError::BadArgument:
        return QStringLiteral("invalid request");
    }
    // Reached only by a number cast to LinkError that is none of the cases.
    return {};
}

std::unique_ptr<DriveTransport> DriveTransport::open(const QString& device,
                                                     const LineSettings& line, QString* reason)
{
    const QString name = device.trimmed();
    if (name.isEmpty()) {
        *reason = QStringLiteral("no device configured");
        return nullptr;
    }
    // This is an exact, case-sensitive match, unlike the tcp: prefix below; SIM would be opened as
    // a serial path.
    if (name == QLatin1String("sim")) {
        auto drive = InProcessDrive::installed();
        if (!drive) {
            *reason = QStringLiteral("sim: this program has no simulated drive");
            return nullptr;
        }
        return std::make_unique<InProcessTransport>(std::move(drive));
    }
    if (name.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        return ModbusTcpTransport::open(name, reason);
    return RtuSerialTransport::open(name, line, reason);
}
