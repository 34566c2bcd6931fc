// The tests' one answerer of the program's dialog service: it answers the
// model's prompts and file dialogs from queues and records every message.
#pragma once

#include "config/model/ProjectFileDialogs.h"
#include "config/model/UserPrompts.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace quintor {

class QueuedPrompts final : public UserPrompts, public FileDialogService {
public:
    // The answer to a message when none is queued.
    using Otherwise = std::function<MessageAnswer(MessageButtons)>;
    // Ok to a plain message, Yes to any question.
    static MessageAnswer YesToQuestions(MessageButtons buttons) {
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
    }
    // Ok whatever is offered.
    static MessageAnswer OkToAll(MessageButtons) { return MessageAnswer::Ok; }
    // Ok where it is offered, Cancel otherwise.
    static MessageAnswer OkOrCancel(MessageButtons buttons) {
        return buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel ||
                       buttons == MessageButtons::OkCancelDefaultCancel
                   ? MessageAnswer::Ok
                   : MessageAnswer::Cancel;
    }

    explicit QueuedPrompts(Otherwise otherwise = YesToQuestions) : otherwise_(std::move(otherwise)) {}

    struct Message {
        MessageKind kind;
        QString text;
    };
    QStringList messages;       // the texts shown, in order
    std::vector<Message> shown; // the same with their kinds
    std::vector<MessageButtons> buttonsShown; // the buttons each message offered
    std::deque<MessageAnswer> answers; // answers to the messages that offer more than Ok

    std::deque<std::optional<QString>> inputs; // entries for the next prompts; none = Cancel
    std::optional<QString> answer;             // the entry once inputs is empty; none = Cancel
    bool takeProposal = false;                 // with neither: the proposed text is taken
    QStringList proposals;                     // the texts each prompt proposed
    QString lastCaption;
    QString lastLabel;

    QString file; // the file every file dialog chooses; empty = Cancel

    // All message texts, one a line.
    QString all() const { return messages.join(u'\n'); }
    // Forgets the messages shown so far.
    void clear() {
        messages.clear();
        shown.clear();
        buttonsShown.clear();
    }

    MessageAnswer showMessage(MessageKind kind, const QString& text, MessageButtons buttons) override {
        messages << text;
        shown.push_back({kind, text});
        buttonsShown.push_back(buttons);
        if (buttons == MessageButtons::Ok || answers.empty()) return otherwise_(buttons);
        const MessageAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    bool inputText(const QString& caption, const QString& label, QString& text, int, int) override {
        lastCaption = caption;
        lastLabel = label;
        proposals << text;
        std::optional<QString> entry;
        if (!inputs.empty()) {
            entry = inputs.front();
            inputs.pop_front();
        } else if (answer) {
            entry = answer;
        } else if (takeProposal) {
            entry = text;
        }
        if (!entry) {
            text.clear();
            return false;
        }
        text = *entry;
        return true;
    }
    QString openFileName(const QString&, const QString&, const QList<FileFilter>&) override { return file; }
    QString saveFileName(const QString&, const QString&, const QList<FileFilter>&, const QString&) override {
        return file;
    }

private:
    Otherwise otherwise_;
};

} // namespace quintor
