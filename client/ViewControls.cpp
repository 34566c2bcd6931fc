// The display controls of a view window: chosen, configured and wired per object,
// and filled with the object's values.

#include "client/LumaraShowF.h"

#include "client/ViewHooks.h"
#include "client/model/ClientViewRules.h"
#include "common/DeviceCodes.h"
#include "common/qt/TextFields.h"
#include "controls/ControlWidgets.h"
#include "controls/ImageWidget.h"
#include "controls/StoredColor.h"

#include <QFileInfo>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace lumara {

namespace {

constexpr int kNoInputBit = 0x100;

FontSpec FontOf(const TFontLook& f) {
    FontSpec fontSpec;
    fontSpec.name = f.Name;
    fontSpec.size = f.Size;
    fontSpec.color = f.Color;
    fontSpec.style = f.StyleByte;
    return fontSpec;
}

// The layout's settings as the controls take them.
ControlForm FormOf(const TVisuForm& l) {
    return ControlFormOf(l, FontOf);
}

// A missing part reads as 0; a part not typed as double is read from its integer member.
double Part0Double(const TPSObj& obj, int index = 0) {
    if (index >= static_cast<int>(obj.ValDataList.size())) return 0;
    const TValData& p = obj.ValDataList[static_cast<std::size_t>(index)];
    return p.OrgType == TValueType::TypeDouble ? p.Value.asDouble : p.Value.asInt;
}

// Doubles are rounded to the nearest integer, halves away from zero: 1.5 gives 2, -0.4 gives 0. A
// missing part gives 0.
int PartInt(const TPSObj& obj, int index) {
    if (index >= static_cast<int>(obj.ValDataList.size())) return 0;
    const TValData& p = obj.ValDataList[static_cast<std::size_t>(index)];
    return p.OrgType == TValueType::TypeDouble ? static_cast<int>(std::lround(p.Value.asDouble)) : p.Value.asInt;
}

} // namespace

// Builds the control for one of the object's view entries: a letter is chosen, looked up in both
// control tables, and the built widget is placed, registered and wired. An entry out of range, a
// blank letter or one without table rows leaves the object without a control.
void TLumaraShowF::createViewControls(int entry, TPSObj& obj, bool allObjects) {
    if (entry < 0 || entry >= static_cast<int>(obj.Views.size())) return;
    TObjView& place = obj.Views[static_cast<std::size_t>(entry)];
    const TVisuForm* layout = allObjects ? nullptr : layoutOf(obj);
    const QChar letter = ChooseVisuType(obj, layout, allObjects);
    // Stored before the early returns, since ShowObj later looks up the table rows by this letter.
    place.ActVisuType = letter;
    if (letter == u' ') return;
    const ControlWidgetRow* row = ControlWidgetsOf(letter);
    const ControlKindFacts* kind = ControlKindFactsOf(letter);
    if (!row || !kind) return;
    // Without a config, hints stay on.
    const bool hints = !(context_.config && context_.config->DeactivateHints);
    // Changes the object itself, not just the setup, and must precede SetObjectFacts, which takes
    // the object afterwards: min 0 and max 0 become 0 to 1.
    if (kind->widensEmptyRange && obj.maxVal <= obj.minVal) obj.maxVal = obj.minVal + 1;
    ControlSetup s;
    if (layout) s.form = FormOf(*layout);
    SetObjectFacts(s, obj);
    s.bitmapDir = context_.config ? context_.config->DirBMP : QString();
    s.decimalSep = ProgFormatSettings().DecimalSeparator;
    if (!obj.ValDataList.empty() && obj.ValDataList[0].OrgType == TValueType::TypeString)
        s.bottomText = obj.ValDataList[0].Value.asString;
    const BuiltControl built = BuildControl(letter, s, canvas_);
    QWidget* control = built.widget;
    control->setObjectName(QStringLiteral("Obj_") + obj.ObjNam);
    control->setProperty("objListPos", obj.ObjIdx);
    control->setVisible(!obj.Unvisible);
    if (hints && kind->clientTip) control->setToolTip(obj.ObjDescr);
    control->setGeometry(place.Left, place.Top, place.Width, place.Height);
    // Keyed by ObjIdx, the same number the widget carries as objListPos.
    controls_[obj.ObjIdx] = control;
    wireInput(control, letter, obj, layout);
    // Runs only once the control has its geometry and its input wiring.
    if (built.placed) built.placed();
    // inner parts take the right button for the object menu too
    for (QWidget* inner : row->menuParts(control)) {
        inner->setProperty("objListPos", obj.ObjIdx);
        inner->installEventFilter(this);
    }
}

// Brings an object's current state to this window. The signal goes out first, so listeners such as
// an open heating window hear of the change even when the object has no control here.
void TLumaraShowF::ShowObj(TPSObj& obj) {
    emit objectShown(obj);
    const TVisuForm* layout = layoutOf(obj);
    if (obj.IsInList && listInfoView_) showListRow(obj);
    const int entry = entryOf(obj);
    if (entry < 0) return;
    const TObjView& place = obj.Views[static_cast<std::size_t>(entry)];
    QWidget* c = control(obj.ObjIdx);
    if (!c) return;
    const ControlWidgetRow* row = ControlWidgetsOf(place.ActVisuType);
    const ControlKindFacts* facts = ControlKindFactsOf(place.ActVisuType);
    if (!row || !facts) return;
    const bool visible = !obj.Unvisible;
    // Moves only; the size stays as createViewControls set it.
    auto doPlace = [&] { c->move(place.Left, place.Top); };
    const QChar kind = obj.ObjKind;
    if (kind == u'N' || kind == u'U' || kind == u'S') {
        // Kinds N, U and S pass their values through the row's show function; a row without one
        // leaves the control as it is, visibility included.
        if (!row->show) return;
        // a two-part colour lamp is always on; its colour says the rest
        if (obj.DevCode == DevCode::TwoPartColourLamp && kind != u'S' && !obj.ValDataList.empty() &&
            obj.ValDataList[0].OrgType != TValueType::TypeString)
            obj.ValDataList[0].Value.asInt = 1;
        ControlValues v;
        for (int i = 0; i < static_cast<int>(obj.ValDataList.size()); ++i) v.parts.push_back(Part0Double(obj, i));
        v.firstPartState = !obj.ValDataList.empty() && obj.ValDataList[0].OrgType == TValueType::TypeUser;
        v.text = ObjValueToText(obj);
        v.devCode = obj.DevCode;
        v.visible = visible;
        // This callback and the next refer to locals of this call, so they may run only while show
        // runs and must not be kept.
        v.place = doPlace;
        v.loadPicture = [&] { loadStatePicture(c, obj, layout, place); };
        // Without a layout the bar colours stay unset.
        if (layout) v.barColors = ControlValues::BarColors{layout->BarColor, layout->BarColorHigh, static_cast<double>(layout->BarColorSwitchVal)};
        row->show(c, v);
    } else if (kind == u'B') {
        // Kind B takes no values here, only position and visibility.
        doPlace();
        c->setVisible(visible);
    } else if (facts->showsVisibilityOnly) {
        c->setVisible(visible);
    }
}

// Shows the picture that belongs to the object's first value. The control must be an ImageWidget,
// as the cast is unchecked. Pictures named by the layout win over the object's own.
void TLumaraShowF::loadStatePicture(QWidget* control, TPSObj& obj, const TVisuForm* layout, const TObjView& place) {
    auto* image = static_cast<ImageWidget*>(control);
    QString pictures = obj.TypInfoB;
    if (layout && !layout->TypInfoB.isEmpty()) pictures = layout->TypInfoB;
    // Keys start one above the value: value 0 looks up "1B:", value 1 looks up "2B:".
    const int key = PartInt(obj, 0) + 1;
    QString reference = GetKeyField(QString::number(key) + QStringLiteral("B:"), pictures);
    // The field's first character is dropped, but a field of a single character is kept whole.
    if (reference.size() >= 2) reference = reference.mid(1);
    // No picture for this state is no error: the image is just emptied, without the red block
    // below.
    if (key < 0 || reference.isEmpty()) {
        image->setPicture(QImage());
        return;
    }
    const QString dir = context_.config ? context_.config->DirBMP : QString();
    // An absolute path is taken as it stands only when bitmapDirFromConfig is set; otherwise the
    // reference goes through the search with the picture directory.
    QString file = context_.bitmapDirFromConfig && QFileInfo(reference).isAbsolute() ? reference
                                                                                      : FindPictureFile(dir, reference);
    // No such file: a name without an extension is one of the programs' drawn pictures.
    if (file.isEmpty() && !reference.contains(u'.')) file = reference;
    // A load that reports success but leaves a null picture counts as missing too.
    if (file.isEmpty() || !LoadImagePicture(*image, ' ', file, '0', stored::clBlue, dir) || image->picture().isNull()) {
        // At least 1 by 1, because a QImage with a zero side is null and could not be filled.
        QImage red(std::max(place.Width, 1), std::max(place.Height, 1), QImage::Format_ARGB32);
        red.fill(Qt::red);
        image->setPicture(red);
        image->setProperty("missingPicture", reference);
        if (ViewHooks().pictureMissing) ViewHooks().pictureMissing(this, reference);
        return;
    }
    // An invalid QVariant removes the dynamic property, so an earlier miss is forgotten once a
    // picture loads.
    image->setProperty("missingPicture", QVariant());
    image->update();
}

} // namespace lumara
