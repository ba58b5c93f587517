/*
 * Sends one request and collects its reply under deadlines. exchange() first drains the line if
 * discardLateReply() asked for it, lets beforeSend() wait, writes the framed request and reads
 * until frameLength() and unwrap() yield a reply. m_lastActivity carries the time the line was
 * last busy from one exchange to the next; m_discard and m_failedAt carry a failure. Nothing here
 * locks this state, so calls must not overlap.
 */
#include "drivelink/StreamTransport.h"

#include "drivelink/RtuFrame.h"

#include <modbus/modbus.h>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

// Waits until the descriptor has the event or the deadline passed.
bool waitFor(int fd, short event, Clock::time_point deadline)
{
    for (;;) {
        // Worked out anew on each pass, so a signal that interrupts the wait does not lengthen it.
        const auto left = deadline - Clock::now();
        if (left <= nanoseconds::zero())
            return false;
        const auto ns = std::chrono::duration_cast<nanoseconds>(left).count();
        timespec ts{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
        pollfd p{fd, event, 0};
        const int r = ppoll(&p, 1, &ts, nullptr);
        // Also true for an error or hang-up on the descriptor; the read or write that follows then
        // reports it.
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}
} // namespace

StreamTransport::StreamTransport(modbus_t* ctx, int64_t charNs, bool emptyReadIsEnd)
    : m_ctx(ctx), m_charNs(charNs), m_emptyReadIsEnd(emptyReadIsEnd)
{
    m_lastActivity = Clock::now();
}

StreamTransport::~StreamTransport()
{
    modbus_close(m_ctx);
    modbus_free(m_ctx);
}

int StreamTransport::fd() const
{
    return modbus_get_socket(m_ctx);
}

void StreamTransport::discardLateReply()
{
    // After a plain time-out the stream is still in step, and unwrap() skips the late reply by its
    // number.
    if (numbersTransactions() && !m_lastBroken)
        return;
    m_discard = true;
    // Only noted here; the waiting is left to the next exchange(), so time that passes in between
    // counts as quiet.
    m_failedAt = Clock::now();
}

void StreamTransport::drain(nanoseconds quiet)
{
    const auto start = Clock::now();
    // A device that never stops sending must not hold the link for ever.
    const auto limit = start + quiet + kByteTimeout;
    // With a 500 ms quiet time and a failure 200 ms ago, 300 ms remain if nothing arrives; each
    // byte read starts the full 500 ms again, up to the limit.
    auto lastSeen = m_failedAt;
    char junk[512];
    for (;;) {
        ssize_t n;
        while ((n = ::read(fd(), junk, sizeof junk)) > 0)
            lastSeen = Clock::now();
        if (n == 0 && m_emptyReadIsEnd)
            break; // connection closed: nothing more will come
        const auto quietEnd = lastSeen + quiet;
        if (Clock::now() >= quietEnd || Clock::now() >= limit)
            break;
        waitFor(fd(), POLLIN, std::min(quietEnd, limit));
    }
    // Junk counts as line activity, so the silence before the next request is measured from its
    // end.
    m_lastActivity = std::max(m_lastActivity, lastSeen);
    m_discard = false;
}

bool StreamTransport::writeAll(const QByteArray& bytes, TimePoint deadline)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            // A write may take only part of the bytes; the loop goes on from there.
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(fd(), POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

LinkError StreamTransport::exchange(const QByteArray& request, QByteArray& reply,
                                    int replyTimeoutMs)
{
    reply.clear();
    m_lastBroken = false;
    const nanoseconds timeout = std::chrono::milliseconds(replyTimeoutMs);
    if (m_discard)
        drain(timeout);
    beforeSend(m_lastActivity);

    const QByteArray out = frame(request);
    if (!writeAll(out, Clock::now() + timeout)) {
        m_lastBroken = true;
        return LinkError::Io;
    }
    // The reply cannot start before the request has left the line.
    const auto sent = Clock::now() + nanoseconds(m_charNs * out.size());
    m_lastActivity = sent;
    const auto firstDeadline = sent + timeout;
    // Bounds a device that keeps sending without a gap: room for the longest frame on top of the
    // reply time-out.
    const auto hardDeadline =
        firstDeadline + nanoseconds(m_charNs * RtuFrame::kMaxFrameLength) + kByteTimeout;

    QByteArray buffer;
    auto lastByte = sent;
    for (;;) {
        const int length = frameLength(buffer);
        if (length < 0)
            break;
        if (length > 0 && buffer.size() >= length) {
            if (unwrap(buffer, reply) == Verdict::Take)
                return LinkError::None;
            // With the buffer empty again firstDeadline applies, so skipped replies do not extend
            // the wait.
            buffer.clear();
            continue;
        }
        const auto deadline =
            buffer.isEmpty() ? firstDeadline : std::min(lastByte + kByteTimeout, hardDeadline);
        if (!waitFor(fd(), POLLIN, deadline))
            break;
        // Byte by byte until the length is known, then exactly the rest, so that no byte of a
        // following frame is swallowed.
        const qsizetype want = length > 0 ? length - buffer.size() : 1;
        char chunk[RtuFrame::kMaxFrameLength];
        const ssize_t n = ::read(fd(), chunk, size_t(std::min<qsizetype>(want, sizeof chunk)));
        if ((n < 0 && (errno == EAGAIN || errno == EINTR)) || (n == 0 && !m_emptyReadIsEnd))
            continue;
        if (n <= 0) {
            // The device failed or the other end closed the connection.
            m_lastBroken = true;
            return LinkError::Io;
        }
        buffer.append(chunk, n);
        lastByte = m_lastActivity = Clock::now();
    }
    // Reached on a missed deadline or bytes that cannot be a frame; what did arrive is handed back
    // with the error.
    reply = buffer;
    m_lastBroken = !buffer.isEmpty();
    return buffer.isEmpty() ? LinkError::Timeout : LinkError::BrokenFrame;
}
