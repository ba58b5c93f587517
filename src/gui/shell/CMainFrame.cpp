/*
 * Builds the main window and ties its menus and toolbar to the view. Each menu entry becomes an
 * action that hands its command number to the view, and the toolbar reuses those same actions
 * through the table in m_actions, so enabling or disabling one changes both places. The
 * constructor's order matters: the view first, then the menus, the toolbar and the first enabling
 * pass. Closing asks for confirmation unless it was already given.
 */
#include "shell/CMainFrame.h"

#include "drivelink/CDriveLink.h"
#include "shell/CTarvoSeriesView.h"
#include "shell/CommandIds.h"
#include "shell/Messages.h"
#include "ui/FunctionWindow.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMenuBar>
#include <QToolBar>

namespace {
CMainFrame* g_current = nullptr;

// Commands that need a connected drive or offline use.
constexpr int kDriveCommands[] = {
    Cmd::Parameters,    Cmd::Waveform,    Cmd::TrialRun, Cmd::Alarm,   Cmd::EnvSettings,
    Cmd::Encoder,       Cmd::PrMode,      Cmd::ECam,     Cmd::Monitor, Cmd::CommandProgramming,
    Cmd::SoftwareReset, Cmd::SaveUserArea};
} // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    // From here current() returns this window, but link() must not be used until m_link is made
    // further down.
    g_current = this;
    setWindowTitle(kTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    // The menu actions use m_view as receiver and connection context, so it must exist before
    // createMenus() runs.
    m_view = new CTarvoSeriesView(this);
    setCentralWidget(m_view);
    createMenus();
    createToolBar();
    // m_driveMenus starts as false, so the drive commands begin disabled until EnableDriveMenus()
    // is called.
    applyDriveMenus();

    m_link = std::make_unique<CDriveLink>();
    m_link->ConfigCom("COM1", "38400", "8", "NONE", "2");
    setGeometry(100, 30, 1100, 650);
}

CMainFrame::~CMainFrame()
{
    // Function windows stop their workers when deleted; the link must still be there.
    qDeleteAll(findChildren<FunctionWindow*>(Qt::FindDirectChildrenOnly));
    // If another main window has been created since, the pointer belongs to that one and is left
    // alone.
    if (g_current == this)
        g_current = nullptr;
}

CMainFrame* CMainFrame::current()
{
    return g_current;
}

// Stores the action under its command number, where action(), the toolbar and applyDriveMenus()
// find it. A second call with the same number would replace the table entry, and the earlier
// action would stay in its menu but no longer follow the enabling.
QAction* CMainFrame::addCommand(QMenu* menu, int command, const QString& text)
{
    auto* action = new QAction(text, this);
    connect(action, &QAction::triggered, m_view, [this, command] { m_view->onCommand(command); });
    m_actions.insert(command, action);
    menu->addAction(action);
    return action;
}

void CMainFrame::createMenus()
{
    QMenu* comm = menuBar()->addMenu(tr("通 信"));
    addCommand(comm, Cmd::Connect, tr("连接驱动器"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    comm->addSeparator();
    addCommand(comm, Cmd::Exit, tr("退 出"));

    QMenu* show = menuBar()->addMenu(tr("显 示"));
    addCommand(show, Cmd::Parameters, tr("参数存储管理"));
    addCommand(show, Cmd::SaveUserArea, tr("保存驱动器参数"));
    show->addSeparator();
    addCommand(show, Cmd::Waveform, tr("波形曲线"));
    addCommand(show, Cmd::TrialRun, tr("运行测试"));
    show->addSeparator();
    addCommand(show, Cmd::Alarm, tr("警 报"));
    addCommand(show, Cmd::EnvSettings, tr("环境参数设置"));

    QMenu* functions = menuBar()->addMenu(tr("功能"));
    addCommand(functions, Cmd::PrMode, tr("Pr 模式"));
    addCommand(functions, Cmd::ECam, tr("E-CAM模式"));
    addCommand(functions, Cmd::CommandProgramming, tr("指令编程"));
    addCommand(functions, Cmd::Monitor, tr("监控状态"));
    addCommand(functions, Cmd::Encoder, tr("编码器管理"));
    addCommand(functions, Cmd::SoftwareReset, tr("软件重置"));

    QMenu* tools = menuBar()->addMenu(tr("工 具"));
    addCommand(tools, Cmd::SerialTool, tr("串口调试工具"));
    addCommand(tools, Cmd::UsbTool, tr("USB 调试工具"));
    addCommand(tools, Cmd::Calculator, tr("计 算 器"));

    QMenu* language = menuBar()->addMenu(tr("语 言"));
    addCommand(language, Cmd::LanguageChinese, tr("简体中文"));
    addCommand(language, Cmd::LanguageEnglish, tr("English"));

    QMenu* help = menuBar()->addMenu(tr("帮 助"));
    addCommand(help, Cmd::About, tr("平台信息"));

    // The framework's help command: F1, not on a menu.
    auto* helpAction = new QAction(this);
    helpAction->setShortcut(QKeySequence::HelpContents);
    connect(helpAction, &QAction::triggered, m_view, [this] { m_view->onCommand(Cmd::Help); });
    m_actions.insert(Cmd::Help, helpAction);
    // A shortcut works only if its action belongs to a widget; as this one is on no menu, the
    // window itself takes it.
    addAction(helpAction);
}

void CMainFrame::createToolBar()
{
    struct Button
    {
        int command;
        const char* icon;
        QString tip;
    };
    const Button buttons[] = {
        {Cmd::Connect, "connect", tr("连接驱动器")},
        {Cmd::Parameters, "parameters", tr("参数存储管理")},
        {Cmd::Waveform, "waveform", tr("波形曲线")},
        {Cmd::TrialRun, "trialrun", tr("运行测试")},
        {Cmd::PrMode, "prmode", tr("Pr模式")},
        {Cmd::CommandProgramming, "cmdprog", tr("指令编程")},
        {Cmd::ECam, "ecam", tr("电子凸轮")},
        {Cmd::Alarm, "alarm", tr("警 报")},
        {Cmd::SaveUserArea, "save", tr("保存驱动器当前[用户参数区]参数")},
    };
    m_toolBar = addToolBar(QString());
    m_toolBar->setObjectName("MainToolBar");
    m_toolBar->setIconSize(QSize(35, 35));
    m_toolBar->setMovable(false);
    for (const Button& b : buttons) {
        // createMenus() must have filled the table: value() gives null for an unknown command, and
        // the action is used without a test.
        QAction* a = m_actions.value(b.command);
        a->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(b.icon)));
        a->setToolTip(b.tip);
        m_toolBar->addAction(a);
    }
}

void CMainFrame::EnableDriveMenus()
{
    m_driveMenus = true;
    applyDriveMenus();
}

void CMainFrame::DisableDriveMenus()
{
    m_driveMenus = false;
    applyDriveMenus();
}

// Commands outside kDriveCommands, such as Connect, Exit and the debugging tools, keep their state
// and stay usable without a drive.
void CMainFrame::applyDriveMenus()
{
    for (int command : kDriveCommands)
        if (QAction* a = m_actions.value(command))
            a->setEnabled(m_driveMenus);
}

void CMainFrame::closeConfirmed()
{
    // close() leads to closeEvent(), which reads this flag, so it has to be set first.
    m_exitConfirmed = true;
    close();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Once the exit is confirmed, the && skips the question. Only an explicit No keeps the window
    // open; any other result lets it close.
    if (!m_exitConfirmed && showMessage(tr("确定退出软件吗?"), tr("退出"), MsgIcon::Question,
                                        MsgButtons::YesNo) == MsgResult::No) {
        event->ignore();
        return;
    }
    m_exitConfirmed = true;
    event->accept();
}
