// The model's message boxes, text prompts and file dialogs as real Qt dialogs,
// with the colour and font dialogs beside them. Every dialog runs through
// ExecModal, so tests answer it.
#pragma once

#include "config/model/ProjectFileDialogs.h"
#include "config/model/UserPrompts.h"
#include "controls/InputDialog.h"

#include <QPointer>
#include <QWidget>

class QColor;
class QFont;

namespace quintor {

class DialogService final : public UserPrompts, public FileDialogService {
public:
    // owner: the window the dialogs belong to; input: the program's input dialog
    // (one is made on demand when none is given).
    explicit DialogService(QWidget* owner = nullptr, TEingabeF* input = nullptr);
    ~DialogService() override;

    void setOwner(QWidget* owner) { owner_ = owner; }
    void setInputDialog(TEingabeF* input) { input_ = input; }

    MessageAnswer showMessage(MessageKind kind, const QString& text, MessageButtons buttons) override;
    bool inputText(const QString& caption, const QString& label, QString& text, int kind,
                   int length) override;
    QString openFileName(const QString& dir, const QString& defaultSuffix,
                         const QList<FileFilter>& filters) override;
    QString saveFileName(const QString& dir, const QString& defaultSuffix, const QList<FileFilter>& filters,
                         const QString& proposed) override;

    // True with the chosen colour or font; the value stays when cancelled.
    bool chooseColor(QColor& color);
    bool chooseFont(QFont& font);

    // The title of a message box of that kind.
    static QString titleOf(MessageKind kind);

private:
    TEingabeF& input();

    QPointer<QWidget> owner_;
    QPointer<TEingabeF> input_;
    TEingabeF* ownInput_ = nullptr;
};

} // namespace quintor
