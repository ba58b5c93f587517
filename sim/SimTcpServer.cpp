/*
 * Serves the simulated drive over Modbus TCP to several clients from a single thread. Its loop
 * polls the wake descriptor, the listening socket and the clients, cuts whole frames out of each
 * client's buffer and queues the replies until they are due. The drive takes and returns RTU
 * frames, so the TCP header is exchanged for check bytes on the way in and the reverse on the way
 * out. Clients, buffers and queue are local to the thread and need no lock. Stopping wakes and
 * joins it before the shared descriptors are closed.
 */
#include "SimTcpServer.h"

#include "SimDrive.h"
#include "drivelink/RtuFrame.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace RtuFrame;

namespace {
using Clock = std::chrono::steady_clock;

// Transaction, protocol and length words and the unit byte: 2 + 2 + 2 + 1. The length field counts
// from the unit byte on, so a whole frame is 6 bytes plus that length.
constexpr int kHeaderLength = 7;

QString errnoText(const QString& what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// unitAndPdu begins with the unit byte, which the length word includes: a unit and a 5-byte PDU
// give length 6 and a frame of 12 bytes.
QByteArray mbap(uint16_t transaction, const QByteArray& unitAndPdu)
{
    QByteArray out;
    appendWord(out, transaction);
    appendWord(out, 0);
    appendWord(out, uint16_t(unitAndPdu.size()));
    out.append(unitAndPdu);
    return out;
}

struct Outgoing
{
    Clock::time_point due;
    int fd;
    QByteArray bytes;
};
} // namespace

SimTcpServer::SimTcpServer(SimDrive& drive) : m_drive(drive) {}

SimTcpServer::~SimTcpServer()
{
    stop();
}

bool SimTcpServer::start(const QString& host, uint16_t port, QString* error)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const QByteArray h = host.toLocal8Bit();
    const QByteArray p = QByteArray::number(port);
    // An empty host is passed as null, which together with AI_PASSIVE means all local addresses.
    // Only the first address found is used.
    if (getaddrinfo(h.isEmpty() ? nullptr : h.constData(), p.constData(), &hints, &found) != 0 ||
        !found) {
        *error = host + QStringLiteral(": unknown host");
        return false;
    }
    m_listen = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    // Lets a restarted simulator bind its port while connections of the previous run are still in
    // TIME_WAIT.
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (m_listen < 0 || bind(m_listen, found->ai_addr, found->ai_addrlen) != 0 ||
        listen(m_listen, 8) != 0) {
        *error = errnoText(QStringLiteral("%1:%2").arg(host).arg(port));
        freeaddrinfo(found);
        stop();
        return false;
    }
    freeaddrinfo(found);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    // With port 0 the system picks a free one, so the port in use is read back from the socket.
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&bound), &length);
    m_port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    m_host = host;
    m_wake = eventfd(0, EFD_NONBLOCK);
    m_thread = std::thread([this] { run(); });
    return true;
}

void SimTcpServer::stop()
{
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        (void)!::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    for (int* fd : {&m_wake, &m_listen}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void SimTcpServer::run()
{
    std::map<int, QByteArray> clients; // descriptor -> bytes received
    std::vector<Outgoing> outgoing;
    std::minstd_rand random(1);

    auto closeClient = [&](int fd) {
        ::close(fd);
        clients.erase(fd);
        // Queued replies have to go with the client: the system may give the same descriptor
        // number to the next connection, which would then receive them.
        std::erase_if(outgoing, [fd](const Outgoing& o) { return o.fd == fd; });
    };
    auto answer = [&](int fd, const QByteArray& frame) {
        const uint16_t transaction = word(frame, 0);
        // The part from the unit byte on has the layout of an RTU frame without its check bytes,
        // so adding them yields a request the drive accepts.
        const SimDrive::Reply reply = m_drive.respond(withCrc(frame.mid(kHeaderLength - 1)));
        if (reply.frame.isEmpty() || reply.fault == SimFaults::Kind::Drop)
            return;
        QByteArray unitAndPdu = reply.frame.chopped(2);
        QByteArray bytes;
        switch (reply.fault) {
        case SimFaults::Kind::Garbage:
            bytes = reply.wire;
            break;
        case SimFaults::Kind::Partial:
            bytes = mbap(transaction, unitAndPdu);
            // The length word still announces the whole reply: of a 12-byte frame 6 bytes are
            // sent, and the client waits for the rest.
            bytes.truncate(bytes.size() / 2);
            break;
        case SimFaults::Kind::WrongStation:
            // Changed after the drive has answered, and the transaction number still matches, so
            // only the unit byte gives the reply away.
            unitAndPdu[0] = char(unitAndPdu[0] + 1);
            bytes = mbap(transaction, unitAndPdu);
            break;
        case SimFaults::Kind::Endless: {
            // A burst far longer than any frame stands for a stream without end.
            bytes.resize(16 * 1024);
            for (auto& b : bytes)
                b = char(random() & 0xFF);
            break;
        }
        default: // no check bytes on TCP: a corrupted CRC cannot happen here
            bytes = mbap(transaction, unitAndPdu);
            break;
        }
        outgoing.push_back({Clock::now() + std::chrono::milliseconds(reply.delayMs), fd, bytes});
    };

    for (;;) {
        // Built anew each round, as clients come and go; they start at index 2. A client accepted
        // in this round is not in the list yet and is first read in the next.
        std::vector<pollfd> fds{{m_wake, POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const auto& [fd, buffer] : clients)
            fds.push_back({fd, POLLIN, 0});
        int timeout = -1;
        for (const Outgoing& o : outgoing) {
            // Rounded up, because rounding down would wake the loop before the reply is due and
            // let it spin with a timeout of 0. A timeout of -1 waits without limit.
            const auto ms =
                std::chrono::ceil<std::chrono::milliseconds>(o.due - Clock::now()).count();
            timeout = timeout < 0 ? int(std::max<int64_t>(0, ms))
                                  : std::min(timeout, int(std::max<int64_t>(0, ms)));
        }
        if (poll(fds.data(), nfds_t(fds.size()), timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                const int yes = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                // Registers the client with an empty buffer.
                clients[fd];
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            // Errors and hang-ups count too: the read then returns 0 or less and the client is
            // closed.
            if (!fds[i].revents)
                continue;
            const int fd = fds[i].fd;
            char chunk[1024];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0) {
                closeClient(fd);
                continue;
            }
            QByteArray& buffer = clients[fd];
            buffer.append(chunk, n);
            bool broken = false;
            // One read may bring part of a frame or several frames. The length is known once 6
            // bytes are there.
            while (buffer.size() >= kHeaderLength - 1) {
                const int length = word(buffer, 4);
                // The length must cover at least unit and function code. After a bad header the
                // start of the next frame cannot be found, so the connection is given up, but only
                // after this loop, since closing erases the buffer in use.
                if (word(buffer, 2) != 0 || length < 2 || length > kMaxFrameLength) {
                    broken = true;
                    break;
                }
                if (buffer.size() < 6 + length)
                    break;
                const QByteArray frame = buffer.left(6 + length);
                buffer.remove(0, 6 + length);
                answer(fd, frame);
            }
            if (broken)
                closeClient(fd);
        }
        const auto now = Clock::now();
        // Replies leave in queue order once due, so a delayed one can be overtaken; the
        // transaction number tells the client which is which. MSG_NOSIGNAL keeps a vanished client
        // from raising SIGPIPE.
        for (auto it = outgoing.begin(); it != outgoing.end();) {
            if (it->due > now) {
                ++it;
                continue;
            }
            (void)!::send(it->fd, it->bytes.constData(), size_t(it->bytes.size()), MSG_NOSIGNAL);
            it = outgoing.erase(it);
        }
    }
    // Client sockets are known only in this function, so they are closed here and not in stop.
    for (const auto& [fd, buffer] : clients)
        ::close(fd);
}
