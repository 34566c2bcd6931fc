/*
 * Wraps modal dialogs as callbacks with one contract: the argument goes in as the starting value,
 * and it is overwritten, with true returned, after an accepted dialog. The two choosers belong to
 * the caller and are reused from call to call; the platform dialogs are built anew for each call.
 * QPointer guards cover hooks that outlive their widgets: a chooser that is gone makes the hook
 * return false, while a parent that is gone leaves the platform dialog without one.
 */
#include "config/viewedit/DialogHooks.h"

#include "controls/ModalRun.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QPointer>

namespace quintor {

FrameColourHook ModalColourChooser(ColorChooser& chooser) {
    QPointer<ColorChooser> guard(&chooser);
    return [guard](TColor& colour) {
        if (!guard) return false;
        // Has to come before the dialog runs, because the chooser paints its sample when it is
        // shown.
        guard->setColor(colour);
        if (ExecModal(*guard) != QDialog::Accepted) return false;
        colour = guard->color();
        return true;
    };
}

PictureHook ModalPictureChooser(PictureChooser& chooser, const QString& path) {
    QPointer<PictureChooser> guard(&chooser);
    return [guard, path](QString& pictureName) {
        if (!guard) return false;
        guard->setFolder(path);
        guard->setPicture(pictureName);
        if (ExecModal(*guard) != QDialog::Accepted) return false;
        pictureName = guard->picture();
        return true;
    };
}

QFont FontOfInfo(const TFontInfo& info) {
    QFont f(info.Name);
    // Qt accepts point sizes above 0 only; with any other stored size the font keeps its default
    // size.
    if (info.Size > 0) f.setPointSize(info.Size);
    f.setBold(info.StyleByte & 1);
    f.setItalic(info.StyleByte & 2);
    f.setUnderline(info.StyleByte & 4);
    f.setStrikeOut(info.StyleByte & 8);
    return f;
}

void TakeFont(const QFont& font, TFontInfo& info) {
    info.Name = font.family();
    // pointSize() is -1 for a font sized in pixels; the stored size then stays.
    info.Size = font.pointSize() > 0 ? font.pointSize() : info.Size;
    // The byte is built from scratch: bold and underlined gives 1 | 4 = 5.
    info.StyleByte = static_cast<std::uint8_t>((font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) |
                                               (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0));
}

FrameFontHook PlatformFontDialog(QWidget* parent) {
    QPointer<QWidget> owner(parent);
    return [owner](TFontInfo& info) {
        QFontDialog dialog(FontOfInfo(info), owner.data());
        // A font that is not installed is shown as a stand-in: OK without a pick keeps
        // the stored font by its name.
        const QFont shown = dialog.currentFont();
        if (ExecModal(dialog) != QDialog::Accepted || dialog.currentFont() == shown) return false;
        TakeFont(dialog.currentFont(), info);
        return true;
    };
}

ColorDialogHook PlatformColourDialog(QWidget* parent) {
    QPointer<QWidget> owner(parent);
    return [owner](QColor& colour) {
        QColorDialog dialog(colour, owner.data());
        if (ExecModal(dialog) != QDialog::Accepted || !dialog.currentColor().isValid()) return false;
        colour = dialog.currentColor();
        return true;
    };
}

} // namespace quintor
