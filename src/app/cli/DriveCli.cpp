/*
 * Turns one command line into one command on a drive. Options are parsed into the port settings,
 * m_json and m_station; the remaining words name the command and its arguments, and a handler runs
 * it on a link that run() opens before and closes after. Results go to m_out and messages to
 * m_err, so a script can read one without the other, and the handlers' return value is the exit
 * status. Numbers are range-checked as long long before they are narrowed to the link's 8 and
 * 16-bit types.
 */
#include "cli/DriveCli.h"

#include "cli/DriveInfoReport.h"
#include "drivelink/CDriveLink.h"
#include "drivelink/DriveGlobals.h"
#include "drivelink/RtuFrame.h"
#include "paramdb/ParaDb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr int kSerialMode = 1;
constexpr int kDefaultTimeoutMs = 100;
constexpr int kLastSearchedStation = 63;

// Base 0 lets the prefix choose the base, so "0x1F" gives 31. The value is overwritten even when
// the result is false (0 for text that is no number), so callers may use it only after true.
bool number(const QString& text, long long low, long long high, long long& value)
{
    bool ok = false;
    value = text.trimmed().toLongLong(&ok, 0);
    return ok && value >= low && value <= high;
}

QString hex4(uint16_t v)
{
    // toUpper() applies to the digits and not to the prefix: 255 becomes "ff", then "00ff", then
    // "0x00FF".
    return QStringLiteral("0x") +
           QString::number(v, 16).rightJustified(4, QLatin1Char('0')).toUpper();
}

// Codes without a name of their own share one general word, which is why the caller prints the
// number beside it.
QString exceptionName(int code)
{
    switch (code) {
    case RtuFrame::kIllegalFunction:
        return QStringLiteral("illegal function");
    case RtuFrame::kIllegalDataAddress:
        return QStringLiteral("illegal data address");
    case RtuFrame::kIllegalDataValue:
        return QStringLiteral("illegal data value");
    default:
        return QStringLiteral("exception");
    }
}
} // namespace

QString DriveCli::helpText()
{
    return QStringLiteral(
        "Usage: vantro-cli [options] read ADDR [COUNT]\n"
        "       vantro-cli [options] write ADDR VALUE...\n"
        "       vantro-cli [options] find [FIRST[-LAST] | FIRST LAST]\n"
        "       vantro-cli [options] info\n"
        "\n"
        "  read    COUNT registers (default 1, at most 125) from ADDR\n"
        "  write   one value (function 0x06) or several from ADDR on (function 0x10)\n"
        "  find    the stations that answer, 0 … 63 unless a range is given\n"
        "  info    identify the drive: generation, versions, model, motor and its ratings,\n"
        "          the optional functions it offers\n"
        "Numbers are decimal or 0x hexadecimal; values may be negative (-1 = 0xFFFF).\n"
        "\n"
        "Options:\n"
        "  --port P       COM1 … COM9 (section SerialPorts of the settings file), a device\n"
        "                 path, tcp://host:port or sim (default COM1)\n"
        "  --baud B       baud rate (default 38400)\n"
        "  --station N    station number (default 1)\n"
        "  --timeout MS   reply time-out (default 100)\n"
        "  --json         print JSON\n"
        "  --help         this text\n"
        "Exit status: 0 done, 1 the drive did not answer or refused, 2 bad usage, 3 the port\n"
        "cannot be opened.\n");
}

// Returns the code it was given so that a caller can report and leave in one statement. With
// --json the message also goes to m_out as an error object, except for usage errors, which leave
// m_out untouched.
int DriveCli::fail(int code, const QString& message)
{
    m_err << "vantro-cli: " << message << Qt::endl;
    if (m_json && code != Usage)
        m_out << QJsonDocument(QJsonObject{{"error", message}}).toJson(QJsonDocument::Compact)
              << Qt::endl;
    return code;
}

int DriveCli::run(const QStringList& arguments)
{
    QString port = QStringLiteral("COM1");
    QString baud = QStringLiteral("38400");
    long long timeout = kDefaultTimeoutMs;
    QStringList rest;
    // Options may stand before or after the command, since whatever is no option is collected in
    // rest in its order. When an option is repeated, the last one wins.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Help ends the run at once, before a port is touched; arguments after it are not looked
        // at.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            m_out << helpText();
            return Ok;
        }
        if (a == QLatin1String("--json")) {
            m_json = true;
            continue;
        }
        if (a == QLatin1String("--port") || a == QLatin1String("--baud") ||
            a == QLatin1String("--station") || a == QLatin1String("--timeout")) {
            if (i + 1 >= arguments.size())
                return fail(Usage, a + QStringLiteral(" needs a value"));
            // Stepping i here consumes the value, so it is not parsed again as an option or a
            // command word.
            const QString v = arguments[++i];
            long long n = 0;
            if (a == QLatin1String("--port")) {
                port = v;
            } else if (a == QLatin1String("--baud")) {
                if (!number(v, 1, 10'000'000, n))
                    return fail(Usage,
                                QStringLiteral("--baud: expected a baud rate, got \"%1\"").arg(v));
                // ConfigCom takes the rate as text, so the checked number is written back in
                // decimal: "0x9600" is passed on as "38400".
                baud = QString::number(n);
            } else if (a == QLatin1String("--station")) {
                if (!number(v, 0, 255, n))
                    return fail(Usage,
                                QStringLiteral("--station: expected 0 … 255, got \"%1\"").arg(v));
                m_station = int(n);
            } else {
                if (!number(v, 1, 600'000, n))
                    return fail(
                        Usage,
                        QStringLiteral("--timeout: expected milliseconds, got \"%1\"").arg(v));
                timeout = n;
            }
            continue;
        }
        // Only a double dash marks an option. A single dash has to pass through to rest, or "write
        // 0x10 -1" could not carry its negative value.
        if (a.startsWith(QLatin1String("--")))
            return fail(Usage, QStringLiteral("unknown option %1 (see --help)").arg(a));
        rest.append(a);
    }
    if (rest.isEmpty())
        return fail(Usage, QStringLiteral("no command (read, write or find; see --help)"));
    const QString verb = rest.takeFirst();
    // Checked before the link is opened, so a mistyped command does not touch the port.
    if (verb != QLatin1String("read") && verb != QLatin1String("write") &&
        verb != QLatin1String("find") && verb != QLatin1String("info"))
        return fail(Usage, QStringLiteral("unknown command \"%1\" (see --help)").arg(verb));

    CDriveLink link;
    // The mode has to be set before the time-out and Open(): in the link's initial mode 0 both
    // answer 0 without reaching the serial library.
    link.SetLinkMode(kSerialMode);
    link.ConfigCom(port, baud, QStringLiteral("8"), QStringLiteral("NONE"), QStringLiteral("2"));
    (void)link.SetReceiveTimeOut(int(timeout));
    if (!link.Open()) {
        const QString device = CDriveLink::deviceForPort(port);
        // The device is added only when the port name was mapped to something else: COM1 may show
        // as "COM1 (/dev/ttyS0)", while a device path is shown once.
        const QString which =
            device == port.trimmed() ? port : QStringLiteral("%1 (%2)").arg(port, device);
        return fail(CannotOpen,
                    QStringLiteral("cannot open %1: %2").arg(which, link.lastOpenError()));
    }
    // The handlers check their own arguments, and they return to this point on failure too, so
    // that Close() runs whatever the outcome.
    int code = Ok;
    if (verb == QLatin1String("read"))
        code = read(link, rest);
    else if (verb == QLatin1String("write"))
        code = write(link, rest);
    else if (verb == QLatin1String("info"))
        code = info(link, rest);
    else
        code = find(link, rest);
    link.Close();
    return code;
}

int DriveCli::read(CDriveLink& link, const QStringList& args)
{
    long long address = 0;
    long long count = 1;
    if (args.isEmpty() || args.size() > 2 || !number(args[0], 0, 0xFFFF, address) ||
        (args.size() == 2 && !number(args[1], 1, RtuFrame::kMaxReadCount, count)))
        return fail(Usage, QStringLiteral(
                               "read ADDR [COUNT]: an address 0 … 0xFFFF and 1 … 125 registers"));
    // The last register is address + count - 1. Address 0xFFFF with count 1 gives 0x10000 and
    // passes; with count 2 it gives 0x10001 and is refused, as the second address would not fit 16
    // bits.
    if (address + count > 0x10000)
        return fail(Usage, QStringLiteral("read: the registers end past 0xFFFF"));
    const QByteArray reply =
        link.ReadBigData(uint8_t(m_station), uint16_t(address), uint16_t(count));
    // An exception is told from data by its length: a Modbus RTU exception frame has 5 bytes,
    // while a reply with one register already has 7. Byte 2, after station and function, holds the
    // exception code.
    if (reply.size() == RtuFrame::kExceptionLength)
        return fail(DriveFailed, QStringLiteral("station %1 refused to read %2: exception %3 (%4)")
                                     .arg(m_station)
                                     .arg(hex4(uint16_t(address)))
                                     .arg(uint8_t(reply[2]))
                                     .arg(exceptionName(uint8_t(reply[2]))));
    // Station, function, byte count and a two-byte checksum make the 5; two registers therefore
    // need 9 bytes. The empty array of a failed transfer is caught here as well.
    if (reply.size() < 5 + 2 * count)
        return fail(DriveFailed, QStringLiteral("station %1 gave no valid answer: %2")
                                     .arg(m_station)
                                     .arg(link.lastErrorText()));
    QJsonArray values;
    for (int i = 0; i < count; ++i) {
        // Register data starts after the three header bytes, so register 0 is at bytes 3 and 4,
        // and register 1 at bytes 5 and 6.
        const uint16_t v = RtuFrame::word(reply, 3 + 2 * i);
        values.append(v);
        if (!m_json)
            m_out << hex4(uint16_t(address + i)) << " = " << v << " (" << hex4(v) << ")\n";
    }
    if (m_json)
        m_out << QJsonDocument(
                     QJsonObject{{"station", m_station}, {"address", address}, {"values", values}})
                     .toJson(QJsonDocument::Compact)
              << '\n';
    m_out.flush();
    return Ok;
}

int DriveCli::write(CDriveLink& link, const QStringList& args)
{
    long long address = 0;
    if (args.size() < 2 || !number(args[0], 0, 0xFFFF, address))
        return fail(
            Usage,
            QStringLiteral("write ADDR VALUE...: an address 0 … 0xFFFF and at least one value"));
    const int count = int(args.size() - 1);
    // The sum may reach 0x10000 but not pass it: two values at 0xFFFE end exactly at 0xFFFF.
    if (count > RtuFrame::kMaxWriteCount || address + count > 0x10000)
        return fail(Usage, QStringLiteral("write: at most 123 values, ending at 0xFFFF"));
    QByteArray data;
    QJsonArray written;
    // The whole list is converted before anything is sent, so a bad value at the end leaves the
    // drive unwritten.
    for (int i = 1; i < args.size(); ++i) {
        long long v = 0;
        if (!number(args[i], -32768, 0xFFFF, v))
            return fail(Usage, QStringLiteral("write: \"%1\" is no 16-bit value").arg(args[i]));
        // The accepted range covers signed and unsigned notation of the same register: -1 and
        // 65535 both become 0xFFFF. The JSON output lists the unsigned form, 65535 for either.
        RtuFrame::appendWord(data, uint16_t(v));
        written.append(int(uint16_t(v)));
    }
    bool ok = false;
    if (count == 1) {
        // The link returns a short, so the comparison needs a short too: 0xFFFF is compared as -1.
        // Success takes both the same value coming back and a last error of 0.
        const short value = short(RtuFrame::word(data, 0));
        ok = link.WriteAddressValue(uint8_t(m_station), uint16_t(address), value) == value &&
             link.GetLastErrors() == 0;
    } else {
        // A block write counts as done only when the link reports the full number of registers.
        ok = link.WriteBigData(uint8_t(m_station), uint16_t(address), uint16_t(count), data) ==
             count;
    }
    if (!ok)
        return fail(DriveFailed, QStringLiteral("station %1 did not take the write at %2: %3")
                                     .arg(m_station)
                                     .arg(hex4(uint16_t(address)))
                                     .arg(link.lastErrorText()));
    if (m_json)
        m_out << QJsonDocument(QJsonObject{{"station", m_station},
                                           {"address", address},
                                           {"written", written}})
                     .toJson(QJsonDocument::Compact)
              << '\n';
    else
        m_out << "wrote " << count << (count == 1 ? " register" : " registers") << " at "
              << hex4(uint16_t(address)) << '\n';
    m_out.flush();
    return Ok;
}

int DriveCli::info(CDriveLink& link, const QStringList& args)
{
    if (!args.isEmpty())
        return fail(Usage, QStringLiteral("info takes no arguments"));
    // Motor ratings come from the parameter database beside the program; without it the
    // rest is still reported.
    ParaDb::instance().openAtStartup();
    // collect() has no station parameter and reads this global instead, so it must be set before
    // the call; --station would otherwise have no effect on the report.
    StationNo = uint8_t(m_station);
    link.SetCurrentUseMode(1);
    const DriveInfoReport report = DriveInfoReport::collect(link);
    if (!report.answered)
        return fail(DriveFailed, QStringLiteral("no drive answered at station %1: %2")
                                     .arg(m_station)
                                     .arg(link.lastErrorText()));
    if (m_json)
        m_out << QJsonDocument(report.json).toJson(QJsonDocument::Compact) << '\n';
    else
        m_out << report.text;
    m_out.flush();
    return Ok;
}

// The argument forms all reduce to an inclusive range: none gives 0 to 63, "5" gives 5 to 5, and
// "3-7" or "3 7" gives 3 to 7. A range with first above last is a usage error.
int DriveCli::find(CDriveLink& link, const QStringList& args)
{
    long long first = 0;
    long long last = kLastSearchedStation;
    bool ok = true;
    if (args.size() == 1 && args[0].contains('-')) {
        const QStringList range = args[0].split('-');
        // "-5" splits into an empty text and "5", and number() rejects the empty part; "1-2-3"
        // fails on its three parts.
        ok = range.size() == 2 && number(range[0], 0, 255, first) && number(range[1], 0, 255, last);
    } else if (args.size() == 1) {
        ok = number(args[0], 0, 255, first);
        last = first;
    } else if (args.size() == 2) {
        ok = number(args[0], 0, 255, first) && number(args[1], 0, 255, last);
    } else if (!args.isEmpty()) {
        ok = false;
    }
    if (!ok || first > last)
        return fail(Usage, QStringLiteral("find [FIRST[-LAST] | FIRST LAST]: stations 0 … 255"));
    QJsonArray found;
    // The counter is wider than a station number on purpose: a uint8_t would wrap from 255 to 0
    // and the loop to 255 would not end.
    for (long long s = first; s <= last; ++s) {
        // FindDrive answers 0 for a station that was found.
        if (link.FindDrive(uint8_t(s), 0) == 0) {
            found.append(int(s));
            // endl flushes, so a hit shows while the search is still running.
            if (!m_json)
                m_out << "found station " << s << Qt::endl;
        }
    }
    if (m_json)
        m_out << QJsonDocument(QJsonObject{{"found", found}}).toJson(QJsonDocument::Compact)
              << '\n';
    m_out.flush();
    if (found.isEmpty()) {
        // Written directly rather than through fail(): in JSON mode the empty "found" list is
        // already out, and fail() would add a second object after it.
        m_err << "vantro-cli: no drive answered at stations " << first << " … " << last << Qt::endl;
        return DriveFailed;
    }
    return Ok;
}
