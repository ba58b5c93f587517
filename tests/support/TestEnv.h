#pragma once

#include <QString>
#include <QTemporaryDir>

class VirtualClock;

// A fresh program folder in a temporary directory, a virtual clock, and the shell's
// globals at their start values, for the life of the object.
class TestEnv
{
public:
    TestEnv();
    ~TestEnv();

    [[nodiscard]] QString folder() const { return m_dir.path(); }
    // Copies a file the build puts in the program folder ("EnglishRS.qm", "TarvoDB.mdb").
    bool provide(const QString& fileName) const;
    // Copies the built parameter database here and connects to it with the password setting.
    bool openDatabase() const;
    // Writes the settings file as given.
    void writeSettings(const QByteArray& content) const;
    [[nodiscard]] QByteArray settingsFile() const;
    [[nodiscard]] VirtualClock& clock() const { return *m_clock; }

private:
    QTemporaryDir m_dir;
    VirtualClock* m_clock = nullptr;
};
