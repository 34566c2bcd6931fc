// The model's objects seen by the placement rules of controls/viewrules: the
// placement and representation of an object on a view, its control letter, the
// element-kind defaults a first placement copies, and the list rows' objects.
#pragma once

#include "config/model/ProjectModel.h"
#include "controls/viewrules/ListViewRows.h"

#include <QChar>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace quintor {

// The first placement named view (exact), else -1.
int PlanIndexOf(const TPSObj& obj, const QString& view);
// The representation named by that placement; 0 when none matches and the object
// has one; -1 without a placement or without representations.
int VisuIndexOf(const TPSObj& obj, const QString& view);
QChar ControlLetterOf(const TPSObj& obj, const TVisuForm& r);
// Mode 0 of building: the fields of the element kind's defaults the control takes.
void CopyKindDefaults(const TElementKindDefaults& defaults, QChar controlLetter, TVisuForm& r);
// The first place on view, 5 px from the edges and from every other object's placement
// there (left to right, then downwards), where an object of size fits within the view's
// screen (the settings' screen size, else 1024 × 768); (5, 5) when none is free.
QPoint FreeViewSpot(const ProjectModel& m, const QString& view, const QSize& size, const TPSObj* placed);
// The first spot, row by row from the top left in steps of 5, where a box of the
// size keeps 5 pixels from every taken rectangle within right x bottom; else (5, 5).
QPoint FirstFreeSpot(const std::vector<QRect>& taken, const QSize& size, int right, int bottom);
// The first object of ObjList whose Groups hold the group; nullptr when none.
TPSObj* FirstGroupMember(const ProjectModel& m, const QString& group);
// The system-variable list of a list row's object (see ListRowObject).
ListRowObject ListRowObjectOf(const ProjectModel& m);

} // namespace quintor
