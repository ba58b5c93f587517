#include "shell/CMainFrame.h"

#include "shell/CTarvoSeriesView.h"

#include <QMenuBar>

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(kTitle);
    m_view = new CTarvoSeriesView(this);
    setCentralWidget(m_view);
    createMenus();
    setGeometry(100, 30, 1100, 650);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::createMenus()
{
    QMenu* language = menuBar()->addMenu(tr("语 言"));
    language->addAction(tr("简体中文"), m_view, &CTarvoSeriesView::onLanguageChinese);
    language->addAction(tr("English"), m_view, &CTarvoSeriesView::onLanguageEnglish);
}
