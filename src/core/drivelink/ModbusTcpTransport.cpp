/*
 * Carries requests over a TCP connection. open() checks the address, resolves the host and
 * connects; frame() puts a six-byte prefix before the unit, function and data. frameLength() and
 * unwrap() cut the replies out of the byte stream and turn them into the RTU layout. frame() and
 * unwrap() share the transaction counter, so a reply is taken only if it carries the number of the
 * request framed last.
 */
#include "drivelink/ModbusTcpTransport.h"

#include "drivelink/RtuFrame.h"

#include <QUrl>
#include <modbus/modbus-tcp.h>
#include <modbus/modbus.h>

#include <cerrno>
#include <cstring>
#include <netdb.h>

namespace {
constexpr int kHeaderLength = 7; // transaction, protocol, length, unit
constexpr uint32_t kConnectTimeoutS = 2;
} // namespace

ModbusTcpTransport::ModbusTcpTransport(modbus_t* ctx) : StreamTransport(ctx, 0, true) {}

std::unique_ptr<ModbusTcpTransport> ModbusTcpTransport::open(const QString& address,
                                                             QString* reason)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("tcp") || url.host().isEmpty() ||
        url.port() <= 0 || !(url.path().isEmpty() || url.path() == QLatin1String("/")) ||
        url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) {
        *reason = QStringLiteral("cannot read the address \"%1\" (expected tcp://host:port)")
                      .arg(address);
        return nullptr;
    }
    const QByteArray host = url.host().toLocal8Bit();
    const QByteArray port = QByteArray::number(url.port());
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The result is dropped at once: the lookup only gives an unknown host its own message, apart
    // from a refused or timed-out connection.
    if (getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0) {
        *reason = QStringLiteral("%1: unknown host").arg(url.host());
        return nullptr;
    }
    freeaddrinfo(found);

    modbus_t* ctx = modbus_new_tcp_pi(host.constData(), port.constData());
    if (!ctx) {
        *reason = QStringLiteral("%1:%2: %3")
                      .arg(url.host(), port, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    // libmodbus bounds the connection attempt by the response time-out.
    modbus_set_response_timeout(ctx, kConnectTimeoutS, 0);
    if (modbus_connect(ctx) == -1) {
        *reason = QStringLiteral("%1:%2: %3")
                      .arg(url.host(), port, QString::fromLocal8Bit(std::strerror(errno)));
        modbus_free(ctx);
        return nullptr;
    }
    // From here the transport owns the context; on the failure paths above it is freed by hand.
    return std::unique_ptr<ModbusTcpTransport>(new ModbusTcpTransport(ctx));
}

QByteArray ModbusTcpTransport::frame(const QByteArray& request)
{
    ++m_transaction;
    QByteArray out;
    RtuFrame::appendWord(out, m_transaction);
    RtuFrame::appendWord(out, 0);
    // The length counts from the unit on: a 6-byte read request gives 6, and 12 bytes are sent.
    RtuFrame::appendWord(out, uint16_t(request.size()));
    out.append(request);
    return out;
}

int ModbusTcpTransport::frameLength(const QByteArray& bytes) const
{
    // Tested as soon as four bytes are there, so a stream that is out of step is given up before
    // its length field is used.
    if (bytes.size() >= 4 && RtuFrame::word(bytes, 2) != 0)
        return -1;
    if (bytes.size() < 6)
        return 0;
    const int length = RtuFrame::word(bytes, 4);
    // At least unit and function; at most 258, because unwrap() adds two check bytes and the
    // result must fit kMaxFrameLength.
    if (length < 2 || length > RtuFrame::kMaxFrameLength - 2)
        return -1;
    return 6 + length;
}

StreamTransport::Verdict ModbusTcpTransport::unwrap(const QByteArray& frame, QByteArray& reply)
{
    if (RtuFrame::word(frame, 0) != m_transaction)
        return Verdict::Skip;
    // The unit is the header's last byte and must stay, hence the minus one: an 11-byte reply with
    // one register loses 6 bytes, gains 2 and becomes a 7-byte RTU frame.
    reply = RtuFrame::withCrc(frame.mid(kHeaderLength - 1));
    return Verdict::Take;
}
