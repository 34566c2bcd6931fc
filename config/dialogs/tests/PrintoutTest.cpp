// The printout of the example project as a PDF: its section titles, and the
// first page as a picture beside the dialog's.
#include "config/dialogs/UsPrtDlgF.h"
#include "config/dialogs/tests/DialogTestSupport.h"
#include "testsupport/ChildProcess.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quintor {

namespace {

// Prints the example project from the print dialog into PDF files and searches the text that
// pdftotext extracts from them. One dialog serves both halves of the test: first the objects page
// with the whole list, then the modules page with marked entries only. PdfText returns an empty
// string when the tool fails, so the title checks then fail too.
std::string PdfText(const QString& pdf, const QString& dir) {
    const std::string text = (dir + QStringLiteral("/out.txt")).toStdString();
    if (RunProgramToEnd({"pdftotext", "-layout", pdf.toStdString(), text}, text + ".log") != 0) return {};
    std::ifstream in(text);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool HavePdfTools() {
    // Just these two folders are probed, not PATH; with the tool elsewhere the test is skipped.
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/"})
        if (std::filesystem::exists(std::string(dir) + "pdftotext")) return true;
    return false;
}

TEST(Printout, TheExampleProjectAsPdfHoldsTheSectionTitles) {
    if (!HavePdfTools()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    ProjectModel m;
    ProgramSettings s;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    m.setPrompts(&prompts);
    LoadGolden(m, s, dir.filePath(QStringLiteral("Haus.SPG")));
    m.ProjectName = QStringLiteral("Haus");
    QueuedPrompts files;
    TUsPrtDlgF d(m, prompts, files);
    // Unticked here, so the note about selected entries must be missing from the text; the modules
    // half ticks it and expects the note.
    d.prtAktEintrCB()->setChecked(false);
    d.prtRoomCB()->setChecked(true);
    d.prtNoteCB()->setChecked(true);
    Shot(d, QStringLiteral("printout-dialog"));
    const QString pdf = QStringLiteral(HA_BIN_DIR "/../shots/dialogs/printout-objects.pdf");
    ASSERT_GE(d.printToPdf(pdf), 1) << prompts.messages.join(u'|').toStdString();
    const std::string text = PdfText(pdf, dir.path());
    for (const char* title : {"Projekt: Haus", "Datum: ", "Anzahl Objekte: ", "Liste Objekte", "Objekt: Licht",
                              "Typ: ", "Definitionen", "Makro", "Verbunden mit Anschluss"})
        EXPECT_NE(text.find(title), std::string::npos) << title << "\n" << text;
    EXPECT_EQ(text.find("(nur ausgewählte Einträge)"), std::string::npos);
    // The exit status is ignored, so a missing pdftoppm does not fail the test. -singlefile leaves
    // the page number out of the picture's name.
    RunProgramToEnd({"pdftoppm", "-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf.toStdString(),
                     HA_BIN_DIR "/../shots/dialogs/printout-page1"},
                    dir.filePath(QStringLiteral("ppm.log")).toStdString());

    // The modules page: only the marked module, with its channels.
    d.pages()->setCurrentIndex(1);
    EXPECT_FALSE(d.prtHdwCB()->isEnabled());
    d.prtAktEintrCB()->setChecked(true);
    ASSERT_GT(d.modListBox()->count(), 0);
    const QString modules = dir.filePath(QStringLiteral("modules.pdf"));
    files.file = modules;
    ASSERT_GE(d.printToPdf(modules), 1);
    const std::string moduleText = PdfText(modules, dir.path());
    for (const char* title : {"Liste Module", "(nur ausgewählte Einträge)", "Modul : ", "Typ: "})
        EXPECT_NE(moduleText.find(title), std::string::npos) << title << "\n" << moduleText;
    // A printout of marked entries carries no total, unlike the object list above with its "Anzahl
    // Objekte: ".
    EXPECT_EQ(moduleText.find("Anzahl Module"), std::string::npos);
}

} // namespace

} // namespace quintor
