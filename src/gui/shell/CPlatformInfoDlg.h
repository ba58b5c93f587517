#pragma once

#include "ui/FunctionWindow.h"

#include <QMap>

class CDriveLink;
class QLabel;

// "平台信息": this program's version and, on an open link, the drive and its motor.
class CPlatformInfoDlg : public FunctionWindow
{
    Q_OBJECT
public:
    CPlatformInfoDlg(QWidget* parent, CDriveLink& link);

    // The value shown beside a field caption ("驱动器型号：", …).
    [[nodiscard]] QString field(const QString& caption) const;

private:
    QMap<QString, QLabel*> m_values;
};
