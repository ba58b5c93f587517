/*
 * Reads and writes single values of the program's INI file. The SettingKey overloads unpack into
 * the generic ones, which build a new QSettings on each call, and readNumber() hands the text to
 * decimalValue(). The device lookups are reads that fall back to a Linux device path.
 */
#include "shell/EnvSettings.h"

#include "shell/AppGlobals.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

QString EnvSettings::filePath()
{
    return programFolder() + "/Parameters/EnvSetting.ini";
}

QString EnvSettings::read(const SettingKey& key)
{
    return read(key.section, key.key, key.defaultValue, key.buffer);
}

long EnvSettings::readNumber(const SettingKey& key)
{
    return decimalValue(read(key));
}

bool EnvSettings::write(const SettingKey& key, const QString& value)
{
    return write(key.section, key.key, value);
}

QString EnvSettings::read(const QString& section, const QString& key, const QString& defaultValue,
                          int buffer)
{
    QString value = defaultValue;
    if (QFileInfo::exists(filePath())) {
        QSettings ini(filePath(), QSettings::IniFormat);
        const QVariant v = ini.value(section + '/' + key);
        // An unquoted value with commas comes back as a list; the file holds one text.
        const QString stored =
            v.userType() == QMetaType::QStringList ? v.toStringList().join(',') : v.toString();
        // A key left without a value counts as missing.
        if (!stored.isEmpty())
            value = stored;
    }
    // The cut applies to the default as well. A buffer of 6 turns "123456" into "12345"; a buffer
    // of 0 or less sets no limit.
    if (buffer > 0 && value.size() > buffer - 1)
        value.truncate(buffer - 1);
    return value;
}

bool EnvSettings::write(const QString& section, const QString& key, const QString& value)
{
    const QFileInfo file(filePath());
    if (!QDir().mkpath(file.absolutePath()))
        return false;
    QSettings ini(file.filePath(), QSettings::IniFormat);
    ini.setValue(section + '/' + key, value);
    // Without sync() the write could wait until the destructor, and status() would not yet know
    // whether it failed.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

// The port number counts from 1 and the device from 0, so COM3 without an entry gives /dev/ttyS2.
QString EnvSettings::serialPortDevice(int n)
{
    return read("SerialPorts", "COM" + QString::number(n), "/dev/ttyS" + QString::number(n - 1),
                256);
}

QString EnvSettings::usbDevice()
{
    const QString device = read(kUsbDevice);
    if (!device.isEmpty())
        return device;
    // Device nodes are not regular files, so QDir::System is needed to list them. Sorting by name
    // makes ttyACM0 win over ttyACM1.
    const QStringList acm = QDir("/dev").entryList({"ttyACM*"}, QDir::System, QDir::Name);
    return acm.isEmpty() ? QStringLiteral("/dev/ttyACM0") : "/dev/" + acm.first();
}

// Ignores surrounding blanks, takes at most one sign and stops at the first character that is no
// digit: " -12ab" gives -12, "abc" gives 0.
long decimalValue(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    long value = 0;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' gives a wrong
    // value; the test below 128 ends the number there.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        value = value * 10 + (t[i].unicode() - '0');
        if (value > 0x7FFFFFFFL)
            value = 0x7FFFFFFFL; // saturate as strtol does
    }
    return negative ? -value : value;
}
