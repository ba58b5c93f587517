/*
 * Connects the program's message and file requests to Qt dialogs. installWidgetDialogs() registers
 * two handlers; each translates a request into Qt's terms, runs a modal dialog over the active
 * window and translates the answer back.
 */
#include "ui/DialogSeams.h"

#include "shell/FileDialogs.h"
#include "shell/Messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

QMessageBox::Icon boxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::None:
        break;
    }
    // MsgIcon::None arrives here, and so would a value outside the enumeration.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

MsgResult showBox(const Message& m)
{
    QMessageBox box(boxIcon(m.icon), m.caption, m.text, boxButtons(m.buttons),
                    QApplication::activeWindow());
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    case QMessageBox::Cancel:
        return MsgResult::Cancel;
    // Ok lands here. Escape or the close button does not in a Yes/No box: Qt then reports No, or
    // Cancel where that button exists.
    default:
        return MsgResult::Ok;
    }
}

std::optional<QString> showFileDialog(const FileDialogRequest& r)
{
    QFileDialog dialog(QApplication::activeWindow(), r.caption, r.suggestedName, r.filter);
    dialog.setAcceptMode(r.kind == FileDialogRequest::Kind::Save ? QFileDialog::AcceptSave
                                                                 : QFileDialog::AcceptOpen);
    // Saving may name a file that does not exist yet, while opening accepts only an existing one.
    dialog.setFileMode(r.kind == FileDialogRequest::Kind::Save ? QFileDialog::AnyFile
                                                               : QFileDialog::ExistingFile);
    if (!r.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(r.defaultSuffix);
    // Cancelling gives nullopt, which differs from any chosen path; the test for an empty list
    // protects first() below.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace

void installWidgetDialogs()
{
    setMessageHandler(showBox);
    setFileDialogHandler(showFileDialog);
}
