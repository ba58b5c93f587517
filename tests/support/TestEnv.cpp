/*
 * Gives each test its own program folder, language and clock, and resets the folder, the language
 * override and the clock at the end. These are process-wide, so two of these objects must not
 * overlap.
 */
#include "TestEnv.h"

#include "paramdb/ParaDb.h"
#include "shell/AppGlobals.h"
#include "shell/Clock.h"
#include "shell/EnvSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestEnv::TestEnv()
{
    setProgramFolder(m_dir.path());
    setPrimarySystemLanguageOverride(kLanguageChinese);
    LanguageId = kLanguageEnglish;
    auto clock = std::make_unique<VirtualClock>();
    // The clock is handed over to Clock, so this plain pointer is good only while that clock stays
    // installed.
    m_clock = clock.get();
    Clock::install(std::move(clock));
}

TestEnv::~TestEnv()
{
    Clock::install(nullptr);
    setPrimarySystemLanguageOverride(-1);
    setProgramFolder({});
}

bool TestEnv::provide(const QString& fileName) const
{
    // QFile::copy does not overwrite, so providing the same file twice returns false.
    return QFile::copy(QStringLiteral(VANTRO_PROGRAM_DIR) + '/' + fileName,
                       m_dir.filePath(fileName));
}

bool TestEnv::openDatabase() const
{
    return provide("TarvoDB.mdb") &&
           ParaDb::instance().Connect(m_dir.filePath("TarvoDB.mdb"),
                                      EnvSettings::read(EnvSettings::kDatabasePassword));
}

void TestEnv::writeSettings(const QByteArray& content) const
{
    // Opening a file for writing does not create its folder.
    QDir().mkpath(QFileInfo(EnvSettings::filePath()).absolutePath());
    QFile f(EnvSettings::filePath());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

QByteArray TestEnv::settingsFile() const
{
    QFile f(EnvSettings::filePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
