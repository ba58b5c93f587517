#pragma once

#include "shell/SingleInstance.h"

#include <QTranslator>
#include <memory>

class CMainFrame;

// The application object: the start-up sequence and what lives until exit.
class TarvoApp
{
public:
    static inline const QString kTitle = QStringLiteral("TarvoSeries");

    // The title names the single-instance lock; tests pass their own.
    explicit TarvoApp(const QString& title = kTitle);
    ~TarvoApp();

    // False when the program must end at once (another instance runs).
    [[nodiscard]] bool start();
    // The interface font with the simplified Chinese face for the Chinese texts.
    static void applyInterfaceFont();
    [[nodiscard]] CMainFrame* mainFrame() const { return m_mainFrame.get(); }

private:
    SingleInstance m_instance;
    std::unique_ptr<QTranslator> m_english;
    std::unique_ptr<CMainFrame> m_mainFrame;
};
