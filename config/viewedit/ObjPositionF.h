// Position and size of one object on the view ("Position/Grösse").
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QSpinBox;

class ObjPositionF : public QDialog {
public:
    explicit ObjPositionF(QWidget* parent = nullptr);

    QLabel* objNameLb;
    QSpinBox* XPosSE;
    QSpinBox* YPosSE;
    QSpinBox* WidthSE;
    QSpinBox* HeightSE;
    QCheckBox* StretchCB;
};
