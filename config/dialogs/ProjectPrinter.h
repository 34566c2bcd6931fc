// Paints the project printout page by page on a paint device (a printer or a
// PDF writer): the object list with definitions, macros, hardware link, room and
// notes, or the module list with addresses, channels and their objects, in
// lines and rules, each page numbered at the bottom right.
#pragma once

#include <QFont>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;

namespace quintor {

class ProjectModel;
class TPSModul;
class TPSObj;

struct PrintOptions {
    bool modules = false;     // the modules page, else the objects page
    bool definitions = true;  // "Objekt-Definitionen"
    bool macros = true;       // "Makros"
    bool hardware = true;     // "Hardwareinfo"
    bool room = false;        // "Raum"
    bool notes = false;       // "Notizen"
    bool onlyMarked = true;   // "nur markierte Einträge"
    QStringList entries;      // the list's entries in list order
    QStringList marked;       // the marked ones
};

class ProjectPrinter {
public:
    ProjectPrinter(const ProjectModel& model, const PrintOptions& options);

    // Prints on the device with the font (the device's default when none is set);
    // the number of pages, 0 when painting could not begin.
    int print(QPagedPaintDevice& device, const QFont& font);

private:
    void PrintHeadFont(int step);
    void PrintRestoreFont();
    void PrintLine(int style, const QString& text);
    void PrintRule(int width);
    void PrintNewPage();
    void PrintDefLine(const QString& text);
    void PrintObject(int mode, const TPSObj& obj);
    void PrintModule(const TPSModul& module);
    void pageNumber();
    int heightOf(const QString& text) const;
    int widthOf(const QString& text) const;

    const ProjectModel& model_;
    PrintOptions o_;
    QPagedPaintDevice* device_ = nullptr;
    QPainter* painter_ = nullptr;
    int x_ = 0, y_ = 0, l_ = 0;
    int pageWidth_ = 0, pageHeight_ = 0;
    int page_ = 1;
    int savedSize_ = 0;
    bool savedBold_ = false;
    bool definitionsStarted_ = false;
};

} // namespace quintor
