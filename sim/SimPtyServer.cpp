/*
 * Opens a pseudo-terminal and answers Modbus RTU requests on its master side from one thread. The
 * loop collects bytes, cuts requests out of them by length or by silence, asks the drive for a
 * reply and queues it until it is due. With a baud rate, arrival times are calculated for each
 * byte, since the pseudo-terminal itself delivers them without pacing. The line state belongs to
 * the thread; only the shortest gap is atomic, for readers outside. A link can be set only after a
 * successful start, as the slave path is unknown before.
 */
#include "SimPtyServer.h"

#include "SimDrive.h"
#include "drivelink/RtuFrame.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

// Reads errno, so it has to be called before any clean-up that could change it; start fills error
// first and calls stop afterwards.
QString errnoText(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// Without pacing a frame of unknown length ends at this silence.
constexpr nanoseconds kUnpacedGap = std::chrono::microseconds(1750);
} // namespace

SimPtyServer::SimPtyServer(SimDrive& drive) : m_drive(drive) {}

SimPtyServer::~SimPtyServer()
{
    stop();
}

bool SimPtyServer::start(QString* error)
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        *error = errnoText("pseudo-terminal");
        stop();
        return false;
    }
    char name[128];
    if (ptsname_r(m_master, name, sizeof name) != 0) {
        *error = errnoText("pseudo-terminal");
        stop();
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0) {
        *error = errnoText(name);
        stop();
        return false;
    }
    termios tios{};
    tcgetattr(m_slave, &tios);
    // Raw mode turns off echo, line editing and newline translation. Echo would bring the replies
    // back to the master as if they were requests, and the translation would alter binary bytes.
    cfmakeraw(&tios);
    tcsetattr(m_slave, TCSANOW, &tios);
    // Non-blocking, so that writing to a full buffer nobody reads fails instead of hanging the
    // thread, which stop has to join.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_wake = eventfd(0, EFD_NONBLOCK);
    m_thread = std::thread([this] { run(); });
    return true;
}

// Runs after a failed start and again from the destructor, so each step first checks that there is
// something to undo. The thread is joined before the descriptors it uses are closed.
void SimPtyServer::stop()
{
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        (void)!::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    // Removed only while it still points to this slave; a link that has since been redirected is
    // left alone.
    if (!m_link.isEmpty() && QFileInfo(m_link).symLinkTarget() == m_slavePath)
        QFile::remove(m_link);
    m_link.clear();
    for (int* fd : {&m_wake, &m_slave, &m_master}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool SimPtyServer::setLink(const QString& path, QString* error)
{
    const QFileInfo info(path);
    // exists() follows a link and is false when its target is gone, so isSymLink() is asked as
    // well. An old link is replaced, dangling or not.
    if (info.exists() || info.isSymLink()) {
        if (!info.isSymLink()) {
            *error = path + QStringLiteral(": exists and is not a symbolic link");
            return false;
        }
        QFile::remove(path);
    }
    if (!QFile::link(m_slavePath, path)) {
        *error = path + QStringLiteral(": cannot create the symbolic link");
        return false;
    }
    m_link = path;
    return true;
}

void SimPtyServer::run()
{
    const nanoseconds charTime(RtuFrame::charTimeNs(m_baud));
    const nanoseconds gap = m_baud > 0 ? nanoseconds(RtuFrame::silenceNs(m_baud)) : kUnpacedGap;
    QByteArray rx;
    TimePoint firstStart{};
    TimePoint lastArrival{};
    // A reply waiting for its time. With endlessMs above 0, noise is sent for that long and bytes
    // is not used.
    struct Pending
    {
        TimePoint due;
        QByteArray bytes;
        int endlessMs;
    };
    std::deque<Pending> pending;

    for (;;) {
        // The loop sleeps until the silence that ends the bytes in rx or until the front reply is
        // due, whichever is sooner. With neither, the value stays at max and ppoll waits without a
        // limit.
        TimePoint wakeAt = TimePoint::max();
        if (!rx.isEmpty())
            wakeAt = lastArrival + gap;
        if (!pending.empty())
            wakeAt = std::min(wakeAt, pending.front().due);
        timespec ts{};
        timespec* timeout = nullptr;
        if (wakeAt != TimePoint::max()) {
            // A time already past becomes 0, because ppoll rejects a negative timeout.
            const auto ns = std::max<int64_t>(0, (wakeAt - Clock::now()).count());
            ts = {time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
            timeout = &ts;
        }
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (ppoll(fds, 2, timeout, nullptr) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;

        if (fds[0].revents & POLLIN) {
            char chunk[512];
            const ssize_t n = ::read(m_master, chunk, sizeof chunk);
            const TimePoint now = Clock::now();
            for (ssize_t i = 0; i < n; ++i) {
                // On a real line each byte arrives one character after the one before.
                const TimePoint start =
                    rx.isEmpty() || m_baud == 0 ? now : std::max(now, lastArrival);
                if (rx.isEmpty())
                    firstStart = start;
                // The moment this byte has fully arrived. At 9600 baud a character takes about
                // 1.15 ms, so 8 bytes read together end about 9.2 ms after the read.
                lastArrival = start + charTime;
                rx.append(chunk[i]);
            }
            // Whole frames of known length are taken at once.
            for (;;) {
                const int length = RtuFrame::requestLength(rx);
                if (length <= 0 || rx.size() < length)
                    break;
                const QByteArray request = rx.left(length);
                rx.remove(0, length);
                // Bytes left in rx came after this request, so it ended that many characters
                // before lastArrival. The next request in rx starts at the same moment.
                const TimePoint end =
                    m_baud > 0 ? lastArrival - charTime * int64_t(rx.size()) : lastArrival;
                take(request, firstStart, end);
                if (!rx.isEmpty())
                    firstStart = end;
                // The drive must not act on a request before a real line would have delivered it.
                if (m_baud > 0)
                    std::this_thread::sleep_until(end);
                const SimDrive::Reply reply = m_drive.respond(request);
                if (!reply.wire.isEmpty()) {
                    const Pending p{
                        end + std::chrono::milliseconds(reply.delayMs), reply.wire,
                        reply.fault == SimFaults::Kind::Endless ? m_drive.faults().endlessMs : 0};
                    // Goes behind replies due earlier or at the same time, so a reply delayed by
                    // 75 ms does not hold up a later one that is due sooner.
                    auto at = pending.begin();
                    while (at != pending.end() && at->due <= p.due)
                        ++at;
                    pending.insert(at, p);
                }
            }
        }

        const TimePoint now = Clock::now();
        // A silence ends whatever was not a whole frame: an unknown function is still
        // answered (with an exception), anything else is noise.
        if (!rx.isEmpty() && now >= lastArrival + gap) {
            // A positive length here means a request that broke off before its end; it gets no
            // answer.
            if (RtuFrame::requestLength(rx) < 0) {
                take(rx, firstStart, lastArrival);
                const SimDrive::Reply reply = m_drive.respond(rx);
                if (!reply.wire.isEmpty())
                    pending.push_back(
                        {lastArrival + std::chrono::milliseconds(reply.delayMs), reply.wire, 0});
            }
            rx.clear();
        }
        // The clock is read again for each reply, since sending one can take long enough for the
        // next to fall due.
        while (!pending.empty() && pending.front().due <= Clock::now()) {
            const Pending p = pending.front();
            pending.pop_front();
            if (p.endlessMs > 0)
                stream(p.due, p.endlessMs);
            else
                transmit(p.bytes, p.due);
        }
    }
}

// Measures the silence from the end of the last frame, request or reply, to the first byte of this
// request. The first request has nothing before it and only starts the measurement.
void SimPtyServer::take(const QByteArray& request, TimePoint firstStart, TimePoint lastArrival)
{
    (void)request;
    if (m_lineUsed) {
        const int64_t gap = (firstStart - m_lineFree).count();
        const int64_t shortest = m_shortestGapNs;
        if (shortest < 0 || gap < shortest)
            m_shortestGapNs = gap;
    }
    m_lineUsed = true;
    m_lineFree = lastArrival;
}

void SimPtyServer::transmit(const QByteArray& bytes, TimePoint start)
{
    const nanoseconds charTime(RtuFrame::charTimeNs(m_baud));
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        qsizetype due = bytes.size() - sent;
        if (m_baud > 0) {
            // Byte k has arrived at the other end one character after byte k - 1.
            const TimePoint next = start + charTime * int64_t(sent + 1);
            std::this_thread::sleep_until(next);
            // After a late wake-up all bytes due by now leave together: at 1 ms a character,
            // waking 3.5 ms after start brings the total to 3. At least one byte is written, as a
            // result of 0 would end the loop.
            due = std::min<qsizetype>(bytes.size(), (Clock::now() - start) / charTime) - sent;
            due = std::max<qsizetype>(due, 1);
        }
        const ssize_t n = ::write(m_master, bytes.constData() + sent, size_t(due));
        if (n <= 0)
            break; // nobody reads: the bytes are lost, as on a line
        sent += n;
    }
    m_lineFree = m_baud > 0 ? start + charTime * int64_t(bytes.size()) : Clock::now();
}

void SimPtyServer::stream(TimePoint start, int ms)
{
    // Endless noise at the line's pace (or 115200 baud without pacing).
    const nanoseconds charTime(RtuFrame::charTimeNs(m_baud > 0 ? m_baud : 115200));
    const TimePoint end = start + std::chrono::milliseconds(ms);
    std::minstd_rand random(uint32_t(start.time_since_epoch().count()));
    QByteArray noise(64, 0);
    // Each block of 64 bytes starts one block's duration after the last. At 115200 baud that is
    // about 6.1 ms, so 300 ms take about 50 blocks. The thread does nothing else meanwhile.
    for (TimePoint t = start; t < end; t += charTime * int64_t(noise.size())) {
        for (auto& b : noise)
            b = char(random() & 0xFF);
        std::this_thread::sleep_until(t);
        (void)!::write(m_master, noise.constData(), size_t(noise.size()));
    }
    m_lineFree = end;
}
