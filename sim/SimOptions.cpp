/*
 * Turns the command line into a SimOptions and holds the help text. The parser walks the arguments
 * once, left to right, and stops at the first error or at the help option. Small converters check
 * numbers, probabilities and versions against their ranges. Identity values are collected apart,
 * with a flag for each, and laid over the defaults of the chosen generation after the loop, so the
 * options may come in any order. The choice of front end is settled last.
 */
#include "SimOptions.h"

#include <QRegularExpression>
#include <cmath>

namespace {
// Base 0 follows the C prefixes: "0x10" is 16 and "010" is 8. value is written even when the
// result is false, so callers use it only after true.
bool toInt(const QString& text, long long low, long long high, long long& value)
{
    bool ok = false;
    value = text.trimmed().toLongLong(&ok, 0);
    return ok && value >= low && value <= high;
}

// "0.05", "5%".
bool toProbability(const QString& text, double& value)
{
    QString t = text.trimmed();
    const bool percent = t.endsWith('%');
    if (percent)
        t.chop(1);
    bool ok = false;
    value = t.toDouble(&ok);
    if (percent)
        value /= 100.0;
    // The range is checked after the division: "5%" gives 0.05, while "150%" and a bare "5" fail.
    // "nan" converts without an error but fails both comparisons.
    return ok && value >= 0.0 && value <= 1.0;
}

// "2.20" -> 220.
bool toVersion(const QString& text, int16_t& value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Checked before the cast, since the scaled value must fit int16_t: "330" would need 33000 and
    // is refused.
    if (!ok || v * 100 < -32768 || v * 100 > 32767)
        return false;
    // Rounded because the product can fall just below the whole number: 1.15 * 100 is
    // 114.99999999999999, which a plain cast would turn into 114.
    value = int16_t(std::lround(v * 100));
    return true;
}
} // namespace

// The defaults named in this text are typed in by hand. They repeat the member initialisers of
// SimOptions, SimFaults and SimIdentity and have to be changed together with them.
QString SimOptions::helpText()
{
    return QStringLiteral(
        "Usage: vantro-sim [options]\n"
        "A simulated servo drive answering Modbus RTU on a pseudo-terminal and/or Modbus TCP.\n"
        "\n"
        "Front ends (default: --pty):\n"
        "  --pty                 serve on a new pseudo-terminal; prints \"pty <path>\"\n"
        "  --link PATH           with --pty: keep a symbolic link PATH to it\n"
        "  --tcp [HOST:]PORT     serve Modbus TCP (loopback by default; port 0: any free port);\n"
        "                        prints \"tcp <host>:<port>\"\n"
        "  --baud B              behave as a line at B baud (11 bits a character)\n"
        "\n"
        "Drive:\n"
        "  --station N           station number, 0 … 247 (default 1)\n"
        "  --state FILE          non-volatile area: read at start, written by the store command\n"
        "  --command-delay MS    time until a drive command completes (default 300)\n"
        "  --generation 1|2      drive generation (default 2; 1 takes first-generation defaults)\n"
        "  --model TEXT          model name of a later drive (default TV-BK)\n"
        "  --version V           software version, e.g. 2.20\n"
        "  --soft-version N      register 0xFFE6 (200 … 10000 on later drives)\n"
        "  --motor N             motor code (register 0x184)\n"
        "  --drive-info N        first generation: register 0x183\n"
        "  --features MASK|none  feature mask (register 0xFFC0); none: the register is missing\n"
        "\n"
        "Faults (probabilities 0 … 1 or percentages, drawn for every answered request):\n"
        "  --drop-reply P        no reply\n"
        "  --late-reply P        reply after --late-ms MS (default 75)\n"
        "  --corrupt-crc P       wrong check bytes\n"
        "  --garbage-reply P     random bytes instead of the reply\n"
        "  --partial-reply P     half a reply\n"
        "  --wrong-station P     a reply from another station\n"
        "  --endless-reply P     random bytes for --endless-ms MS (default 300)\n"
        "  --silent-after N      answer N requests, then none\n"
        "  --seed N              seed of the fault draws (default 1)\n"
        "\n"
        "  --help                this text\n"
        "Runs until interrupted.\n");
}

// error must point to a string, as every failure writes to it. After false, o holds whatever was
// parsed before the error and is not a usable set of options.
bool SimOptions::parse(const QStringList& arguments, SimOptions& o, QString* error)
{
    o = SimOptions();
    bool generationSet = false;
    int generation = 2;
    SimIdentity id; // the values given, applied over the generation's defaults
    // These tell a given value from the initial one in id, which belongs to generation 2. Without
    // them "--generation 1" alone would end up with soft version 220 instead of 0.
    bool model = false, version = false, soft = false, motor = false, info = false,
         features = false;

    // Returns false so that reporting an error and leaving parse is one statement.
    auto fail = [&](const QString& text) {
        *error = text;
        return false;
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments[i];
        // Takes the next argument whatever it looks like and moves i past it. So "--motor -3"
        // works although the value begins with a dash.
        auto value = [&](QString& out) {
            if (i + 1 >= arguments.size())
                return false;
            out = arguments[++i];
            return true;
        };
        QString v;
        long long n = 0;
        // Stays null except for the options that set a fault probability. Those only choose the
        // field here, and the shared check after the chain converts v into it.
        double* probability = nullptr;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            // Leaves at once: later arguments are not looked at, and the defaults after the loop
            // are not applied, so pty may still be false. An error before this argument still
            // wins.
            o.help = true;
            return true;
        } else if (arg == QLatin1String("--pty")) {
            o.pty = true;
            continue;
        }
        if (!arg.startsWith(QLatin1String("--")))
            return fail(QStringLiteral("unexpected argument \"%1\"").arg(arg));
        // Options without a value have to be handled above this point; the chain below relies on v
        // being filled.
        if (!value(v))
            return fail(QStringLiteral("%1 needs a value").arg(arg));

        if (arg == QLatin1String("--link")) {
            o.link = v;
        } else if (arg == QLatin1String("--tcp")) {
            // Split at the last colon, so the host may contain colons: "::1:502" is host "::1" and
            // port 502. Without a colon the index is -1, the whole text is the port and the host
            // stays as it was. An empty host, as in ":502", is refused.
            const int colon = int(v.lastIndexOf(':'));
            if (colon >= 0)
                o.tcpHost = v.left(colon);
            if (!toInt(v.mid(colon + 1), 0, 65535, n) || (colon >= 0 && o.tcpHost.isEmpty()))
                return fail(QStringLiteral("--tcp: expected [HOST:]PORT, got \"%1\"").arg(v));
            o.tcp = true;
            o.tcpPort = uint16_t(n);
        } else if (arg == QLatin1String("--station")) {
            if (!toInt(v, 0, 247, n))
                return fail(QStringLiteral("--station: expected 0 … 247, got \"%1\"").arg(v));
            o.station = uint8_t(n);
        } else if (arg == QLatin1String("--baud")) {
            // The field's default of 0 lies outside the accepted range, so 0 there means the
            // option was not given.
            if (!toInt(v, 1, 10'000'000, n))
                return fail(QStringLiteral("--baud: expected a positive rate, got \"%1\"").arg(v));
            o.baud = int(n);
        } else if (arg == QLatin1String("--state")) {
            o.stateFile = v;
        } else if (arg == QLatin1String("--command-delay")) {
            if (!toInt(v, 0, 3'600'000, n))
                return fail(
                    QStringLiteral("--command-delay: expected milliseconds, got \"%1\"").arg(v));
            o.commandDelayMs = int(n);
        } else if (arg == QLatin1String("--generation")) {
            if (!toInt(v, 1, 2, n))
                return fail(QStringLiteral("--generation: expected 1 or 2, got \"%1\"").arg(v));
            generation = int(n);
            generationSet = true;
        } else if (arg == QLatin1String("--model")) {
            // The pattern is matched against v and not against name, because toLatin1 may replace
            // a character it cannot hold by a question mark, which would pass as printable. The
            // text is not trimmed, so spaces count towards the length.
            const QByteArray name = v.toLatin1();
            if (name.size() > SimIdentity::kModelNameLength ||
                !QRegularExpression(QStringLiteral("^[\\x20-\\x7E]*$")).match(v).hasMatch())
                return fail(QStringLiteral("--model: at most 32 printable ASCII characters"));
            id.modelName = name;
            model = true;
        } else if (arg == QLatin1String("--version")) {
            if (!toVersion(v, id.version))
                return fail(
                    QStringLiteral("--version: expected a version like 2.20, got \"%1\"").arg(v));
            version = true;
        } else if (arg == QLatin1String("--soft-version")) {
            if (!toInt(v, 0, 65535, n))
                return fail(
                    QStringLiteral("--soft-version: expected 0 … 65535, got \"%1\"").arg(v));
            id.softVersion = uint16_t(n);
            soft = true;
        } else if (arg == QLatin1String("--motor")) {
            if (!toInt(v, -32768, 32767, n))
                return fail(QStringLiteral("--motor: expected a motor code, got \"%1\"").arg(v));
            id.motorCode = int16_t(n);
            motor = true;
        } else if (arg == QLatin1String("--drive-info")) {
            if (!toInt(v, 0, 65535, n))
                return fail(QStringLiteral("--drive-info: expected 0 … 0xFFFF, got \"%1\"").arg(v));
            id.driveInfo = uint16_t(n);
            info = true;
        } else if (arg == QLatin1String("--features")) {
            if (v == QLatin1String("none")) {
                id.hasFeatureRegister = false;
                id.featureMask = 0;
            } else if (!toInt(v, 0, 65535, n)) {
                return fail(
                    QStringLiteral("--features: expected a mask or none, got \"%1\"").arg(v));
            } else {
                id.featureMask = uint16_t(n);
            }
            features = true;
        } else if (arg == QLatin1String("--late-ms") || arg == QLatin1String("--endless-ms")) {
            // Both durations share one check, with an hour as the upper limit; the option's name
            // then picks the field.
            if (!toInt(v, 0, 3'600'000, n))
                return fail(QStringLiteral("%1: expected milliseconds, got \"%2\"").arg(arg, v));
            (arg == QLatin1String("--late-ms") ? o.faults.lateMs : o.faults.endlessMs) = int(n);
        } else if (arg == QLatin1String("--silent-after")) {
            // The upper bound keeps the count within int. Negative counts are refused, so "no
            // limit" is had only by leaving the option out.
            if (!toInt(v, 0, 1LL << 30, n))
                return fail(QStringLiteral("--silent-after: expected a count, got \"%1\"").arg(v));
            o.faults.silentAfter = int(n);
        } else if (arg == QLatin1String("--seed")) {
            if (!toInt(v, 0, 0xFFFFFFFFLL, n))
                return fail(QStringLiteral("--seed: expected a number, got \"%1\"").arg(v));
            o.faults.seed = uint32_t(n);
        } else if (arg == QLatin1String("--drop-reply")) {
            probability = &o.faults.dropReply;
        } else if (arg == QLatin1String("--late-reply")) {
            probability = &o.faults.lateReply;
        } else if (arg == QLatin1String("--corrupt-crc")) {
            probability = &o.faults.corruptCrc;
        } else if (arg == QLatin1String("--garbage-reply")) {
            probability = &o.faults.garbageReply;
        } else if (arg == QLatin1String("--partial-reply")) {
            probability = &o.faults.partialReply;
        } else if (arg == QLatin1String("--wrong-station")) {
            probability = &o.faults.wrongStation;
        } else if (arg == QLatin1String("--endless-reply")) {
            probability = &o.faults.endlessReply;
        } else {
            return fail(QStringLiteral("unknown option %1 (see --help)").arg(arg));
        }
        if (probability && !toProbability(v, *probability))
            return fail(
                QStringLiteral("%1: expected a probability 0 … 1 or a percentage, got \"%2\"")
                    .arg(arg, v));
    }

    // Whole defaults first, then the given values on top: "--generation 1 --version 1.10" keeps
    // soft version 0 and drive info 3 and changes only the version, from 105 to 110.
    o.identity = generationSet && generation == 1 ? SimIdentity::firstGeneration()
                                                  : SimIdentity::laterGeneration();
    // Accepted for either generation, but SimIdentity::apply writes the name only for a later
    // drive, and the drive info only for the first generation.
    if (model)
        o.identity.modelName = id.modelName;
    if (version)
        o.identity.version = id.version;
    if (soft)
        o.identity.softVersion = id.softVersion;
    if (motor)
        o.identity.motorCode = id.motorCode;
    if (info)
        o.identity.driveInfo = id.driveInfo;
    // Mask and register flag travel together, because "none" sets both.
    if (features) {
        o.identity.featureMask = id.featureMask;
        o.identity.hasFeatureRegister = id.hasFeatureRegister;
    }
    // A link needs a pseudo-terminal to point to, so --link switches one on, even beside --tcp.
    // With --tcp alone it stays off, and with no front end chosen it is the default.
    if (!o.link.isEmpty())
        o.pty = true;
    if (!o.pty && !o.tcp)
        o.pty = true;
    return true;
}
