// Position and size of one object on the view ("Position/Grösse").
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QSpinBox;

namespace quintor {

class ObjPositionF : public QDialog {
public:
    // The object's place as shown, and as the user leaves it.
    struct Placement {
        QString name;
        int left = 0, top = 0, width = 0, height = 0;
        bool stretchShown = false; // "Bildgrösse anpassen" offered (a picture)
        bool stretch = false;
    };
    explicit ObjPositionF(const Placement& p, QWidget* parent = nullptr);
    Placement placement() const;

private:
    QLabel* objNameLb;
    QSpinBox* XPosSE;
    QSpinBox* YPosSE;
    QSpinBox* WidthSE;
    QSpinBox* HeightSE;
    QCheckBox* StretchCB;
};

} // namespace quintor
