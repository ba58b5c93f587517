#pragma once

#include <QString>

// One key of the settings file: where it lives, its default and the read buffer that
// limits its length (a buffer of n keeps at most n - 1 characters).
struct SettingKey
{
    const char* section;
    const char* key;
    const char* defaultValue;
    int buffer;
};

// Every section and key of "Parameters/EnvSetting.ini" under the program folder.
// Reads go to the file each time, as the program's windows expect to see hand edits.
class EnvSettings
{
public:
    static constexpr SettingKey kLanguageType{"Language", "Type", "9", 6};
    static constexpr SettingKey kConnectSelection{"ConnectType", "Selection", "0", 6};
    static constexpr SettingKey kComPort{"COMSetting", "COM", "COM1", 6};
    static constexpr SettingKey kDriveNo{"Drive", "DriveNo", "63", 6};
    static constexpr SettingKey kReceiveTimeout{"ReceiveTimeout", "Timeout", "50", 6};
    static constexpr SettingKey kSamplingPoints{"Sampling", "SamplingPoints", "200", 4};
    static constexpr SettingKey kSamplingInterval{"Sampling", "SamplingInterval", "1", 4};
    // The device behind USB mode: a device path, "tcp://host:port" or "sim".
    // Without a value: the first /dev/ttyACM* (see usbDevice()).
    static constexpr SettingKey kUsbDevice{"USB", "Device", "", 256};
    // Key of the delivered parameter database; never logged or shown.
    static constexpr SettingKey kDatabasePassword{"Database", "Password", "KTRVN", 64};

    // Section SerialPorts, keys COM1 … COM9: the device behind "COMn" (a device path,
    // "tcp://host:port" or "sim"); a missing key maps COMn to /dev/ttyS<n-1>.
    [[nodiscard]] static QString serialPortDevice(int n);
    [[nodiscard]] static QString usbDevice();

    static QString filePath();

    [[nodiscard]] static QString read(const SettingKey& key);
    // Decimal value of the text read; text that is no number gives 0.
    [[nodiscard]] static long readNumber(const SettingKey& key);
    // A missing file, section or key, or a key without a value, gives the default.
    // Creates file, section or key when missing. False when the file cannot be written.
    static bool write(const SettingKey& key, const QString& value);

    // Generic access for keys whose section or name is built at run time.
    [[nodiscard]] static QString read(const QString& section, const QString& key,
                                      const QString& defaultValue, int buffer);
    static bool write(const QString& section, const QString& key, const QString& value);
};

// Leading decimal integer of a text, as the C library's atoi reads it; 0 for no number.
long decimalValue(const QString& text);
