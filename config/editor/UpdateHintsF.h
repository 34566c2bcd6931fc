// The release notes window, newest release first.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace quintor {

class TUpdateHintsF : public QDialog {
    Q_OBJECT
public:
    explicit TUpdateHintsF(QWidget* parent = nullptr, const QString& notes = ReleaseNotes());

    // The notes shipped with this version.
    static QString ReleaseNotes();
    // The number of lines shown.
    int lineCount() const;

private:

    QPlainTextEdit* Memo1;
};

} // namespace quintor
