// Ready-made hooks for the frame-defaults dialog: the colour chooser shown
// modally, the platform's font dialog, and the platform's colour dialog for the
// colour chooser's sample panel.
#pragma once

#include "config/viewedit/ColorChooser.h"
#include "config/viewedit/FrameDefaultsDialog.h"
#include "config/viewedit/PictureChooser.h"

class QWidget;

namespace quintor {

FrameColourHook ModalColourChooser(ColorChooser& chooser);
FrameFontHook PlatformFontDialog(QWidget* parent);
// The picture chooser shown modally with path as its folder of file pictures.
PictureHook ModalPictureChooser(PictureChooser& chooser, const QString& path);
ColorDialogHook PlatformColourDialog(QWidget* parent);

// The font dialog's font as a stored font and back (style bits 1 bold, 2 italic,
// 4 underline, 8 strike-out; the colour is kept).
QFont FontOfInfo(const TFontInfo& info);
void TakeFont(const QFont& font, TFontInfo& info);

} // namespace quintor
