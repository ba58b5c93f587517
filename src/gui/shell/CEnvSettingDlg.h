#pragma once

#include "ui/FunctionWindow.h"

class QLineEdit;

// "环境设置": shows the reply time-out of the serial library. Its controls stay disabled;
// the value is changed by editing the settings file.
class CEnvSettingDlg : public FunctionWindow
{
    Q_OBJECT
public:
    explicit CEnvSettingDlg(QWidget* parent);

    [[nodiscard]] uint32_t timeout() const { return m_timeout; }
    [[nodiscard]] QLineEdit* timeoutField() const { return m_field; }

private:
    uint32_t m_timeout = 5;
    QLineEdit* m_field;
};
