// Answers the model's prompts from a queue and records every message.
#pragma once

#include "config/model/UserPrompts.h"

#include <QStringList>

#include <deque>
#include <optional>

namespace quintor {

class QueuedPrompts final : public UserPrompts {
public:
    QStringList messages;
    std::deque<std::optional<QString>> inputs; // none = Cancel
    std::deque<MessageAnswer> answers;         // answers to questions; Yes when empty

    MessageAnswer showMessage(MessageKind, const QString& text, MessageButtons buttons) override {
        messages << text;
        if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
        if (answers.empty()) return MessageAnswer::Yes;
        const MessageAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    bool inputText(const QString&, const QString&, QString& text, int, int) override {
        if (inputs.empty() || !inputs.front()) {
            if (!inputs.empty()) inputs.pop_front();
            text.clear();
            return false;
        }
        text = *inputs.front();
        inputs.pop_front();
        return true;
    }
};

} // namespace quintor
