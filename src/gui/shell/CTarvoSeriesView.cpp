#include "shell/CTarvoSeriesView.h"

#include "shell/Language.h"

#include <QPalette>

CTarvoSeriesView::CTarvoSeriesView(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xA0, 0xA0, 0xA0));
    setPalette(p);
}

void CTarvoSeriesView::onLanguageChinese() { Language::switchToChinese(); }

void CTarvoSeriesView::onLanguageEnglish() { Language::switchToEnglish(); }
