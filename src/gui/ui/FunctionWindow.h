#pragma once

#include <QDialog>

// A modeless function window of the main window. When it closes it tells the view,
// which deletes it 50 ms later.
class FunctionWindow : public QDialog
{
    Q_OBJECT
public:
    explicit FunctionWindow(QWidget* parent);

Q_SIGNALS:
    void functionWindowClosed(FunctionWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    // Called once when the window closes, before the view is told.
    virtual void onClosing() {}

private:
    void notifyClosed();
    bool m_closed = false;
};
