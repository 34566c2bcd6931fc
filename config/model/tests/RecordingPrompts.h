// Prompts that keep every message for the test to look at.
#pragma once

#include "config/model/UserPrompts.h"

#include <QStringList>

class RecordingPrompts final : public UserPrompts {
public:
    MessageAnswer showMessage(MessageKind kind, const QString& text, MessageButtons) override {
        kinds.push_back(kind);
        messages << text;
        return MessageAnswer::Ok;
    }
    bool inputText(const QString&, const QString&, QString& text, int, int) override {
        text.clear();
        return false;
    }
    QStringList messages;
    std::vector<MessageKind> kinds;
};
