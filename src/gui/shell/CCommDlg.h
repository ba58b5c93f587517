#pragma once

#include "ui/FunctionWindow.h"

#include <QTimer>

class CDriveLink;
class CMainFrame;
class QComboBox;
class QLabel;
class QPushButton;

// The connection screen "通信": link type, port, baud rate and station; connect,
// disconnect, search the stations, or work offline. Holds the link while open.
class CCommDlg : public FunctionWindow
{
    Q_OBJECT
public:
    explicit CCommDlg(CMainFrame* frame);

    static QString caption() { return tr("通信"); }

    // For tests and keyboard users alike: the screen's own controls.
    QComboBox* linkTypeList() const { return m_linkType; }
    QComboBox* portList() const { return m_port; }
    QComboBox* baudList() const { return m_baud; }
    QComboBox* stationList() const { return m_station; }
    QPushButton* connectButton() const { return m_connect; }
    QPushButton* findButton() const { return m_find; }
    QPushButton* offlineButton() const { return m_offline; }
    QLabel* statusLine() const { return m_status; }
    QLabel* deviceLabel() const { return m_device; }

    void onConnect();
    void onFind();
    void onOffline();
    // One station of the search (timer 1).
    void onSearchTick();
    // After a connection (timer 2): the information window, then this screen closes.
    void onConnected();

protected:
    void onClosing() override;

private:
    void applyLinkType();
    void showDevice();
    // "USB" in the link-type list gives link mode 2, anything else serial (1).
    [[nodiscard]] bool usbSelected() const;
    void setLinkMode();
    void configureLink(int timeout);
    QString withReason(const QString& message) const;

    CMainFrame* m_frame;
    CDriveLink& m_link;
    QComboBox* m_linkType;
    QComboBox* m_port;
    QComboBox* m_baud;
    QComboBox* m_station;
    QPushButton* m_connect;
    QPushButton* m_find;
    QPushButton* m_offline;
    QLabel* m_status;
    QLabel* m_device;
    QTimer m_searchTimer;
    QTimer m_connectedTimer;
    uint16_t m_counter = 0;
};
