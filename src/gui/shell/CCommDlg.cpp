/*
 * Runs the connection screen, where the user sets link type, port, baud rate and station, then
 * connects, searches for a drive or works offline. The handlers use the main frame's link and push
 * the choices into it before opening it. Two timers carry the work on after a click: one tries a
 * station per tick during a search, the other delays the closing of the screen after a successful
 * connection. Connecting and searching both set the global StationNo from the station list.
 */
#include "shell/CCommDlg.h"

#include "drivelink/CDriveLink.h"
#include "drivelink/DriveGlobals.h"
#include "drivelink/DriveIdentity.h"
#include "shell/CMainFrame.h"
#include "shell/CTarvoSeriesView.h"
#include "shell/EnvSettings.h"
#include "shell/Messages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
const QString kUsb = QStringLiteral("USB");
} // namespace

CCommDlg::CCommDlg(CMainFrame* frame)
    : FunctionWindow(frame), m_frame(frame), m_link(frame->link()), m_linkType(new QComboBox(this)),
      m_port(new QComboBox(this)), m_baud(new QComboBox(this)), m_station(new QComboBox(this)),
      m_connect(new QPushButton(this)), m_find(new QPushButton(tr("查找设备"), this)),
      m_offline(new QPushButton(tr("脱机使用"), this)), m_status(new QLabel(this)),
      m_device(new QLabel(this))
{
    setWindowTitle(caption());
    // Marks this screen as the holder of the link until onClosing() clears the name.
    CommOwner = caption();

    m_linkType->addItems({"Serialport", kUsb});
    for (int n = 1; n <= 9; ++n)
        m_port->addItem(QStringLiteral("COM%1").arg(n));
    m_baud->addItems({"9600", "19200", "38400", "57600", "115200"});
    // List index and station number are the same here; restoring the stored drive and showing a
    // found station both rely on it.
    for (int n = 0; n <= 127; ++n)
        m_station->addItem(QString::number(n));

    auto* banner = new QLabel(tr("伺服驱动器通信设置"), this);
    banner->setAlignment(Qt::AlignCenter);
    banner->setStyleSheet("QLabel { background: #1f5f99; color: white; font-size: 16px;"
                          " padding: 10px; }");
    m_device->setStyleSheet("QLabel { color: #555; }");
    m_status->setMinimumWidth(260);

    auto* portRow = new QHBoxLayout;
    portRow->addWidget(m_port, 1);
    portRow->addWidget(m_device, 1);
    auto* form = new QFormLayout;
    form->addRow(tr("通信模式:"), m_linkType);
    form->addRow(tr("通信端口:"), portRow);
    form->addRow(tr("波特率:"), m_baud);
    form->addRow(tr("设备号:"), m_station);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_connect);
    buttons->addWidget(m_find);
    buttons->addWidget(m_offline);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    const int selection = int(EnvSettings::readNumber(EnvSettings::kConnectSelection));
    const QString com = EnvSettings::read(EnvSettings::kComPort);
    const int drive = int(EnvSettings::readNumber(EnvSettings::kDriveNo));
    // A stored number outside the list selects nothing: with two link types, 5 becomes -1.
    // usbSelected() then sees an empty text and treats the link as serial.
    m_linkType->setCurrentIndex(selection >= 0 && selection < m_linkType->count() ? selection : -1);
    // Only the last character of the stored name counts: "COM12" selects "COM2".
    const QString trimmed = QString(com).remove(QRegularExpression("\\s+$"));
    // "COM3" ends in 3 and gives index 2. A name ending in 0 or in a letter gives -1, no
    // selection.
    const int port =
        trimmed.isEmpty() || !trimmed.back().isDigit() ? -1 : trimmed.back().digitValue() - 1;
    m_port->setCurrentIndex(port >= 0 && port < m_port->count() ? port : -1);
    // Index 2 is 38400. The baud rate is not among the stored settings, so the screen opens with
    // this one each time.
    m_baud->setCurrentIndex(2);
    m_station->setCurrentIndex(drive >= 0 && drive < m_station->count() ? drive : -1);

    // The signals are connected further down, so the indexes set above have not triggered any
    // slot; this call brings the port and baud lists and the device label into line with them.
    applyLinkType();
    // The link outlives this screen and may already be open; the button then offers to disconnect,
    // and searching is disabled.
    const bool open = m_link.GetConnectStatus() != 0;
    m_connect->setText(open ? tr("断 开") : tr("连 接"));
    m_find->setEnabled(!open);

    connect(m_linkType, &QComboBox::currentIndexChanged, this, &CCommDlg::applyLinkType);
    connect(m_port, &QComboBox::currentIndexChanged, this, &CCommDlg::showDevice);
    connect(m_connect, &QPushButton::clicked, this, &CCommDlg::onConnect);
    connect(m_find, &QPushButton::clicked, this, &CCommDlg::onFind);
    connect(m_offline, &QPushButton::clicked, this, &CCommDlg::onOffline);
    m_searchTimer.setInterval(50);
    connect(&m_searchTimer, &QTimer::timeout, this, &CCommDlg::onSearchTick);
    m_connectedTimer.setInterval(500);
    m_connectedTimer.setSingleShot(true);
    connect(&m_connectedTimer, &QTimer::timeout, this, &CCommDlg::onConnected);

    adjustSize();
    move(300, 100);
}

void CCommDlg::applyLinkType()
{
    const bool serial = !usbSelected();
    m_port->setEnabled(serial);
    m_baud->setEnabled(serial);
    showDevice();
}

// Shows which device the current choice leads to. With a serial link and no port selected the
// label is emptied.
void CCommDlg::showDevice()
{
    QString device;
    if (usbSelected())
        device = CDriveLink::deviceForUsb();
    else if (m_port->currentIndex() >= 0)
        device = CDriveLink::deviceForPort(m_port->currentText());
    m_device->setText(device.isEmpty() ? QString() : QStringLiteral("→ ") + device);
}

bool CCommDlg::usbSelected() const
{
    return m_linkType->currentText() == kUsb;
}

void CCommDlg::setLinkMode()
{
    m_link.SetLinkMode(usbSelected() ? 2 : 1);
}

void CCommDlg::configureLink(int timeout)
{
    setLinkMode();
    m_link.ConfigCom(m_port->currentText(), m_baud->currentText(), "8", "NONE", "2");
    m_link.SetReceiveTimeOut(timeout);
}

// Puts the link's own reason on a second line, or leaves the message as it is when there is none.
QString CCommDlg::withReason(const QString& message) const
{
    const QString reason = m_link.lastOpenError();
    return reason.isEmpty() ? message : message + '\n' + reason;
}

// One button serves both directions. The choices are saved and the link configured before its
// state is looked at, so a press that disconnects stores them too. An open link is closed and the
// method ends there; a closed one is opened, probed, and only then shown as connected.
void CCommDlg::onConnect()
{
    // With no station selected the text is empty and decimalValue() gives 0. The listed numbers
    // end at 127 and fit the byte.
    StationNo = uint8_t(decimalValue(m_station->currentText()));
    const int timeout = int(EnvSettings::readNumber(EnvSettings::kReceiveTimeout));
    EnvSettings::write(EnvSettings::kConnectSelection, QString::number(m_linkType->currentIndex()));
    EnvSettings::write(EnvSettings::kComPort, m_port->currentText());
    EnvSettings::write(EnvSettings::kDriveNo, m_station->currentText());
    configureLink(timeout);

    if (m_link.GetConnectStatus()) {
        // Menus and buttons change only once Close() has succeeded; after a failure they go on
        // showing a connection.
        if (m_link.Close()) {
            m_frame->DisableDriveMenus();
            m_find->setEnabled(true);
            m_connect->setText(tr("连 接"));
        } else {
            showMessage(tr("断开连接失败，请检查线路与设备！"), tr("断 开"));
        }
        return;
    }

    if (!m_link.Open()) {
        m_frame->DisableDriveMenus();
        m_connect->setText(tr("连 接"));
        m_find->setEnabled(true);
        showMessage(withReason(tr("连接失败,可能线路异常或端口被占用!")), tr("连 接"));
        return;
    }
    m_link.SetCurrentUseMode(1);
    // An open port does not prove that a drive answers, so one address is read as a probe. After
    // -1 the link is closed again; left open, the next press would take the disconnect branch.
    if (m_link.ReadAddressValue(StationNo, 0x0000) == -1) {
        m_link.Close();
        m_find->setEnabled(true);
        showMessage(tr("连接驱动器失败，请检查通信线路或设备机号是否异常！"));
        return;
    }
    m_frame->EnableDriveMenus();
    DriveIdentity::identify(m_link);
    // Drops the offline suffix that onOffline() may have added to the title.
    m_frame->setWindowTitle(CMainFrame::kTitle);
    m_connect->setText(tr("断 开"));
    // Leaves the rest to onConnected() half a second later, so this handler returns first and the
    // new button text can be painted.
    m_connectedTimer.start();
}

void CCommDlg::onConnected()
{
    m_connectedTimer.stop();
    m_frame->view()->openInfoWindow(QRect(100, 150, 445, 325));
    close();
}

void CCommDlg::onFind()
{
    StationNo = uint8_t(decimalValue(m_station->currentText()));
    // The mode first, so the time-out reaches the library on the very first search.
    configureLink(int(EnvSettings::readNumber(EnvSettings::kReceiveTimeout)));

    // The button text is tested as well as the timer, because a failed Open() leaves the stop text
    // showing with no timer running. The next press then resets the buttons instead of searching.
    if (m_searchTimer.isActive() || m_find->text() == tr("停 止")) {
        m_connect->setEnabled(true);
        m_find->setText(tr("查找设备"));
        m_searchTimer.stop();
        m_link.Close();
        return;
    }
    // Connecting is blocked during a search, since both work on the same link.
    m_connect->setEnabled(false);
    m_find->setText(tr("停 止"));
    if (m_link.Open()) {
        m_counter = 0;
        m_link.SetCurrentUseMode(1);
        m_searchTimer.start();
    } else {
        m_status->setText(m_link.lastOpenError());
    }
}

// Tries a single station per 50 ms tick, so the event loop runs between tries and the stop button
// can respond. The counter goes from 0 to 63; reaching 64 means that no station answered.
void CCommDlg::onSearchTick()
{
    if (m_counter >= 64) {
        m_status->setText(tr("没有找到相关驱动器!"));
        m_connect->setEnabled(true);
        m_link.Close();
        m_searchTimer.stop();
        return;
    }
    // A negative result means no drive at this station. Any other ends the search: at counter 5
    // the list moves to station 5, and the link is closed so that the user can connect normally.
    if (m_link.FindDrive(uint8_t(m_counter), 0) < 0) {
        m_status->setText(tr("完成:") + QString::number(m_counter) + " / 63");
    } else {
        m_searchTimer.stop();
        m_station->setCurrentIndex(m_counter);
        m_status->setText(tr("找到设备:") + QString::number(m_counter));
        m_link.Close();
        m_connect->setEnabled(true);
        m_counter = 0;
    }
    ++m_counter;
}

// Enables the same menus as a connection does, but with use mode 0 instead of 1 and a marked
// title. The link is neither opened nor closed here.
void CCommDlg::onOffline()
{
    setLinkMode();
    m_link.SetCurrentUseMode(0);
    m_frame->EnableDriveMenus();
    m_frame->setWindowTitle(CMainFrame::kTitle + tr("(脱机使用)"));
    close();
}

// Stops both timers so that neither a search step nor the delayed onConnected() runs once the
// screen is closing.
void CCommDlg::onClosing()
{
    m_searchTimer.stop();
    m_connectedTimer.stop();
    CommOwner.clear();
}
