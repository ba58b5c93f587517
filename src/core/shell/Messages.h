#pragma once

#include <QString>
#include <functional>

// Every message box of the program goes through showMessage(). The windowed program
// installs a handler that shows a modal box; tests install a sink.

enum class MsgIcon
{
    None,
    Information,
    Warning,
    Question,
    Critical
};
enum class MsgButtons
{
    Ok,
    YesNo,
    OkCancel,
    YesNoCancel
};
enum class MsgResult
{
    Ok,
    Yes,
    No,
    Cancel
};

struct Message
{
    QString text;
    QString caption; // empty: no caption
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
};

using MessageHandler = std::function<MsgResult(const Message&)>;

MsgResult showMessage(const QString& text, const QString& caption = {},
                      MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::Ok);

// Returns the previous handler. Without a handler messages go to standard error
// and are answered with the first button (Ok or Yes).
MessageHandler setMessageHandler(MessageHandler handler);
