/*
 * Lays out the printout with a running position: x_ is the left edge, y_ the top of the next line,
 * and the helpers draw there and move y_ down. print sets up the painter, the page size and the
 * line unit l_, prints the title block, then sends each chosen entry to PrintObject or
 * PrintModule; PrintModule calls PrintObject again for the objects on its channels. The helpers
 * use painter_ and device_, which are valid only while print runs. Page breaks are made by
 * comparing y_ with the page height less some multiples of l_.
 */
#include "config/dialogs/ProjectPrinter.h"

#include "common/qt/Clock.h"
#include "common/qt/FormatSettings.h"
#include "config/model/PrintoutTexts.h"
#include "config/model/ProjectModel.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>

namespace quintor {

ProjectPrinter::ProjectPrinter(const ProjectModel& model, const PrintOptions& options)
    : model_(model), o_(options) {}

// Measured with the painter's current font at the device's resolution, so the result changes after
// PrintHeadFont; callers must set the font before they measure.
int ProjectPrinter::heightOf(const QString& text) const {
    return QFontMetrics(painter_->font(), device_).boundingRect(text).height();
}

int ProjectPrinter::widthOf(const QString& text) const {
    return QFontMetrics(painter_->font(), device_).horizontalAdvance(text);
}

// Enlarges the current font by step points and makes it bold, for example 10 pt with step 3 gives
// 13 pt. There is only one saved size and weight, so a second call before PrintRestoreFont would
// overwrite the body font's values.
void ProjectPrinter::PrintHeadFont(int step) {
    QFont f = painter_->font();
    savedSize_ = f.pointSize();
    savedBold_ = f.bold();
    f.setPointSize(f.pointSize() + step);
    f.setBold(true);
    painter_->setFont(f);
}

void ProjectPrinter::PrintRestoreFont() {
    QFont f = painter_->font();
    f.setPointSize(savedSize_);
    f.setBold(savedBold_);
    painter_->setFont(f);
}

void ProjectPrinter::PrintLine(int style, const QString& text) {
    const QFont before = painter_->font();
    if (style == 2) {
        QFont f = before;
        f.setBold(true);
        f.setUnderline(true);
        painter_->setFont(f);
    }
    const QFontMetrics fm(painter_->font(), device_);
    // drawText expects the baseline, while y_ is the top of the line; adding the ascent converts
    // one into the other.
    painter_->drawText(x_, y_ + fm.ascent(), text);
    y_ += static_cast<int>(std::lround(fm.height() * 1.2));
    painter_->setFont(before);
    // The break comes after drawing, so y_ already has room for the next line. With a page height
    // of 3000 and l_ of 100 a new page starts once y_ passes 2700, which keeps the text above the
    // page number at 2800.
    if (pageHeight_ - 3 * l_ < y_) PrintNewPage();
}

void ProjectPrinter::PrintRule(int width) {
    painter_->setPen(QPen(Qt::black, width));
    const int mid = y_ + heightOf(QStringLiteral("-")) / 2;
    // The rule runs from the left edge to the middle of the page, at half the height of the "-"
    // line it takes up. It does not check for the page end; that is left to the next PrintLine or
    // block.
    painter_->drawLine(x_, mid, pageWidth_ / 2, mid);
    y_ += heightOf(QStringLiteral("-"));
    painter_->setPen(QPen(Qt::black, 1));
}

void ProjectPrinter::pageNumber() {
    const QFontMetrics fm(painter_->font(), device_);
    painter_->drawText(pageWidth_ - widthOf(QStringLiteral("WWWWWW")), pageHeight_ - 2 * l_ + fm.ascent(),
                       QString::number(page_));
}

void ProjectPrinter::PrintNewPage() {
    // The number belongs to the page being left, so it must be drawn before newPage and before
    // page_ is raised.
    pageNumber();
    y_ = 2 * l_;
    device_->newPage();
    ++page_;
}

void ProjectPrinter::PrintDefLine(const QString& text) {
    // The heading comes with the first line that needs it, so an object without such lines gets
    // none. PrintObject resets the flag for each object.
    if (!definitionsStarted_) {
        PrintLine(2, QStringLiteral("Definitionen"));
        definitionsStarted_ = true;
    }
    PrintLine(1, text);
}

// Mode 1 prints an object as an entry of its own, with enlarged head, hardware link and heavy
// closing rule. Mode 2 prints it below a module's channel in the body font, without the hardware
// link, since the module is already named above.
void ProjectPrinter::PrintObject(int mode, const TPSObj& obj) {
    const bool hasMacro = !obj.AnwList.isEmpty();
    // With definitions and hardware both off, an object without a macro is left out of the object
    // list.
    if (mode == 1 && !hasMacro && !o_.definitions && !o_.hardware) return;
    // Reserve six line units, so that the head is not cut off from the lines that follow it. The
    // head is drawn directly and would not break the page by itself.
    if (pageHeight_ - 6 * l_ < y_) PrintNewPage();
    if (mode == 1) PrintHeadFont(1);
    // Taken after the head font is set, so that the spacing fits the larger letters in mode 1.
    const int w = heightOf(QStringLiteral("W"));
    const QFontMetrics fm(painter_->font(), device_);
    y_ += w;
    painter_->drawText(x_, y_ + fm.ascent(), QStringLiteral("Objekt") + QStringLiteral(": ") + obj.ObjNam +
                                                   QStringLiteral("   ") + obj.ObjDescr);
    y_ += w;
    painter_->drawText(x_, y_ + fm.ascent(), QStringLiteral("Typ") + QStringLiteral(": ") + obj.ObjTyp);
    y_ += w;
    if (mode == 1) {
        PrintRestoreFont();
        PrintRule(2);
    }
    definitionsStarted_ = false;
    if (o_.definitions) {
        if (!obj.Plan.empty()) PrintLine(1, QStringLiteral("Darstellung in Ansicht") + QStringLiteral(": ") +
                                                ObjectViewNames(obj));
        for (const QString& line : ObjectDefinitionLines(obj))
            PrintDefLine(line);
    }
    const TDevice* device = obj.DeviceP.get();
    if (o_.macros && hasMacro) {
        PrintLine(2, QStringLiteral("Makro "));
        bool any = false;
        if (obj.ExecEvent & ExecOnReceipt) {
            PrintDefLine(QStringLiteral("Ausführung bei Empfang von Hardware") +
                         (device ? QStringLiteral(" von ") + device->DevNam : QString()));
            any = true;
        }
        if (obj.SendAssign) {
            PrintDefLine(QStringLiteral("Senden auch bei Zuweisungen ohne Änderung"));
            any = true;
        }
        if (any) PrintRule(1);
        for (int i = 0; i < obj.AnwList.count(); ++i)
            PrintLine(1, obj.AnwList.text(i).mid(1));
    }
    if (o_.hardware && mode == 1 && device) {
        if (hasMacro) PrintRule(1);
        const TPSModul* module = device->ModulP.get();
        PrintLine(1, QStringLiteral("Verbunden mit Anschluss ") + device->DevNam + u' ' + QStringLiteral("des Moduls ") +
                         (module ? module->Name : QString()));
    }
    PrintRule(1);
    if (o_.room && device && !device->Location.isEmpty()) PrintLine(1, QStringLiteral("Raum: ") + device->Location);
    if (o_.notes && !obj.Note.isEmpty()) {
        PrintLine(1, QStringLiteral("Notizen:"));
        for (int i = 0; i < obj.Note.count(); ++i)
            PrintLine(1, obj.Note.text(i));
    }
    y_ += 2 * l_;
    if (mode == 1) PrintRule(4);
}

void ProjectPrinter::PrintModule(const TPSModul& module) {
    if (pageHeight_ - 14 * l_ < y_) PrintNewPage();
    // The channels below are indented by 20 device units. The old edge is put back at the end,
    // otherwise each module would start further to the right than the one before.
    const int keepX = x_;
    PrintHeadFont(1);
    const int w = heightOf(QStringLiteral("W"));
    const QFontMetrics fm(painter_->font(), device_);
    y_ += w;
    painter_->drawText(x_, y_ + fm.ascent(), QStringLiteral("Modul ") + QStringLiteral(": ") + module.Name +
                                                   QStringLiteral("   ") + module.Bez);
    y_ += w;
    painter_->drawText(x_, y_ + fm.ascent(), QStringLiteral("Typ") + QStringLiteral(": ") + module.ModTyp);
    y_ += w;
    PrintRestoreFont();
    // The interface name is taken from the first channel; a module without channels, or with an
    // empty first slot, prints no such line.
    const TDevice* first = module.DeviceList.isEmpty() ? nullptr : module.DeviceList.first().get();
    if (first && !first->HdwInterf.isEmpty())
        PrintLine(1, QStringLiteral("Schnittstelle ") + u' ' + first->HdwInterf);
    if (module.SysID == 2000)
        PrintLine(1, QStringLiteral("Adresse") + u' ' + ModuleAddressText(module));
    y_ += heightOf(QStringLiteral("W"));
    PrintRule(2);
    x_ += 20;
    const int channels = static_cast<int>(module.DeviceList.size());
    for (int n = 1; n <= channels; ++n) {
        const TDevice* d = module.DeviceList[n - 1].get();
        // An empty slot is skipped but still counted: with slots 1 and 3 filled the headings read
        // 1 and 3.
        if (!d) continue;
        if (pageHeight_ - 8 * l_ < y_) PrintNewPage();
        QString address;
        // A module with a single channel gets no channel heading, and address stays empty for it.
        if (channels > 1) {
            PrintLine(2, QStringLiteral("Taste/Kanal ") + u' ' + QString::number(n));
            if (module.SysID == 2000) address = ChannelAddressText(module, *d);
        }
        if (!address.isEmpty())
            PrintLine(1, d->DevNam + u' ' + QStringLiteral("Adresse") + QStringLiteral(": ") + address);
        if (module.SysID != 2000 && !d->AdrS.isEmpty()) PrintLine(1, d->DevNam + QStringLiteral(": ") + d->AdrS);
        PrintRestoreFont();
        if ((o_.definitions || o_.macros) && d->ObjP) PrintObject(2, *d->ObjP);
        PrintRule(1);
    }
    x_ = keepX;
    y_ += 2 * l_;
    PrintRule(4);
}

int ProjectPrinter::print(QPagedPaintDevice& device, const QFont& font) {
    QPainter painter;
    if (!painter.begin(&device)) return 0;
    device_ = &device;
    painter_ = &painter;
    // Binding the font to the device makes its point size resolve with the printer's resolution
    // instead of the screen's.
    QFont printFont(font, &device);
    // No ligatures: the printout's text stays searchable as typed ("fi", not one glyph).
    printFont.setStyleStrategy(QFont::PreferNoShaping);
    painter.setFont(printFont);
    pageWidth_ = device.width();
    pageHeight_ = device.height();
    page_ = 1;
    // The left margin is ten letters wide in the body font, so it is measured before the head font
    // is set. l_ is measured after it and stays fixed for the whole printout, as the unit for
    // margins and page breaks.
    x_ = 10 * widthOf(QStringLiteral("W"));
    PrintHeadFont(3);
    l_ = heightOf(QStringLiteral("W"));
    y_ = 2 * l_;
    const QFontMetrics fm(painter.font(), &device);
    const int w = heightOf(QStringLiteral("W"));
    painter.drawText(x_, y_ + fm.ascent(), QStringLiteral("Projekt") + QStringLiteral(": ") + model_.ProjectName);
    y_ += w;
    painter.drawText(x_, y_ + fm.ascent(),
                     QStringLiteral("Datum") + QStringLiteral(": ") +
                         currentDateTime().date().toString(ProgFormatSettings().ShortDateFormat));
    y_ += w;
    PrintRule(4);
    const QString count = o_.modules ? QStringLiteral("Anzahl Module") : QStringLiteral("Anzahl Objekte");
    const QString title = o_.modules ? QStringLiteral("Liste Module") : QStringLiteral("Liste Objekte");
    if (!o_.onlyMarked) {
        painter.drawText(x_, y_ + fm.ascent(),
                         count + QStringLiteral(": ") +
                             QString::number(o_.modules ? model_.ModulList.count() : model_.ObjList.count()));
        y_ += w;
    }
    painter.drawText(x_, y_ + fm.ascent(), title);
    // y_ has not moved since the title, so the note lands on the same line, to the right of it.
    if (o_.onlyMarked)
        painter.drawText(x_ + 10 + widthOf(title + u'1'), y_ + fm.ascent(), QStringLiteral("(nur ausgewählte Einträge)"));
    y_ += w;
    PrintRestoreFont();
    PrintRule(4);
    // The order of entries decides the order of the printout. A name that the model's list does
    // not find is passed over without output.
    for (const QString& entry : o_.entries) {
        if (o_.onlyMarked && !o_.marked.contains(entry)) continue;
        if (o_.modules) {
            if (const TPSModul* m = model_.ModulList.find(entry)) PrintModule(*m);
        } else if (const TPSObj* obj = model_.ObjList.find(entry)) {
            PrintObject(1, *obj);
        }
    }
    // PrintNewPage numbers only the pages it leaves, so the last one is numbered here.
    pageNumber();
    painter.end();
    // The painter is local to this method; the members must not point to it afterwards.
    painter_ = nullptr;
    device_ = nullptr;
    return page_;
}

} // namespace quintor
