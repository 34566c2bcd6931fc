/*
 * Drives the dialog that edits the default look of each control kind, and checks what reaches the
 * stored defaults, the preview and a single representation. The tests call prepare, switch kinds
 * by number and leave by OK or the close box; the stored defaults are then looked up by letter.
 * The dialog works directly on the fixture's defaults, so values needed for comparison are copied
 * beforehand. Colour and font choices come from hooks, except in the last test, which runs the
 * platform's font dialog.
 */
#include "config/viewedit/FrameDefaultsDialog.h"
#include "controls/BarGauge.h"
#include "controls/ColorButton.h"
#include "controls/DimmerPanel.h"
#include "controls/ObjectStatePanel.h"
#include "controls/ShutterPanel.h"
#include "controls/StoredColor.h"
#include "controls/TextFrame.h"
#include "controls/ThermostatPanels.h"
#include "config/viewedit/DialogHooks.h"
#include "testsupport/qt/ScriptedDialogs.h"
#include "testsupport/qt/WidgetTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quintor {

namespace {

// The order of the members matters, as they are initialised from top to bottom: the application
// has to exist before the dialog widget, and the defaults before the dialog that is given them.
// The colour hook reads nextColour when it is called, so a test can change it at any time before
// the click.
struct Fixture {
    QApplication& app = testApp();
    TElementKindDefaults defaults;
    TColor nextColour = clRed;
    FrameDefaultsDialog dlg{defaults,
                            [this](TColor& c) {
                                c = nextColour;
                                return true;
                            },
                            [](TFontInfo& f) {
                                f.Size = 14;
                                return true;
                            }};
};

} // namespace

TEST(FrameDefaults, KindsLeftAreWrittenTheKindShownOnlyOnOk) {
    Fixture f;
    // A copy, since of() points into the defaults the dialog writes to.
    const ElementKindDefault dimmerBefore = *f.defaults.of(u'D');
    f.dlg.prepare();
    f.dlg.showFrameKind(2); // Balkenrahmen
    f.dlg.borderWidthEdit()->setValue(5);
    // Leaving kind 2 stores its width 5 under G. The 7 entered next belongs to the kind still
    // shown when the dialog is closed, so it must be dropped and D keep its old width.
    f.dlg.showFrameKind(4); // Dimmer
    f.dlg.borderWidthEdit()->setValue(7);
    f.dlg.reject(); // close box
    EXPECT_EQ(f.defaults.of(u'G')->Panel.BorderWidth, 5);
    EXPECT_EQ(f.defaults.of(u'D')->Panel.BorderWidth, dimmerBefore.Panel.BorderWidth);
}

TEST(FrameDefaults, BevelWidthZeroIsStoredAsOne) {
    Fixture f;
    f.dlg.prepare();
    // The dialog starts on kind 0, whose defaults are the ones checked under P below.
    ASSERT_EQ(f.dlg.actDemoForm(), 0);
    f.dlg.bevelWidthEdit()->setValue(0);
    f.dlg.pressOk();
    EXPECT_EQ(f.defaults.of(u'P')->Panel.BevelWidth, 1);
}

TEST(FrameDefaults, ButtonKeepsItsFontColourAndThermostatsShareTheirDefaults) {
    Fixture f;
    // Set before prepare so that the dialog meets a stored colour.
    f.defaults.of(u'B')->FontHead.Color = clBlue;
    f.dlg.prepare();
    f.dlg.showFrameKind(6);
    EXPECT_EQ(f.dlg.representation().FontHead.Color, clBlue);
    ASSERT_NE(dynamic_cast<ColorButton*>(f.dlg.preview()), nullptr);
    f.dlg.showFrameKind(8); // Heizkörperthermostat
    // Switching to kind 8 has written the button's defaults back; the colour must have survived
    // that.
    EXPECT_EQ(f.defaults.of(u'B')->FontHead.Color, clBlue);
    EXPECT_EQ(f.dlg.showScaleBox()->text(), QStringLiteral("Ventilstellung anzeigen"));
    f.dlg.noHeadlineBox()->setChecked(true);
    f.dlg.pressOk();
    // Kind 8 has no entry of its own to check here: its heading setting arrives under X.
    EXPECT_TRUE(f.defaults.of(u'X')->NoHeadline);
}

TEST(FrameDefaults, PreviewOfEveryKind) {
    Fixture f;
    f.dlg.prepare();
    for (int kind = 0; kind < FrameDefaultsDialog::KindCount; ++kind) {
        f.dlg.showFrameKind(kind);
        QWidget* p = f.dlg.preview();
        ASSERT_NE(p, nullptr) << kind;
        EXPECT_EQ(p->geometry(), f.dlg.previewRect()) << kind;
        // Kinds 0 to 6 each have their own class; all from 7 on are expected to be room thermostat
        // panels.
        const bool right = kind == 0   ? dynamic_cast<TextFrame*>(p) != nullptr
                           : kind == 1 ? dynamic_cast<ObjectStatePanel*>(p) != nullptr
                           : kind == 2 ? dynamic_cast<BarGauge*>(p) != nullptr
                           : kind == 3 ? dynamic_cast<SliderPanel*>(p) != nullptr
                           : kind == 4 ? dynamic_cast<DimmerPanel*>(p) != nullptr
                           : kind == 5 ? dynamic_cast<ShutterPanel*>(p) != nullptr
                           : kind == 6 ? dynamic_cast<ColorButton*>(p) != nullptr
                                       : dynamic_cast<RoomThermostatPanel*>(p) != nullptr;
        EXPECT_TRUE(right) << kind;
    }
    // A new panel colour reaches the preview at once.
    f.dlg.showFrameKind(2);
    f.dlg.clickPanelColour();
    auto* gauge = dynamic_cast<BarGauge*>(f.dlg.preview());
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->color(), clRed);
    // Reads a pixel of the painted widget, 4 rows above its lower edge, because the colour
    // property alone would not show that the gauge really draws with it.
    EXPECT_EQ(QColor(gauge->grab().toImage().pixel(gauge->width() / 2, gauge->height() - 4)),
              QColor(255, 0, 0));
    f.dlg.clickHeadFont();
    // 14 is the size the fixture's font hook sets.
    EXPECT_EQ(f.dlg.representation().FontHead.Size, 14);
}

TEST(FrameDefaults, OneRepresentation) {
    Fixture f;
    FrameDefaultsDialog::Representation r;
    // Kind 3 starts with its value hidden. OutValIdx and NoValue must move together: ticking the
    // box gives 1 and false, clearing it gives 0 again.
    r.kind = 3;
    r.width = 240;
    r.height = 60;
    r.form.OutValIdx = 0;
    r.form.NoValue = true;
    f.dlg.editRepresentation(r, false);
    f.dlg.prepare();
    // Passing false above locks the width field for this edit; after OK it has to be free again.
    EXPECT_FALSE(f.dlg.widthEdit()->isEnabled());
    EXPECT_EQ(f.dlg.previewRect().size(), QSize(240, 60));
    f.dlg.showValueBox()->setChecked(true);
    EXPECT_EQ(f.dlg.representation().OutValIdx, 1);
    EXPECT_FALSE(f.dlg.representation().NoValue);
    f.dlg.showValueBox()->setChecked(false);
    EXPECT_EQ(f.dlg.representation().OutValIdx, 0);
    // OK on a single representation must hand back its size without touching the defaults of its
    // kind, so 240 may not turn up under R.
    const ElementKindDefault before = *f.defaults.of(u'R');
    f.dlg.pressOk();
    EXPECT_EQ(f.dlg.objectSize().width(), 240);
    EXPECT_EQ(f.dlg.objectSize().height(), 60);
    EXPECT_TRUE(f.dlg.widthEdit()->isEnabled());
    EXPECT_EQ(f.defaults.of(u'R')->Panel.BorderWidth, before.Panel.BorderWidth);
    EXPECT_EQ(f.defaults.of(u'R')->Width, before.Width);
}

// A font the font dialog cannot show (not installed) is kept by its name and style
// when the dialog is left by OK without a pick; a font picked there is taken.
TEST(FrameDefaults, AFontNotInstalledIsKeptUnlessAnotherIsPicked) {
    testApp();
    const FrameFontHook choose = PlatformFontDialog(nullptr);
    const TFontInfo stored{QStringLiteral("MS Sans Serif"), 8, 0, 1};
    TFontInfo font = stored;
    {
        // The script has to be in place before choose is called, because its handler is what
        // closes the dialog choose opens. Accepting without a change must report false and leave
        // the font untouched.
        ScriptedDialogs script;
        script.expect([](QDialog& d) { d.accept(); });
        EXPECT_FALSE(choose(font));
    }
    EXPECT_EQ(font.Name, stored.Name);
    EXPECT_EQ(font.StyleByte, stored.StyleByte);
    EXPECT_EQ(font.Size, stored.Size);
    {
        ScriptedDialogs script;
        script.expect([](QDialog& d) {
            auto& dialog = static_cast<QFontDialog&>(d);
            // Starts from the font the dialog shows and adds 4 points, so the pick differs from
            // the opening state whichever substitute font the platform has chosen.
            QFont other = dialog.currentFont();
            other.setPointSize(other.pointSize() + 4);
            dialog.setCurrentFont(other);
            d.accept();
        });
        EXPECT_TRUE(choose(font));
    }
    EXPECT_NE(font.Size, stored.Size);
}

} // namespace quintor
