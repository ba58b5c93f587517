#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class CMainFrame;
class FunctionWindow;

// The main window's empty grey view; it carries out the menu and toolbar commands and
// opens every function window.
class CTarvoSeriesView : public QWidget
{
    Q_OBJECT
public:
    explicit CTarvoSeriesView(CMainFrame* frame);

    // Function windows of later features register how they are made; a command whose
    // window is not registered runs its checks and opens nothing.
    using WindowFactory = std::function<FunctionWindow*(QWidget* parent)>;
    static void registerWindow(int command, WindowFactory factory);

    void onCommand(int command);

    // Opens the information window (also after a connection, at the given place).
    FunctionWindow* openInfoWindow(const QRect& geometry = {});
    // The open window of a command, if any.
    [[nodiscard]] FunctionWindow* openWindow(int command) const;

private:
    void openConnection();
    void openFunction(int command);
    void adopt(int command, FunctionWindow* window);
    void onFunctionWindowClosed(FunctionWindow* window);
    void saveUserArea();
    void startDebugTool(const QString& program);
    void openHelp();

    CMainFrame* m_frame;
    QHash<int, QPointer<FunctionWindow>> m_windows;
};
