#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// Why a transaction failed; 0 = it did not.
enum class LinkError : int
{
    None = 0,
    NotOpen = 1,
    Timeout = 2,     // no byte of a reply came
    BadCrc = 3,      // a whole frame came, with wrong check bytes
    BrokenFrame = 4, // part of a frame, or bytes that are no frame
    WrongReply = 5,  // a good frame that does not answer this request
    Exception = 6,   // the drive refused the request
    Io = 7,          // the device or connection failed
    BadArgument = 8,
};

[[nodiscard]] QString linkErrorText(LinkError error);

// How a serial line is set up; TCP and the in-process drive have no line and ignore it.
struct LineSettings
{
    int baud = 38400;
    int dataBits = 8;
    char parity = 'N';
    int stopBits = 2;
};

// One way to reach a drive: a serial device, a Modbus TCP server, or the simulated drive
// in this process. It carries one request and its reply at a time; the caller serialises.
class DriveTransport
{
public:
    virtual ~DriveTransport() = default;

    // Sends a request (unit, function, data; no check bytes) and reads one reply frame
    // into `reply`, in RTU layout with its check bytes (not verified here).
    // Returns None, Timeout, BrokenFrame or Io.
    [[nodiscard]] virtual LinkError exchange(const QByteArray& request, QByteArray& reply,
                                             int replyTimeoutMs) = 0;
    // The last reply could not be used: whatever is still on its way must not be taken for
    // the reply to the next request.
    virtual void discardLateReply() {}

    // "/dev/ttyUSB0", "tcp://host:port" or "sim": a serial device path, a Modbus TCP
    // server, or the simulated drive of this process. Null with the reason when it cannot
    // be opened.
    [[nodiscard]] static std::unique_ptr<DriveTransport>
    open(const QString& device, const LineSettings& line, QString* reason);
};
