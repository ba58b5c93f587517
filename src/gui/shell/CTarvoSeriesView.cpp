/*
 * Turns command numbers into actions. onCommand() either applies the checks in kWindowChecks and
 * then calls the registered factory, or handles the command in its switch. Windows opened here
 * pass through adopt(), which records them under their command, connects their closing signal and
 * shows them. After closing, a short timer deletes the window, and its weak pointer in m_windows
 * becomes null by itself.
 */
#include "shell/CTarvoSeriesView.h"

#include "drivelink/CDriveLink.h"
#include "drivelink/DriveCommand.h"
#include "drivelink/DriveIdentity.h"
#include "shell/AppGlobals.h"
#include "shell/CCommDlg.h"
#include "shell/CEnvSettingDlg.h"
#include "shell/CMainFrame.h"
#include "shell/CPlatformInfoDlg.h"
#include "shell/CommandIds.h"
#include "shell/Language.h"
#include "shell/Messages.h"
#include "ui/External.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTimer>
#include <map>
#include <optional>

namespace {
// The function windows whose command checks the busy protocol, a feature, or both.
// The encoder window checks its feature itself while it opens.
struct WindowChecks
{
    // True when DriveIdentity::commFree() must hold before the window opens.
    bool busy;
    // Empty when the command depends on no feature.
    std::optional<Feature> feature;
};
const std::map<int, WindowChecks> kWindowChecks = {
    {Cmd::Waveform, {true, {}}},
    {Cmd::TrialRun, {true, {}}},
    {Cmd::Alarm, {true, {}}},
    {Cmd::Encoder, {true, {}}},
    {Cmd::PrMode, {false, Feature::PrMode}},
    {Cmd::ECam, {true, Feature::ECam}},
    {Cmd::CommandProgramming, {true, Feature::CommandProgramming}},
    {Cmd::Monitor, {true, Feature::Monitor}},
    {Cmd::SoftwareReset, {false, Feature::SoftwareReset}},
};

// The table is built at first use, so registerWindow() may run from another file's static
// initialiser, whatever the order of initialisation.
QHash<int, CTarvoSeriesView::WindowFactory>& factories()
{
    static QHash<int, CTarvoSeriesView::WindowFactory> f;
    return f;
}
} // namespace

CTarvoSeriesView::CTarvoSeriesView(CMainFrame* frame) : QWidget(frame), m_frame(frame)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xA0, 0xA0, 0xA0));
    setPalette(p);
    // The first connect command comes half a second later, from the event loop, when the main
    // window has finished its constructor. With this view as context, the timer does nothing if
    // the view is gone by then.
    QTimer::singleShot(500, this, [this] { onCommand(Cmd::Connect); });
}

void CTarvoSeriesView::registerWindow(int command, WindowFactory factory)
{
    factories().insert(command, std::move(factory));
}

FunctionWindow* CTarvoSeriesView::openWindow(int command) const
{
    // Null for a command that was never opened and also for a window already deleted, because
    // QPointer clears itself.
    return m_windows.value(command).data();
}

void CTarvoSeriesView::onCommand(int command)
{
    if (const auto checks = kWindowChecks.find(command); checks != kWindowChecks.end()) {
        const auto& [busy, feature] = checks->second;
        // For ECam, commFree() is asked first and allowWindow() only if it holds. PrMode skips the
        // first test, Waveform the second.
        if ((!busy || DriveIdentity::commFree()) &&
            (!feature || DriveIdentity::allowWindow(m_frame->link(), *feature)))
            openFunction(command);
        return;
    }
    switch (command) {
    case Cmd::Connect:
        if (DriveIdentity::commFree())
            openConnection();
        return;
    case Cmd::Parameters:
        // Parameters has at most one window on record: an existing one is brought to the front
        // instead of being built again.
        if (FunctionWindow* open = openWindow(command)) {
            open->show();
            open->raise();
            open->activateWindow();
            return;
        }
        openFunction(command);
        return;
    case Cmd::SaveUserArea:
        saveUserArea();
        return;
    case Cmd::EnvSettings:
        adopt(command, new CEnvSettingDlg(m_frame));
        return;
    case Cmd::SerialTool:
        startDebugTool(programFolder() + "/Tools/HexmoorTool");
        return;
    case Cmd::UsbTool:
        startDebugTool(programFolder() + "/USBTool");
        return;
    case Cmd::Calculator:
        if (const QString calc = External::calculator(); !calc.isEmpty())
            External::start(calc);
        return;
    case Cmd::LanguageChinese:
        Language::switchToChinese();
        return;
    case Cmd::LanguageEnglish:
        Language::switchToEnglish();
        return;
    case Cmd::About:
        openInfoWindow();
        return;
    case Cmd::Exit:
        // The question is asked here, so closeConfirmed() is used to keep closeEvent() from asking
        // it a second time.
        if (showMessage(tr("确定退出软件吗?"), tr("退出"), MsgIcon::Question, MsgButtons::YesNo) ==
            MsgResult::Yes)
            m_frame->closeConfirmed();
        return;
    case Cmd::Help:
        openHelp();
        return;
    default:
        return;
    }
}

void CTarvoSeriesView::openConnection()
{
    adopt(Cmd::Connect, new CCommDlg(m_frame));
}

void CTarvoSeriesView::openFunction(int command)
{
    const auto factory = factories().value(command);
    if (!factory)
        return;
    // A factory may return null, in which case nothing is recorded or shown.
    if (FunctionWindow* window = factory(m_frame))
        adopt(command, window);
}

// Opening a command again replaces its table entry, so openWindow() finds the newest window. The
// older one keeps its own signal connection and is still deleted when it closes.
void CTarvoSeriesView::adopt(int command, FunctionWindow* window)
{
    m_windows.insert(command, window);
    connect(window, &FunctionWindow::functionWindowClosed, this,
            &CTarvoSeriesView::onFunctionWindowClosed);
    window->show();
}

FunctionWindow* CTarvoSeriesView::openInfoWindow(const QRect& geometry)
{
    auto* info = new CPlatformInfoDlg(m_frame, m_frame->link());
    // A default QRect is invalid, so a call without an argument keeps the size the dialog chose
    // itself.
    if (geometry.isValid())
        info->setGeometry(geometry);
    adopt(Cmd::About, info);
    return info;
}

// The signal is emitted inside the window's own done() or closeEvent(), so deleting it here would
// destroy an object whose method is still running. The guard turns null if something else deletes
// the window first, for example the main window's destructor.
void CTarvoSeriesView::onFunctionWindowClosed(FunctionWindow* window)
{
    QPointer<FunctionWindow> guard(window);
    QTimer::singleShot(50, this, [guard] {
        if (guard)
            delete guard.data();
    });
}

void CTarvoSeriesView::saveUserArea()
{
    // Up to 14 s on this thread: show that the program is busy, not hung.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto r = DriveCommand::run(m_frame->link(), DriveCommand::kStoreUserArea, 2000, 60);
    // Restored before the message box opens, or the wait cursor would stay over it.
    QGuiApplication::restoreOverrideCursor();
    if (r.done)
        showMessage(tr("保存驱动器当前设置成功!"), tr("保存成功"));
    else
        showMessage(tr("保存驱动器当前设置失败!") + QString::asprintf("IsOK=%d", r.lastValue),
                    tr("保存失败"));
}

void CTarvoSeriesView::startDebugTool(const QString& program)
{
    // The link is closed before the tool starts, and the commands that depend on it are disabled
    // with it.
    m_frame->link().Close();
    m_frame->DisableDriveMenus();
    External::start(program);
}

void CTarvoSeriesView::openHelp()
{
    External::open(programFolder() + (LanguageId == kLanguageChinese ? "/HelpFile/help.chm"
                                                                     : "/HelpFile/helpEN.chm"));
}
