// The look of the display frames: bevels, border, colours, fonts, switches and
// size, with a live preview built from the real display control. Mode 1 edits the
// program's element-kind defaults (one kind at a time, chosen in a box); mode 2
// edits one representation (the caller copies it in and takes it back on OK).
#pragma once

#include "config/model/ElementKindDefaults.h"
#include "config/model/ModelRecords.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace quintor {

// The colour chooser as the caller offers it: true and the new colour on OK.
using FrameColourHook = std::function<bool(TColor&)>;
// The font dialog: true and the new font on OK.
using FrameFontHook = std::function<bool(TFontInfo&)>;

class FrameDefaultsDialog : public QDialog {
public:
    FrameDefaultsDialog(TElementKindDefaults& defaults, FrameColourHook chooseColour, FrameFontHook chooseFont,
                        QWidget* parent = nullptr);

    static constexpr int KindCount = 9;
    // The defaults letter of a frame kind (kinds 7 and 8 share 'X').
    static QChar KindLetter(int kind);

    // One representation to edit (mode 2).
    struct Representation {
        int kind = 0; // the frame kind shown
        TVisuForm form;
        int width = 0, height = 0;
        QString objDescr = QStringLiteral("Objektbezeichnung");
        QString typInfo, typInfoB;
    };
    // Switches to mode 2 on r; withPlan lets the size be changed.
    void editRepresentation(const Representation& r, bool withPlan);
    int dialogMode() const { return mode; }
    // The representation as edited, and (mode 2) its size as taken on OK.
    const TVisuForm& representation() const { return demoPnl; }
    QSize objectSize() const { return {objWidth, objHeight}; }
    // What showing the dialog does: mode 1 the kind box's kind (0 at first), mode 2 actFormIdx.
    void prepare();
    void showFrameKind(int kind);
    // Mode 1: the settings of the kind shown become its defaults; the preview goes.
    void takeOverFrameKind();
    void pressOk();

    int actDemoForm() const { return actDemoForm_; }
    QWidget* preview() const { return preview_; }
    QRect previewRect() const { return {posLeft_, posTop_, posWidth_, posHeight_}; }

    // The setting controls, for the window layer and tests.
    QComboBox* kindBox() const { return kindBox_; }
    QComboBox* bevelInnerBox() const { return bevelInner_; }
    QComboBox* bevelOuterBox() const { return bevelOuter_; }
    QSpinBox* bevelWidthEdit() const { return bevelWidth_; }
    QSpinBox* borderWidthEdit() const { return borderWidth_; }
    QCheckBox* borderBox() const { return border_; }
    QCheckBox* noHeadlineBox() const { return noHeadline_; }
    QCheckBox* showValueBox() const { return showValue_; }
    QCheckBox* showScaleBox() const { return showScale_; }
    QSpinBox* widthEdit() const { return width_; }
    QSpinBox* heightEdit() const { return height_; }
    void clickPanelColour();
    void clickButtonColour();
    void clickValueColour();
    void clickHeadFont();
    void clickValueFont();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void initObjMode(bool withPlan);
    void showSettings();
    void setValueColour(TColor c);
    void buildPreview();
    void rebuildPreview();
    void centrePreview();
    void changed();
    void fontLabels();

    int mode = 1;
    int actFormIdx = 0;
    int objWidth = 0, objHeight = 0;
    QString actObjDescr = QStringLiteral("Objektbezeichnung");
    QString actTypInfo, actTypInfoB;
    TVisuForm demoPnl;
    TElementKindDefaults& defaults_;
    FrameColourHook chooseColour_;
    FrameFontHook chooseFont_;
    int actDemoForm_ = -1;
    bool loading_ = false;
    int demoAHeight_ = 0;
    int posLeft_ = 0, posTop_ = 0, posWidth_ = 220, posHeight_ = 45;
    TColor valueColour_ = 0;
    QWidget* preview_ = nullptr;
    QWidget* settings_;
    QWidget* panelPn_;
    QComboBox* kindBox_;
    QLabel* headFontLb_;
    QLabel* valueFontLb_;
    QSpinBox* width_;
    QSpinBox* height_;
    QPushButton* buttonColour_;
    QComboBox* bevelInner_;
    QComboBox* bevelOuter_;
    QSpinBox* bevelWidth_;
    QSpinBox* borderWidth_;
    QCheckBox* border_;
    QPushButton* panelColour_;
    QPushButton* valueColourBt_;
    QLabel* valueColourLb_;
    QCheckBox* noHeadline_;
    QCheckBox* showValue_;
    QCheckBox* showScale_;
};

} // namespace quintor
