// The module window: the project's modules, filtered by system and gateway, and
// the start-up reading of the module and device catalogue.
#pragma once

#include <QDialog>

class ProjectModel;
struct ProgramSettings;
class QComboBox;
class QListWidget;
class TPSModul;

class TModulAuswF : public QDialog {
    Q_OBJECT
public:
    TModulAuswF(ProjectModel& model, ProgramSettings& settings, QWidget* parent = nullptr);

    // Refills Modulbox from ModulList, only the chosen gateway's modules when a
    // gateway after the first entry is chosen.
    void RefreshBox();
    // Reads the catalogue of the enabled systems and starts an empty project.
    void InitAll();
    // Modulbox := the entries of ModulList.
    void FillFromModulList();

    // The module of a Modulbox entry.
    static TPSModul* ModuleOf(const QListWidget& box, int row);

    QComboBox* SystemCB;
    QComboBox* InterfModulCB;
    QListWidget* Modulbox;

private:
    ProjectModel& model_;
    ProgramSettings& settings_;
};
