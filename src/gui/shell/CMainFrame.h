#pragma once

#include <QMainWindow>

class CTarvoSeriesView;

// The single main window: menu bar, toolbar and the view.
class CMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    static inline const QString kTitle = QStringLiteral("Pelmark Vantro");

    [[nodiscard]] CTarvoSeriesView* view() const { return m_view; }

private:
    void createMenus();

    CTarvoSeriesView* m_view = nullptr;
};
