/*
 * Keeps the interface language number, the program folder and the system language for the whole
 * program; for the last two, a value set by hand wins over what Qt reports.
 */
#include "shell/AppGlobals.h"

#include <QCoreApplication>
#include <QLocale>

uint16_t LanguageId = kLanguageEnglish;

namespace {
QString g_programFolder;
int g_systemLanguageOverride = -1;
} // namespace

QString programFolder()
{
    // With no folder set and no application object yet, the result is an empty string, because
    // applicationDirPath() needs that object.
    if (g_programFolder.isEmpty() && QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return g_programFolder;
}

void setProgramFolder(const QString& folder)
{
    g_programFolder = folder;
}

uint16_t primarySystemLanguage()
{
    if (g_systemLanguageOverride >= 0)
        return uint16_t(g_systemLanguageOverride);
    switch (QLocale::system().language()) {
    case QLocale::Chinese:
        return kLanguageChinese;
    case QLocale::English:
        return kLanguageEnglish;
    case QLocale::C: // no locale configured: the platform reports English then
        return kLanguageEnglish;
    // 0 equals neither language constant, so a comparison with 4 or 9 fails for other systems.
    default:
        return 0;
    }
}

void setPrimarySystemLanguageOverride(int language)
{
    g_systemLanguageOverride = language;
}
