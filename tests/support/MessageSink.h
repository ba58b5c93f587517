#pragma once

#include "shell/Messages.h"

#include <QList>
#include <QStringList>

// Records every message box and answers it from a queue (Yes or Ok when the queue is empty).
class MessageSink
{
public:
    MessageSink();
    ~MessageSink();
    MessageSink(const MessageSink&) = delete;
    MessageSink& operator=(const MessageSink&) = delete;

    void answer(MsgResult result) { m_answers.append(result); }
    [[nodiscard]] const QList<Message>& messages() const { return m_messages; }
    [[nodiscard]] QStringList texts() const;
    [[nodiscard]] QStringList captions() const;
    [[nodiscard]] int count() const { return int(m_messages.size()); }
    [[nodiscard]] Message last() const
    {
        return m_messages.isEmpty() ? Message{} : m_messages.last();
    }
    void clear() { m_messages.clear(); }

private:
    MsgResult handle(const Message& m);

    QList<Message> m_messages;
    QList<MsgResult> m_answers;
    MessageHandler m_previous;
};
