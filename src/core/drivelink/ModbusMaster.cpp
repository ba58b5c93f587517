/*
 * Builds Modbus requests, runs them one at a time over a transport and checks that each reply
 * answers its request. Transfers go through transact, which holds the mutex for the whole
 * exchange, records the last error and has late bytes discarded after a failure. Requests are
 * built without check bytes, while replies arrive with them.
 */
#include "drivelink/ModbusMaster.h"

#include "drivelink/RtuFrame.h"

#include <cstring>

using namespace RtuFrame;

namespace {
QByteArray request(uint8_t station, uint8_t function)
{
    QByteArray r;
    r.append(char(station));
    r.append(char(function));
    return r;
}
} // namespace

ModbusMaster::ModbusMaster(int replyTimeoutMs) : m_timeoutMs(replyTimeoutMs) {}

ModbusMaster::~ModbusMaster() = default;

bool ModbusMaster::open(const QString& device, const LineSettings& line)
{
    const std::lock_guard lock(m_mutex);
    // The old transport goes first, so the same serial device can be opened again. If opening then
    // fails, the master stays closed.
    m_transport.reset();
    m_openError.clear();
    m_transport = DriveTransport::open(device, line, &m_openError);
    return m_transport != nullptr;
}

void ModbusMaster::close()
{
    const std::lock_guard lock(m_mutex);
    m_transport.reset();
}

bool ModbusMaster::isOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_transport != nullptr;
}

QString ModbusMaster::lastOpenError() const
{
    const std::lock_guard lock(m_mutex);
    return m_openError;
}

QString ModbusMaster::lastErrorText() const
{
    const LinkError e = lastError();
    if (e == LinkError::Exception)
        return QStringLiteral("the drive refused the request (exception %1)")
            .arg(m_lastException.load());
    return linkErrorText(e);
}

LinkError ModbusMaster::transact(const QByteArray& req, QByteArray& reply)
{
    // Held through the wait for the reply, so close and isOpen also wait until the exchange is
    // over.
    const std::lock_guard lock(m_mutex);
    LinkError e = LinkError::NotOpen;
    reply.clear();
    if (m_transport) {
        e = m_transport->exchange(req, reply, m_timeoutMs);
        if (e == LinkError::None)
            e = check(req, reply);
        // An exception is a whole frame that answers this request; everything else may
        // leave bytes on their way.
        if (e != LinkError::None && e != LinkError::Exception)
            m_transport->discardLateReply();
    }
    m_lastError = int(e);
    return e;
}

LinkError ModbusMaster::check(const QByteArray& req, const QByteArray& reply)
{
    // Check bytes come first, since no field can be relied on before they match.
    if (!crcOk(reply))
        return LinkError::BadCrc;
    if (reply[0] != req[0])
        return LinkError::WrongReply;
    const uint8_t function = uint8_t(req[1]);
    // An exception repeats the function code with the flag bit set: in Modbus, 0x83 answers
    // function 0x03, and the third byte is the reason code.
    if (uint8_t(reply[1]) == (function | kExceptionFlag) && reply.size() == kExceptionLength) {
        m_lastException = uint8_t(reply[2]);
        return LinkError::Exception;
    }
    if (uint8_t(reply[1]) != function)
        return LinkError::WrongReply;
    bool answers = true;
    switch (function) {
    case kReadRegisters:
        // Bytes 4 and 5 of the request are the register count: 2 registers need a byte count of 4.
        // More than 127 registers cannot match, as the byte count is a single byte.
        answers = uint8_t(reply[2]) == 2 * word(req, 4);
        break;
    case kWriteRegister:
        // Only the address must match; the value may differ, and writeRegister returns what the
        // drive echoed.
        answers = word(reply, 2) == word(req, 2);
        break;
    case kWriteRegisters:
        answers = word(reply, 2) == word(req, 2) && word(reply, 4) == word(req, 4);
        break;
    case kCommandBuffer:
        // Status, item length and parameter count at least.
        answers = uint8_t(reply[2]) >= 5;
        break;
    default:
        break;
    }
    return answers ? LinkError::None : LinkError::WrongReply;
}

LinkError ModbusMaster::read(uint8_t station, uint16_t address, uint16_t count, QByteArray& reply)
{
    QByteArray req = request(station, kReadRegisters);
    appendWord(req, address);
    appendWord(req, count);
    return transact(req, reply);
}

QByteArray ModbusMaster::readFrame(uint8_t station, uint16_t address, uint16_t count)
{
    QByteArray reply;
    const LinkError e = read(station, address, count, reply);
    // An exception frame is handed on as well, so a non-empty result is not proof of register
    // data.
    return e == LinkError::None || e == LinkError::Exception ? reply : QByteArray();
}

bool ModbusMaster::readRegisters(uint8_t station, uint16_t address, uint16_t count,
                                 uint16_t* values)
{
    QByteArray reply;
    if (read(station, address, count, reply) != LinkError::None)
        return false;
    // Data starts after station, function and byte count, so register i lies at byte 3 + 2 * i.
    // The values array is written only on success and needs room for count words.
    for (int i = 0; i < count; ++i)
        values[i] = word(reply, 3 + 2 * i);
    return true;
}

std::optional<uint16_t> ModbusMaster::readRegister(uint8_t station, uint16_t address)
{
    uint16_t value = 0;
    if (!readRegisters(station, address, 1, &value))
        return std::nullopt;
    return value;
}

std::optional<uint32_t> ModbusMaster::readRegister32(uint8_t station, uint16_t address)
{
    uint16_t words[2] = {};
    if (!readRegisters(station, address, 2, words))
        return std::nullopt;
    // High word first: 0x0001 and 0x86A0 give 100000.
    return (uint32_t(words[0]) << 16) | words[1];
}

bool ModbusMaster::writeRegister32(uint8_t station, uint16_t address, uint32_t value)
{
    QByteArray data;
    appendWord(data, uint16_t(value >> 16));
    appendWord(data, uint16_t(value & 0xFFFF));
    return writeRegisters(station, address, data);
}

std::optional<uint16_t> ModbusMaster::writeRegister(uint8_t station, uint16_t address,
                                                    uint16_t value)
{
    QByteArray req = request(station, kWriteRegister);
    appendWord(req, address);
    appendWord(req, value);
    QByteArray reply;
    if (transact(req, reply) != LinkError::None)
        return std::nullopt;
    return word(reply, 4);
}

bool ModbusMaster::writeRegisters(uint8_t station, uint16_t address, const QByteArray& data)
{
    // An odd last byte is left out: 5 bytes make 2 registers and 4 data bytes sent. Fewer than 2
    // bytes, or too many registers, fail as BadArgument without touching the link.
    const int count = int(data.size() / 2);
    if (count == 0 || count > kMaxWriteCount) {
        m_lastError = int(LinkError::BadArgument);
        return false;
    }
    QByteArray req = request(station, kWriteRegisters);
    appendWord(req, address);
    appendWord(req, uint16_t(count));
    req.append(char(2 * count));
    req.append(data.left(2 * count));
    QByteArray reply;
    return transact(req, reply) == LinkError::None;
}

int ModbusMaster::commandBuffer(uint8_t station, uint16_t address, uint16_t code, uint16_t key,
                                uint8_t* buffer, int capacity)
{
    QByteArray req = request(station, kCommandBuffer);
    appendWord(req, address);
    appendWord(req, code);
    appendWord(req, key);
    QByteArray reply;
    if (transact(req, reply) != LinkError::None)
        return -1;
    // Checked before the copy, so a reply longer than capacity leaves the buffer untouched. The
    // copy takes the whole frame, check bytes included.
    if (reply.size() > capacity) {
        m_lastError = int(LinkError::WrongReply);
        return -1;
    }
    std::memcpy(buffer, reply.constData(), size_t(reply.size()));
    return int(reply.size());
}

bool ModbusMaster::probe(uint8_t station)
{
    QByteArray reply;
    const LinkError e = read(station, 0, 1, reply);
    // A refusal also proves that a drive is there, so register 0 need not be readable.
    return e == LinkError::None || e == LinkError::Exception;
}
