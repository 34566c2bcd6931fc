/*
 * Builds the widget that shows one object on a view and finds that object again from any widget
 * inside it. BuildViewControl settles the control kind, gathers placement, representation and
 * object facts into a setup and has BuildControl make the widget, with LoadStatePicture handed
 * over as the callback that fills a picture. The object's index is then stored on the outer widget
 * as a property, which ViewControlOf and ViewControlObjIdx read back.
 */
#include "config/viewedit/ViewControls.h"

#include "common/DeviceCodes.h"
#include "common/qt/TextFields.h"
#include "config/model/SharedHelpers.h"
#include "config/viewedit/ViewObjectRules.h"
#include "controls/ColorButton.h"
#include "controls/ControlWidgets.h"
#include "controls/pictures/PictureLoader.h"

#include <QFileInfo>
#include <QPushButton>
#include <QSlider>

namespace quintor {

namespace {

constexpr const char* kObjIdxProperty = "objIdx";

// An empty name or a size of 0 or less leaves the FontSpec's own preset in place.
FontSpec SpecOf(const TFontInfo& f) {
    FontSpec s;
    if (!f.Name.isEmpty()) s.name = f.Name;
    if (f.Size > 0) s.size = f.Size;
    s.color = f.Color;
    s.style = f.StyleByte;
    return s;
}

// The representation's settings as the controls take them.
ControlForm FormOf(const TVisuForm& r) {
    return ControlFormOf(r, SpecOf);
}

} // namespace

void ViewPicture::setMarked(bool on, const QImage& marker) {
    // A repeated mark must stop here: a second pass would remember the marker as the control's own
    // picture and lose the real one.
    if (on == marked_) return;
    marked_ = on;
    if (on) {
        memPicture_ = picture();
        setPicture(marker.isNull() ? QImage() : marker.scaled(size()));
    } else {
        setPicture(memPicture_);
    }
}

void LoadStatePicture(const TPSObj& obj, const TVisuForm& r, int stateIdx, ViewPicture& control,
                      const ViewBuildContext& ctx) {
    const QString text = !r.TypInfoB.isEmpty() ? r.TypInfoB : obj.TypInfoB;
    // stateIdx counts from 0 but the entries count from 1, so stateIdx 1 looks for 2B:.
    QString entry = GetKeyField(QString::number(stateIdx + 1) + u"B:"_qs, text);
    // The first character is not part of the file name: Plampe.png becomes lampe.png.
    if (entry.size() > 1) entry.remove(0, 1);
    if (entry.contains(u'/') || entry.contains(u'\\')) {
        QString path = entry;
        // QFileInfo does not split at backslashes on every platform, so they are turned into
        // slashes before the folder is cut off.
        path.replace(u'\\', u'/');
        entry = QFileInfo(path).fileName();
    }
    control.setVisible(!obj.Unvisible);
    QImage picture;
    const bool ok = !entry.trimmed().isEmpty() &&
                    LoadPicture(picture, ' ', entry, 0, kBlueKeyColour, ctx.bitmapDir) && !picture.isNull();
    control.setMissing(!ok);
    if (!ok) {
        if (ctx.programMessage) ctx.programMessage(QStringLiteral("Datei %1 nicht gefunden").arg(entry));
        // A red box the size of the representation (at least the placement's, never empty).
        const int w = std::max(r.Width, std::max(control.width(), 10));
        const int h = std::max(r.Height, std::max(control.height(), 10));
        picture = QImage(w, h, QImage::Format_RGB32);
        picture.fill(Qt::red);
    }
    control.setPicture(picture);
    if (!control.stretch()) control.resize(picture.size());
}

QWidget* BuildViewControl(TPSObj& obj, TVisuForm& r, const TPlan& plan, QWidget* parent,
                          const ViewBuildContext& ctx) {
    const QChar letter = ControlLetterOf(obj, r);
    r.VisuType = letter;
    const ControlKindFacts* row = ControlKindFactsOf(letter);
    if (!row) row = ControlKindFactsOf(u'I'); // anything else shows as a picture
    // This changes the object itself and must come before SetObjectFacts, so that a stored range
    // of 20 to 20 reaches the control as 20 to 21.
    if (row->widensEmptyRange && !(obj.maxVal > obj.minVal)) obj.maxVal = obj.minVal + 1;
    ControlSetup s;
    s.placing = true;
    s.bounds = QRect(plan.Left, plan.Top, plan.Width, plan.Height);
    s.form = FormOf(r);
    SetObjectFacts(s, obj);
    s.bitmapDir = ctx.bitmapDir;
    s.decimalSep = ctx.decimalSep;
    s.roundHalfEven = true;
    s.makePicture = [](QWidget* p) { return new ViewPicture(p); };
    // The placement goes into r first because LoadStatePicture sizes its red box from r. The
    // lambda holds references to this call's arguments, so it must not be kept beyond the call;
    // its cast relies on makePicture above.
    s.loadPicture = [&](ImageWidget& p) {
        r.Left = plan.Left;
        r.Top = plan.Top;
        r.Width = plan.Width;
        r.Height = plan.Height;
        LoadStatePicture(obj, r, 1, static_cast<ViewPicture&>(p), ctx);
    };
    const BuiltControl built = BuildControl(row->letter, s, parent);
    if (built.defaultedFace) r.Panel.Color = *built.defaultedFace;
    QWidget* w = built.widget;
    const bool visible = (row->placingShowsHidden && ctx.showInvisible) || !obj.Unvisible;
    // Shown for placing only: no control of the view takes the keyboard focus.
    w->setFocusPolicy(Qt::NoFocus);
    // Setting the policy on the outer widget does not reach its children, so each gets it
    // separately.
    for (QWidget* child : w->findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
    if (auto* b = dynamic_cast<QPushButton*>(w)) b->setAutoDefault(false);
    w->setProperty(kObjIdxProperty, obj.ObjIdx);
    w->setCursor(Qt::PointingHandCursor);
    // Runs after BuildControl and so overrides the visibility LoadStatePicture has set.
    w->setVisible(visible);
    r.VisuElement = w;
    return w;
}

int ViewControlObjIdx(const QWidget* w) {
    if (!w) return -1;
    const QVariant v = w->property(kObjIdxProperty);
    return v.isValid() ? v.toInt() : -1;
}

QWidget* ViewControlOf(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (w->property(kObjIdxProperty).isValid()) return w;
    return nullptr;
}

void MarkViewControl(QWidget* control, bool on, const QImage& marker) {
    if (auto* p = dynamic_cast<ViewPicture*>(control))
        p->setMarked(on, marker);
    else if (auto* b = dynamic_cast<ColorButton*>(control))
        b->setSelected(on);
    else if (auto* panel = dynamic_cast<PanelBase*>(control))
        panel->setSelected(on);
}

} // namespace quintor
