/*
 * Hands each message to the installed handler and returns its answer; without one, it prints the
 * text and answers by itself.
 */
#include "shell/Messages.h"

#include <cstdio>

namespace {
MessageHandler& handler()
{
    static MessageHandler h;
    return h;
}
} // namespace

MsgResult showMessage(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons)
{
    const Message m{text, caption, icon, buttons};
    if (handler())
        return handler()(m);
    std::fprintf(stderr, "%s%s%s\n", qPrintable(caption), caption.isEmpty() ? "" : ": ",
                 qPrintable(text));
    // YesNo and YesNoCancel both end in Yes, so without a handler a question counts as confirmed.
    return buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel ? MsgResult::Ok
                                                                        : MsgResult::Yes;
}

MessageHandler setMessageHandler(MessageHandler h)
{
    // The old handler is moved out and returned so that a caller can reinstall it afterwards.
    MessageHandler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}
