// Message boxes and text prompts of the model, answered by the window layer
// (or by a fake in tests).
#pragma once

#include <QString>

namespace quintor {

enum class MessageKind { Information, Warning, Error, Confirmation };
// YesNoDefaultNo and OkCancelDefaultCancel: No or Cancel is the default button, for
// a question whose Yes or OK cannot be taken back (Return answers No or Cancel).
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo, OkCancelDefaultCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // Shows text and returns the button pressed.
    virtual MessageAnswer showMessage(MessageKind kind, const QString& text,
                                      MessageButtons buttons = MessageButtons::Ok) = 0;

    // Asks for one value on the general input dialog. kind is the caller's input
    // kind (see inputDialogKind), length the longest accepted text. OK: text :=
    // the entry with trailing blanks and control characters removed, true.
    // Otherwise text is cleared and the result is false.
    virtual bool inputText(const QString& caption, const QString& label, QString& text, int kind,
                           int length) = 0;
};

// The input dialog's own kind for a prompt kind: 0->10, 1->11, 2->31, 3->32,
// 5->35, 7->17, 9->39, 12->42, 45->45, 88->0; any other value unchanged.
int inputDialogKind(int kind);

// Answers nothing: messages give Ok (Cancel where Ok is not offered or not the default), prompts cancel.
class SilentPrompts final : public UserPrompts {
public:
    MessageAnswer showMessage(MessageKind, const QString&, MessageButtons buttons) override {
        return buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel ? MessageAnswer::Ok
                                                                                   : MessageAnswer::Cancel;
    }
    bool inputText(const QString&, const QString&, QString& text, int, int) override {
        text.clear();
        return false;
    }
};

} // namespace quintor
