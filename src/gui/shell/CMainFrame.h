#pragma once

#include <QHash>
#include <QMainWindow>
#include <memory>

class CDriveLink;
class CTarvoSeriesView;
class QAction;
class QToolBar;

// The single main window: menu bar, toolbar and the view. Owns the only drive link.
class CMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    static inline const QString kTitle = QStringLiteral("Pelmark Vantro");

    // The application's main window, through which function windows reach the link.
    static CMainFrame* current();

    [[nodiscard]] CTarvoSeriesView* view() const { return m_view; }
    [[nodiscard]] CDriveLink& link() const { return *m_link; }
    [[nodiscard]] QAction* action(int command) const { return m_actions.value(command); }
    [[nodiscard]] QToolBar* toolBar() const { return m_toolBar; }

    void EnableDriveMenus();
    void DisableDriveMenus();
    [[nodiscard]] bool driveMenusEnabled() const { return m_driveMenus; }

    // Closes the window without asking again (the user already confirmed).
    void closeConfirmed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* addCommand(QMenu* menu, int command, const QString& text);
    void createMenus();
    void createToolBar();
    void applyDriveMenus();

    CTarvoSeriesView* m_view = nullptr;
    QToolBar* m_toolBar = nullptr;
    QHash<int, QAction*> m_actions;
    std::unique_ptr<CDriveLink> m_link;
    bool m_driveMenus = false;
    bool m_exitConfirmed = false;
};
