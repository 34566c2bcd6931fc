// The object editor's page "Visualisierung": the object's named representations
// (VisuForm) and its placements in views (Plan), the state pictures of a switch
// and the look of one representation (frame defaults dialog, mode 2). Lists and
// the frame dialog change the object at once; the controls of the representation
// shown are written into it on every change of selection and by apply().
#pragma once

#include "config/model/ProjectModel.h"
#include "config/viewedit/FrameDefaultsDialog.h"
#include "config/viewedit/PictureChooser.h"

#include <QWidget>

class ImageWidget;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace quintor {

// The choosers the page opens; the program sets them once (unset: pictures
// and colours cannot be chosen, the font dialog is the platform's).
struct VisuPageServices {
    PictureHook choosePicture;
    FrameColourHook chooseColour;
    FrameFontHook chooseFont;
};
void SetVisuPageServices(VisuPageServices services);

class TVisuPage : public QWidget {
    Q_OBJECT
public:
    TVisuPage(ProjectModel& m, const PPSObj& object, QWidget* parent = nullptr);

    // Fills the lists and shows representation 0 (FillViewList and its preselection).
    void load();
    // After a type evaluation: the state pictures and panels anew (the first time: load).
    void refresh();
    // OK: the representation shown and the state pictures into the object.
    void apply();
    // The editor's start request: representation visuIdx and view viewIdx are
    // selected when not negative (-1 with no representation creates "Standard";
    // -2 asks for none); the view list is disabled unless startCode is 0. True
    // when the page is to be shown (a representation was asked for and the
    // start page is not the macro page).
    bool preselect(int visuIdx, int viewIdx, int startCode, int startPage);

    QChar CurrentVisuType() const;

    QListWidget* displayList() const { return DisplayLB; }
    QListWidget* viewList() const { return ViewLB; }
    QListWidget* viewChooser() const { return SelectViewLB; }
    QWidget* viewChooserPanel() const { return SelectViewPn; }
    QListWidget* statesList() const { return ObjZustBox; }
    QButtonGroup* outputForm() const { return OutputFormRG; }
    QButtonGroup* numberOutput() const { return NumOutRB; }
    QWidget* numberPanel() const { return NumberPn; }
    QWidget* textPanel() const { return StringPn; }
    QWidget* switchPanel() const { return UserValPn; }
    ImageWidget* statePicture() const { return TypIm; }
    QSpinBox* minValEdit() const { return MinValSE; }
    QSpinBox* maxValEdit() const { return MaxValSE; }
    QPushButton* barColorLowPanel() const { return BarColorLowPn; }
    QPushButton* barColorHighPanel() const { return BarColorHighPn; }
    TColor barColorLow() const { return barColorLow_; }
    TColor barColorHigh() const { return barColorHigh_; }
    QString aktTypInfoB() const { return aktTypInfoB_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The representation chooser gave the object another type.
    void objectTypeChanged();

private:
    void FillDisplayList();
    void ShowVisuForm(int n);
    void StoreVisuForm(int n);
    void ArrangePanels();
    void fillStates();
    int selectedVisu() const;
    bool error(const QString& text);
    QSize defaultPlacementSize(int width, int height, bool createdNow) const;
    void showBarColors(TColor low, TColor high);
    void loadRange();

    ProjectModel& model_;
    PPSObj obj_;
    QString aktTypInfoB_;
    bool picturesChosen_ = false; // the user chose or removed a state picture
    int oldDisplayIndex_ = -1;
    bool loaded_ = false;
    bool noClickChange_ = false;
    QListWidget* DisplayLB;
    QListWidget* ViewLB;
    QWidget* SelectViewPn;
    QListWidget* SelectViewLB;
    QCheckBox* DisableInputCB;
    QPushButton* VisuDefBt;
    QWidget* StringPn;
    QSpinBox* PanelRowsSE;
    QSpinBox* PanelCharsSE;
    QWidget* NumberPn;
    QButtonGroup* NumOutRB;
    QButtonGroup* GaugeDirRG;
    QButtonGroup* NumValRB;
    QSpinBox* MinValSE;
    QSpinBox* MaxValSE;
    QSpinBox* BarColorSwitchValSE;
    QGroupBox* GaugeDirBox;
    QGroupBox* NumValBox;
    QLabel* MinValLb;
    QLabel* MaxValLb;
    QLabel* BarColorSwitchValLb;
    QLabel* BarColorLb;
    QLabel* BarColorTextLb;
    QPushButton* BarColorLowPn;
    QPushButton* BarColorHighPn;
    TColor barColorLow_ = 0, barColorHigh_ = 0;
    bool loadingRange_ = false;
    QWidget* UserValPn;
    QButtonGroup* OutputFormRG;
    QButtonGroup* BSInputRG;
    QGroupBox* BSInputBox;
    QListWidget* ObjZustBox;
    ImageWidget* TypIm;
    QLabel* BitmapFileLb;
    QPushButton* ZustBitBtn;
    QPushButton* BitMapDelBtn;
    QCheckBox* BitmapSizeCB;

    void DisplayLBClick();
    void NewVisuBTClick();
    void DelVisuBtClick();
    void ViewLBClick();
    void AddViewBtClick();
    void SelectViewBtClick();
    void RemoveViewBtClick();
    void ConnectViewBtClick();
    void VisuDefBtClick();
    void ObjZustBoxClick();
    void ZustBitBtnClick();
    void BitMapDelBtnClick();
    void GetSymBtnClick();
    void NumOutRBClick(int id);
    // A click on a bar colour panel (false: the lower one).
    void BarColorPnClick(bool high);
};

} // namespace quintor
