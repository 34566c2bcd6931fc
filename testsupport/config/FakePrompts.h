// Records messages and answers prompts for model tests.
#pragma once

#include "config/model/UserPrompts.h"

#include <QStringList>

#include <optional>

namespace quintor {

class FakePrompts final : public UserPrompts {
public:
    QStringList messages;
    std::optional<QString> answer; // the entry for the next prompt; none = cancel
    QString lastCaption;
    QString lastLabel;

    MessageAnswer showMessage(MessageKind, const QString& text, MessageButtons) override {
        messages.append(text);
        return MessageAnswer::Ok;
    }
    bool inputText(const QString& caption, const QString& label, QString& text, int, int) override {
        lastCaption = caption;
        lastLabel = label;
        if (!answer) {
            text.clear();
            return false;
        }
        text = *answer;
        return true;
    }
};

} // namespace quintor
