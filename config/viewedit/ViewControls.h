// Building the display control of one object on a view (the editor's controls are
// the client's display controls), and the picture control with its marking.
#pragma once

#include "config/model/ProjectModel.h"
#include "controls/ImageWidget.h"

#include <QImage>
#include <QString>

#include <functional>

class QWidget;

namespace quintor {

// The picture control of a view: while marked it shows the marker picture and
// keeps its own.
class ViewPicture : public ImageWidget {
public:
    explicit ViewPicture(QWidget* parent = nullptr) : ImageWidget(parent) {}
    void setMarked(bool on, const QImage& marker);
    bool marked() const { return marked_; }
    // True when the picture could not be loaded and a red box stands in.
    bool missing() const { return missing_; }
    void setMissing(bool on) { missing_ = on; }

private:
    bool missing_ = false;
    QImage memPicture_;
    bool marked_ = false;
};

struct ViewBuildContext {
    bool showInvisible = false; // the "unsichtbare Objekte anzeigen" check
    QString bitmapDir;          // folder of pictures named without one
    QChar decimalSep = u',';
    // "Datei %s nicht gefunden" for a picture that cannot be loaded.
    std::function<void(const QString&)> programMessage;
};

// Builds the control of representation r for the object's placement plan inside
// parent: r.VisuType := its letter, r.VisuElement := the control, its "objIdx"
// property := obj.ObjIdx. A gauge whose maxVal is not above minVal gets minVal + 1.
QWidget* BuildViewControl(TPSObj& obj, TVisuForm& r, const TPlan& plan, QWidget* parent,
                          const ViewBuildContext& ctx);

// The picture of state stateIdx + 1 of a picture control ("<n>B:" entry of the
// representation's picture text, else the object's); a picture that cannot be
// loaded gives the message and a red box of the representation's size.
void LoadStatePicture(const TPSObj& obj, const TVisuForm& r, int stateIdx, ViewPicture& control,
                      const ViewBuildContext& ctx);

// The object index a view control (or one of its inner controls) carries; -1 for
// any other widget.
int ViewControlObjIdx(const QWidget* w);
// The view control a widget belongs to (itself or the nearest parent carrying an index).
QWidget* ViewControlOf(QWidget* w);
// Marks or unmarks a view control as the editor shows it.
void MarkViewControl(QWidget* control, bool on, const QImage& marker);

} // namespace quintor
