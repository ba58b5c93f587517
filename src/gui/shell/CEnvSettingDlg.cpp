/*
 * Builds a read-only dialog whose value is loaded from the stored settings once, at construction.
 */
#include "shell/CEnvSettingDlg.h"

#include "shell/EnvSettings.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CEnvSettingDlg::CEnvSettingDlg(QWidget* parent)
    : FunctionWindow(parent), m_field(new QLineEdit(this))
{
    setWindowTitle(tr("环境设置"));
    auto* label = new QLabel(tr("等待接收超时(ms)"), this);
    auto* save = new QPushButton(tr("保 存"), this);
    // The casts give the braced list one element type; with three different pointer types the loop
    // could not deduce it.
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(m_field),
                       static_cast<QWidget*>(save)})
        w->setEnabled(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_field, 0, 1);
    layout->addWidget(save, 1, 1, Qt::AlignRight);

    m_timeout = uint32_t(EnvSettings::readNumber(EnvSettings::kReceiveTimeout));
    m_field->setText(QString::number(m_timeout));
}
