/*
 * Starts the program in a fixed order: instance lock, font, language, main window, parameter
 * database, display. The language must be loaded before the window is built, because the menu
 * texts are translated during its construction.
 */
#include "shell/TarvoApp.h"

#include "paramdb/ParaDb.h"
#include "shell/CMainFrame.h"
#include "shell/Language.h"
#include "shell/Messages.h"

#include <QApplication>
#include <QFont>

TarvoApp::TarvoApp(const QString& title) : m_instance(title) {}

TarvoApp::~TarvoApp()
{
    // Destroyed by hand so that the window goes while the translator is still installed.
    m_mainFrame.reset();
    if (m_english)
        QCoreApplication::removeTranslator(m_english.get());
}

void TarvoApp::applyInterfaceFont()
{
    // Chinese glyphs fall back to a Japanese face unless the simplified one is asked for.
    QFont font = QApplication::font();
    font.setFamilies({font.family(), QStringLiteral("Noto Sans CJK SC")});
    QApplication::setFont(font);
}

bool TarvoApp::start()
{
    if (!m_instance.acquire()) {
        showMessage("Program started!");
        return false;
    }

    applyInterfaceFont();

    Language::resolveAtStartup();
    m_english = Language::loadResources();

    m_mainFrame = std::make_unique<CMainFrame>();
    ParaDb::instance().openAtStartup();
    m_mainFrame->showMaximized();
    return true;
}
