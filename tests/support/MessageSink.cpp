/*
 * Takes the place of the message-box handler for as long as it lives, so code under test gets its
 * answers without a user. The handler captures this and the replaced one is put back on
 * destruction, so nested sinks must end in reverse order.
 */
#include "MessageSink.h"

MessageSink::MessageSink()
{
    m_previous = setMessageHandler([this](const Message& m) { return handle(m); });
}

MessageSink::~MessageSink()
{
    setMessageHandler(std::move(m_previous));
}

QStringList MessageSink::texts() const
{
    QStringList out;
    for (const Message& m : m_messages)
        out << m.text;
    return out;
}

QStringList MessageSink::captions() const
{
    QStringList out;
    for (const Message& m : m_messages)
        out << m.caption;
    return out;
}

MsgResult MessageSink::handle(const Message& m)
{
    m_messages.append(m);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return m.buttons == MsgButtons::Ok || m.buttons == MsgButtons::OkCancel ? MsgResult::Ok
                                                                            : MsgResult::Yes;
}
