/*
 * Plays the part of a Modbus drive: a request frame goes in and the reply comes out, with a drawn
 * fault applied to what the wire carries. respond checks the frame, completes a command whose time
 * is up, lets handle build the reply from the register store, then adds check bytes and draws the
 * fault. No thread or timer runs here, so a command completes only when a request arrives. Public
 * methods take the one mutex, which is not recursive, so the private helpers, hooks and actions
 * that run under it must not call them.
 */
#include "SimDrive.h"

#include "drivelink/RtuFrame.h"
#include "shell/Clock.h"

#include <QFile>
#include <QSaveFile>

using namespace RtuFrame;

namespace {
QByteArray exceptionReply(const QByteArray& request, uint8_t code)
{
    QByteArray r;
    r.append(request[0]);
    r.append(char(uint8_t(request[1]) | kExceptionFlag));
    r.append(char(code));
    return r;
}

// Status, length, count and payload of a 0x41 reply.
QByteArray bufferBody(uint8_t status, uint16_t length, uint16_t count, const QByteArray& payload)
{
    QByteArray body;
    body.append(char(status));
    appendWord(body, length);
    appendWord(body, count);
    body.append(payload);
    return body;
}
} // namespace

SimDrive::SimDrive()
{
    reset();
}

void SimDrive::reset()
{
    const std::lock_guard lock(m_mutex);
    m_store.clear();
    m_store.removeHooks();
    m_station = 1;
    m_identity = SimIdentity::laterGeneration();
    m_identity.apply(m_store);
    m_faults = SimFaults();
    m_random.seed(m_faults.seed);
    m_answered = 0;
    m_commandDelayMs = kDefaultCommandDelayMs;
    m_commandPending = false;
    m_commandCode = 0;
    m_actions.clear();
    // Runs from respond with the mutex already held, so it calls the Locked form; saveState would
    // lock it again.
    m_actions[kStoreParameters] = [this](RegisterStore&) { (void)saveStateLocked(nullptr); };
    m_bufferHandler = nullptr;
    m_commandRegisters.clear();
    m_nonVolatile = {{0, kParameterCount - 1}};
    m_stateFile.clear();
    installHooks();
}

void SimDrive::installHooks()
{
    // A write hook replaces the plain store, so the word is set here. Clearing the done register
    // keeps a polling master from taking the last command's completion for this one. A second
    // command written before the first is due takes its place and restarts the time.
    m_store.onWrite(kCommandRegister, kCommandRegister, [this](uint16_t address, uint16_t value) {
        m_store.set(address, value);
        m_store.set(kDoneRegister, 0);
        m_commandPending = true;
        m_commandCode = value;
        m_commandStart = tickMs();
        return uint8_t(0);
    });
    m_store.onRead(SimIdentity::kFeatureMask, SimIdentity::kFeatureMask,
                   [this](uint16_t, uint16_t&) {
                       return m_identity.hasFeatureRegister ? uint8_t(0) : kIllegalDataAddress;
                   });
}

// Called for each accepted request, since no timer fires. With a delay of 300 and a command
// written at tick 1000, a request at 1299 finds it pending and one at 1300 completes it.
void SimDrive::completeCommandIfDue()
{
    if (!m_commandPending || tickMs() - m_commandStart < m_commandDelayMs)
        return;
    m_commandPending = false;
    const auto action = m_actions.find(m_commandCode);
    if (action != m_actions.end() && action->second)
        action->second(m_store);
    m_store.set(kDoneRegister, kDone);
}

SimDrive::Reply SimDrive::respond(const QByteArray& request)
{
    const std::lock_guard lock(m_mutex);
    Reply reply;
    // Four bytes are the least: station, function and two check bytes. A bad or foreign frame gets
    // an empty reply, that is silence, and is not counted.
    if (request.size() < 4 || !crcOk(request) || uint8_t(request[0]) != m_station)
        return reply;
    // Comes before handle, so that this very request can already read the done word, and before
    // the silence test, so a silent drive still finishes its command.
    completeCommandIfDue();
    // A limit of 3 answers three requests and ignores the fourth; a negative limit turns this off.
    if (m_faults.silentAfter >= 0 && m_answered >= m_faults.silentAfter)
        return reply;
    ++m_answered;
    reply.frame = withCrc(handle(request.chopped(2)));
    reply.wire = reply.frame;
    reply.fault = drawFault();
    switch (reply.fault) {
    case SimFaults::Kind::None:
        break;
    case SimFaults::Kind::Drop:
        reply.wire.clear();
        break;
    case SimFaults::Kind::Late:
        reply.delayMs = m_faults.lateMs;
        break;
    case SimFaults::Kind::CorruptCrc:
        reply.wire[reply.wire.size() - 1] = char(reply.wire.back() ^ 0x5A);
        break;
    case SimFaults::Kind::Garbage:
        reply.wire = garbage(int(reply.frame.size()));
        break;
    case SimFaults::Kind::Partial:
        reply.wire.truncate(reply.frame.size() / 2);
        break;
    case SimFaults::Kind::WrongStation: {
        // The check bytes are made anew for the changed station, so the station is the only thing
        // wrong with the frame.
        QByteArray other = reply.frame.chopped(2);
        other[0] = char(m_station + 1);
        reply.wire = withCrc(other);
        break;
    }
    case SimFaults::Kind::Endless:
        // The first part of the stream; a wire front end goes on for endlessMs.
        reply.wire = garbage(kMaxFrameLength);
        break;
    }
    return reply;
}

InProcessReply SimDrive::exchange(const QByteArray& request)
{
    const Reply r = respond(request);
    return {r.wire, r.delayMs};
}

// One random number is laid against the running sum of the odds. With dropReply 0.1 and lateReply
// 0.2, a draw of 0.05 gives Drop, 0.25 gives Late and 0.5 gives None. If the odds add up to more
// than 1, the later kinds in the list lose some or all of their share.
SimFaults::Kind SimDrive::drawFault()
{
    const std::pair<double, SimFaults::Kind> odds[] = {
        {m_faults.dropReply, SimFaults::Kind::Drop},
        {m_faults.lateReply, SimFaults::Kind::Late},
        {m_faults.corruptCrc, SimFaults::Kind::CorruptCrc},
        {m_faults.garbageReply, SimFaults::Kind::Garbage},
        {m_faults.partialReply, SimFaults::Kind::Partial},
        {m_faults.wrongStation, SimFaults::Kind::WrongStation},
        {m_faults.endlessReply, SimFaults::Kind::Endless},
    };
    double total = 0;
    for (const auto& [p, kind] : odds)
        total += p;
    if (total <= 0)
        return SimFaults::Kind::None;
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(m_random);
    double edge = 0;
    for (const auto& [p, kind] : odds) {
        edge += p;
        if (p > 0 && u < edge)
            return kind;
    }
    return SimFaults::Kind::None;
}

QByteArray SimDrive::garbage(int length)
{
    QByteArray bytes(length, 0);
    for (auto& b : bytes)
        b = char(m_random() & 0xFF);
    // Random bytes could pass the check by chance; flipping one bit makes sure they don't.
    if (crcOk(bytes))
        bytes[length - 1] = char(bytes[length - 1] ^ 0x01);
    return bytes;
}

QByteArray SimDrive::handle(const QByteArray& req)
{
    const uint8_t function = uint8_t(req[1]);
    QByteArray reply = req.left(2);
    switch (function) {
    case kReadRegisters: {
        if (req.size() != 6)
            return exceptionReply(req, kIllegalDataValue);
        const uint16_t address = word(req, 2);
        const int count = word(req, 4);
        if (count < 1 || count > kMaxReadCount)
            return exceptionReply(req, kIllegalDataValue);
        // The sum is an int and cannot wrap: address 0xFFFF with count 1 gives 0x10000 and passes,
        // count 2 is refused.
        if (address + count > 0x10000)
            return exceptionReply(req, kIllegalDataAddress);
        reply.append(char(2 * count));
        for (int i = 0; i < count; ++i) {
            uint16_t value = 0;
            if (const uint8_t e = m_store.read(uint16_t(address + i), value))
                return exceptionReply(req, e);
            appendWord(reply, value);
        }
        return reply;
    }
    case kWriteRegister: {
        if (req.size() != 6)
            return exceptionReply(req, kIllegalDataValue);
        if (const uint8_t e = m_store.write(word(req, 2), word(req, 4)))
            return exceptionReply(req, e);
        return req;
    }
    case kWriteRegisters: {
        const uint16_t address = word(req, 2);
        // A request too short to hold the count gets 0, which fails the next test before req[6] is
        // read.
        const int count = req.size() >= 7 ? word(req, 4) : 0;
        if (count < 1 || count > kMaxWriteCount || uint8_t(req[6]) != 2 * count ||
            req.size() != 7 + 2 * count)
            return exceptionReply(req, kIllegalDataValue);
        if (address + count > 0x10000)
            return exceptionReply(req, kIllegalDataAddress);
        for (int i = 0; i < count; ++i) {
            // Registers written before a refused one keep their new values.
            if (const uint8_t e = m_store.write(uint16_t(address + i), word(req, 7 + 2 * i)))
                return exceptionReply(req, e);
        }
        return req.left(6);
    }
    case kCommandBuffer: {
        if (req.size() != 8)
            return exceptionReply(req, kIllegalDataValue);
        const QByteArray body = commandBuffer(word(req, 2), word(req, 4), word(req, 6));
        reply.append(char(body.size()));
        reply.append(body);
        return reply;
    }
    default:
        return exceptionReply(req, kIllegalFunction);
    }
}

// An installed handler answers for every key, the two built-in ones included. address matters only
// to such a handler.
QByteArray SimDrive::commandBuffer(uint16_t address, uint16_t code, uint16_t key)
{
    if (m_bufferHandler)
        return m_bufferHandler(m_store, address, code, key);
    if (key == kRegisterReadKey) {
        const auto it = m_commandRegisters.find(code);
        // An unset code reads as 0. The value goes out high word first: 0x00012345 as 0x0001,
        // 0x2345.
        const uint32_t value = it == m_commandRegisters.end() ? 0 : it->second;
        QByteArray payload;
        appendWord(payload, uint16_t(value >> 16));
        appendWord(payload, uint16_t(value & 0xFFFF));
        return bufferBody(0, 2, 1, payload);
    }
    if (key == kProgramQueryKey) {
        QByteArray payload;
        appendWord(payload, m_store.get(code));
        return bufferBody(0, 1, 0, payload);
    }
    return bufferBody(1, 0, 0, {});
}

void SimDrive::setStation(uint8_t station)
{
    const std::lock_guard lock(m_mutex);
    m_station = station;
}

uint8_t SimDrive::station() const
{
    const std::lock_guard lock(m_mutex);
    return m_station;
}

void SimDrive::setIdentity(const SimIdentity& identity)
{
    const std::lock_guard lock(m_mutex);
    m_identity = identity;
    m_identity.apply(m_store);
}

SimIdentity SimDrive::identity() const
{
    const std::lock_guard lock(m_mutex);
    return m_identity;
}

// Seeding and counting start over, so the same settings give the same faults for the same
// requests, and silentAfter counts from here.
void SimDrive::setFaults(const SimFaults& faults)
{
    const std::lock_guard lock(m_mutex);
    m_faults = faults;
    m_random.seed(faults.seed);
    m_answered = 0;
}

SimFaults SimDrive::faults() const
{
    const std::lock_guard lock(m_mutex);
    return m_faults;
}

void SimDrive::setCommandDelayMs(int ms)
{
    const std::lock_guard lock(m_mutex);
    m_commandDelayMs = ms;
}

int SimDrive::commandDelayMs() const
{
    const std::lock_guard lock(m_mutex);
    return m_commandDelayMs;
}

void SimDrive::onCommand(uint16_t code, CommandAction action)
{
    const std::lock_guard lock(m_mutex);
    // Replaces an earlier action for the code; for kStoreParameters that includes the built-in one
    // that writes the state file.
    m_actions[code] = std::move(action);
}

void SimDrive::setCommandBufferHandler(CommandBufferHandler handler)
{
    const std::lock_guard lock(m_mutex);
    m_bufferHandler = std::move(handler);
}

void SimDrive::setCommandRegister(uint16_t code, uint32_t value)
{
    const std::lock_guard lock(m_mutex);
    m_commandRegisters[code] = value;
}

// Reads the store directly: no hook runs, and a command that is due is not completed.
uint16_t SimDrive::reg(uint16_t address) const
{
    const std::lock_guard lock(m_mutex);
    return m_store.get(address);
}

void SimDrive::setReg(uint16_t address, uint16_t value)
{
    const std::lock_guard lock(m_mutex);
    m_store.set(address, value);
}

int SimDrive::requestsAnswered() const
{
    const std::lock_guard lock(m_mutex);
    return m_answered;
}

void SimDrive::addNonVolatileRange(uint16_t first, uint16_t last)
{
    const std::lock_guard lock(m_mutex);
    m_nonVolatile.emplace_back(first, last);
}

// A missing file is success. Lines are stored as they are read, so those before a bad line have
// taken effect when this returns false.
bool SimDrive::setStateFile(const QString& path, QString* error)
{
    const std::lock_guard lock(m_mutex);
    m_stateFile = path;
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // One "address=value" line per register, as in the program's parameter files.
    int line = 0;
    while (!file.atEnd()) {
        ++line;
        const QByteArray text = file.readLine().trimmed();
        if (text.isEmpty() || text.startsWith('#'))
            continue;
        const int eq = int(text.indexOf('='));
        bool okAddress = false;
        bool okValue = false;
        // Base 0 accepts 0x prefixes, and values may be signed or unsigned words: "0x10=-1" stores
        // 0xFFFF in register 16.
        const uint address = eq > 0 ? text.left(eq).trimmed().toUInt(&okAddress, 0) : 0;
        const int value = eq > 0 ? text.mid(eq + 1).trimmed().toInt(&okValue, 0) : 0;
        if (!okAddress || !okValue || address > 0xFFFF || value < -32768 || value > 65535) {
            if (error)
                *error = QStringLiteral("%1:%2: expected address=value").arg(path).arg(line);
            return false;
        }
        m_store.set(uint16_t(address), uint16_t(value));
    }
    return true;
}

bool SimDrive::saveState(QString* error)
{
    const std::lock_guard lock(m_mutex);
    return saveStateLocked(error);
}

// The caller must hold the mutex. Without a state file there is nothing to do, which counts as
// success.
bool SimDrive::saveStateLocked(QString* error)
{
    if (m_stateFile.isEmpty())
        return true;
    // QSaveFile writes to a temporary file until commit(), so a failed write leaves the old state
    // file as it was.
    QSaveFile file(m_stateFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = m_stateFile + QStringLiteral(": ") + file.errorString();
        return false;
    }
    file.write("# non-volatile area of the simulated drive: address=value\n");
    for (const auto& [first, last] : m_nonVolatile) {
        // The counter is an int because a uint16_t would wrap at last = 0xFFFF and never end the
        // loop.
        for (int a = first; a <= last; ++a)
            file.write(QByteArray::number(a) + '=' + QByteArray::number(m_store.get(uint16_t(a))) +
                       '\n');
    }
    if (!file.commit()) {
        if (error)
            *error = m_stateFile + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}
