#pragma once

#include "drivelink/DriveTransport.h"

#include <chrono>

struct _modbus;

// A transport on a file descriptor that libmodbus opened (serial device or TCP socket).
// Replies are read here, not by libmodbus: it cannot size the drive's own 0x41 frames
// and bounds a reply only byte by byte, while a drive that sends endless bytes must not
// hold the link past its time-out. After a failed transaction, everything that arrives
// until the line has been quiet for one reply time-out is thrown away before the next
// request, so a late reply is never taken for the next one.
class StreamTransport : public DriveTransport
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    ~StreamTransport() override;
    StreamTransport(const StreamTransport&) = delete;
    StreamTransport& operator=(const StreamTransport&) = delete;

    [[nodiscard]] LinkError exchange(const QByteArray& request, QByteArray& reply,
                                     int replyTimeoutMs) final;
    void discardLateReply() final;

    // Gap allowed between two bytes of one reply; covers the latency of USB serial adapters.
    static constexpr std::chrono::milliseconds kByteTimeout{30};

protected:
    // Takes the connected context; charNs is the time of one character on the line
    // (0 without a line). A read of no bytes means a closed connection on a socket, but only
    // "nothing yet" on a serial line (libmodbus sets it up to return at once).
    StreamTransport(_modbus* ctx, int64_t charNs, bool emptyReadIsEnd);

    enum class Verdict
    {
        Take,
        Skip
    };
    // The bytes to send for a request (unit, function, data).
    [[nodiscard]] virtual QByteArray frame(const QByteArray& request) = 0;
    // Whole length of the frame that starts the bytes: 0 while unknown, -1 never a frame.
    [[nodiscard]] virtual int frameLength(const QByteArray& bytes) const = 0;
    // Turns a whole frame into the RTU layout, or skips it as the answer to another request.
    [[nodiscard]] virtual Verdict unwrap(const QByteArray& frame, QByteArray& reply) = 0;
    // True where replies carry the request's transaction number: a late reply is then told
    // apart by it, and only a broken stream needs the quiet wait.
    [[nodiscard]] virtual bool numbersTransactions() const { return false; }
    // Called before each request with the time the line was last busy.
    virtual void beforeSend(TimePoint lastActivity) { (void)lastActivity; }

    [[nodiscard]] int fd() const;

private:
    void drain(std::chrono::nanoseconds quiet);
    [[nodiscard]] bool writeAll(const QByteArray& bytes, TimePoint deadline);

    _modbus* m_ctx;
    int64_t m_charNs;
    bool m_emptyReadIsEnd;
    bool m_discard = false;
    bool m_lastBroken = false;
    TimePoint m_failedAt{};
    TimePoint m_lastActivity{};
};
