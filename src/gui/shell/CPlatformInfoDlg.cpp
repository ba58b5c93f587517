/*
 * Fills a form with the program version and, on an open link, the description read from the drive.
 * This happens once, in the constructor, so a later change of the link does not alter the text.
 * The value labels are kept under their captions, which is how field() finds them.
 */
#include "shell/CPlatformInfoDlg.h"

#include "drivelink/CDriveLink.h"
#include "drivelink/DriveGlobals.h"
#include "drivelink/DriveIdentity.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CPlatformInfoDlg::CPlatformInfoDlg(QWidget* parent, CDriveLink& link) : FunctionWindow(parent)
{
    setWindowTitle(tr("平台信息"));

    const bool open = link.GetConnectStatus() != 0;
    DriveDescription d;
    if (open)
        d = DriveIdentity::describe(link);
    const QString empty = tr("(空)");
    // Decides by the link state and not by the value: on an open link an empty value stays empty,
    // without the placeholder.
    auto shown = [&](const QString& value) { return open ? value : empty; };

    const std::pair<QString, QString> rows[] = {
        {tr("电脑软件："), PcVersionText},           {tr("驱动器型号："), shown(d.driveModel)},
        {tr("驱动器软件："), shown(d.driveVersion)}, {tr("驱动器备注："), shown(d.driveRemark)},
        {tr("电机型号："), shown(d.motorModel)},     {tr("额定电流："), shown(d.ratedCurrent)},
        {tr("额定转矩："), shown(d.ratedTorque)},    {tr("额定转速："), shown(d.ratedVelocity)},
        {tr("额定功率："), shown(d.ratedPower)},     {tr("电机备注："), shown(d.motorRemark)},
        {tr("编码器相序："), shown(d.phaseOrder)},
    };
    auto* form = new QFormLayout;
    form->setVerticalSpacing(3); // eleven rows fit the window's fixed 445 × 325
    for (const auto& [caption, value] : rows) {
        auto* label = new QLabel(value, this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true);
        m_values.insert(caption, label);
        form->addRow(caption, label);
    }
    auto* ok = new QPushButton(tr("确 定"), this);
    ok->setDefault(true);
    // accept() runs done(), through which FunctionWindow reports the closing to the view.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ok, 0, Qt::AlignRight);
    resize(445, 325);
}

// The caption must match the translated text exactly, including its full-width colon; an unknown
// one finds a null label and gives an empty string.
QString CPlatformInfoDlg::field(const QString& caption) const
{
    const QLabel* label = m_values.value(caption);
    return label ? label->text() : QString();
}
