#pragma once

#include <QWidget>

// The main window's empty grey view; it carries out the menu and toolbar commands.
class CTarvoSeriesView : public QWidget
{
    Q_OBJECT
public:
    explicit CTarvoSeriesView(QWidget* parent = nullptr);

public Q_SLOTS:
    void onLanguageChinese();
    void onLanguageEnglish();
};
