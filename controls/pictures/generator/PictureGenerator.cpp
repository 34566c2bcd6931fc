// Draws the programs' picture resources and writes them with a resource list:
//   picturegen OUTDIR CATALOGUE NAMES [PHOTO-SOURCES...]
// CATALOGUE: "name;display name" lines; NAMES: names and state-picture patterns
// (base + "#" for base + "a"/"e", base + "#" + n + "+" for base + "1".."n");
// PHOTO-SOURCES: files whose "U_" words name device photographs.
// "UP_" pictures become PNG with a transparent background, "UB_" bitmaps on the blue
// key colour, "U_" photographs JPEG with the device's type written under them. File names
// are the lower-case picture names.
#include "common/qt/ProgramOptions.h"
#include "common/qt/QtNumbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// The shapes drawGlyph can draw. Box is what glyphFor returns when no word fits.
enum class Glyph { Lamp, Shutter, Switch, Heater, Fan, Bell, Eye, Alarm, Water, Door, Sensor, Media, Box };

// variantOf sets at most one of the three; with none set the picture has no particular state and
// gets the first of the step colours.
struct Variant {
    bool on = false;  // name ends in 'e'
    bool off = false; // name ends in 'a'
    int level = 0;    // trailing number
};

// Chooses the shape from words found anywhere in the name. The first matching line wins, so their
// order matters: "fbtaste" has to be tested before "taste", "rectstate" before "rec", and
// "Lichtschalter" is a switch through "sch" although it also contains "licht". A new word must be
// checked against the lines above it.
Glyph glyphFor(const QString& stem) {
    const QString s = stem.toLower();
    auto has = [&](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (s.contains(QLatin1String(w))) return true;
        return false;
    };
    if (has({"shutter", "marq", "window", "fbtaste"})) return Glyph::Shutter;
    if (has({"heater", "heizk"})) return Glyph::Heater;
    if (has({"vent"})) return Glyph::Fan;
    if (has({"bell", "glocke"})) return Glyph::Bell;
    if (has({"motion", "bewm", "eye"})) return Glyph::Eye;
    if (has({"alarm", "smoke"})) return Glyph::Alarm;
    if (has({"water", "rain"})) return Glyph::Water;
    if (has({"door", "wincontact", "winhandle", "htor", "kontakt"})) return Glyph::Door;
    if (has({"thermo", "sensor", "bright", "daemsen", "rectstate"})) return Glyph::Sensor;
    if (has({"play", "stop", "pause", "vol", "rec", "power"})) return Glyph::Media;
    if (has({"switch", "sch", "button", "taste", "plug"})) return Glyph::Switch;
    if (has({"bulb", "lamp", "lantern", "licht", "stela", "led", "dimmer", "light"})) return Glyph::Lamp;
    return Glyph::Box;
}

// Reads the state from the end of the name: "Shutter3" has level 3, "BulbSe" is on, "BulbSa" is
// off. Digits are looked at first. The letters count in lower case only, and any name that happens
// to end in 'e' or 'a' gets that state too.
Variant variantOf(const QString& name) {
    Variant v;
    static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
    const auto m = digits.match(name);
    if (m.hasMatch())
        v.level = ParseIntText(m.captured(1)).value_or(0);
    else if (name.endsWith(u'e'))
        v.on = true;
    else if (name.endsWith(u'a'))
        v.off = true;
    return v;
}

QColor accent(const Variant& v, Glyph g) {
    if (v.on) return g == Glyph::Heater || g == Glyph::Alarm ? QColor(220, 40, 30) : QColor(250, 200, 20);
    if (v.off) return QColor(120, 120, 120);
    static const QColor steps[] = {QColor(60, 140, 60),  QColor(40, 160, 160), QColor(200, 120, 30),
                                   QColor(160, 60, 160), QColor(200, 60, 60),  QColor(90, 90, 200)};
    // Levels 1 to 6 have a colour each, then they repeat: level 7 gives (7 - 1) % 6 = 0, the
    // colour of level 1. Level 0 uses that one as well.
    return steps[(v.level > 0 ? v.level - 1 : 0) % 6];
}

// Draws one shape into r. Nearly all measures are fractions of r, so the same code serves the
// small pictures and the photographs. Pen and brush are left changed; a caller that draws on
// afterwards has to set its own.
void drawGlyph(QPainter& p, Glyph g, const Variant& v, const QRectF& r) {
    const QColor fill = accent(v, g);
    const QColor ink(30, 30, 30);
    // The outline grows with the picture but is at least 1 wide: 60 wide gives 2.5.
    p.setPen(QPen(ink, qMax(1.0, r.width() / 24)));
    p.setBrush(fill);
    const double w = r.width(), h = r.height(), x = r.x(), y = r.y();
    switch (g) {
    case Glyph::Lamp:
        p.drawEllipse(QRectF(x + w * 0.25, y + h * 0.1, w * 0.5, h * 0.55));
        p.setBrush(ink);
        p.drawRect(QRectF(x + w * 0.38, y + h * 0.66, w * 0.24, h * 0.2));
        if (v.on)
            for (int i = 0; i < 8; ++i) {
                QLineF ray(r.center() - QPointF(0, h * 0.12),
                           r.center() - QPointF(0, h * 0.12) + QPointF(w * 0.45, 0));
                // setAngle turns the line about its start and keeps its length. Moving the start
                // to three quarters of the way leaves only the outer quarter: for a width of 60
                // the ray is 27 long and is drawn from 20.25 to 27. Eight steps of 45 degrees
                // close the circle.
                ray.setAngle(i * 45);
                ray.setP1(ray.pointAt(0.75));
                p.drawLine(ray);
            }
        break;
    case Glyph::Shutter: {
        p.setBrush(QColor(200, 230, 250));
        p.drawRect(QRectF(x + w * 0.1, y + h * 0.1, w * 0.8, h * 0.8));
        const int slats = 6;
        // Levels 1 to 5 close 2, 3, 4, 5 and 6 slats; level 5 would give 5 * 6 / 5 + 1 = 7 and is
        // cut to 6, as are higher ones. Without a level, on means fully closed and everything else
        // shows a single slat.
        const int closed = v.level > 0 ? qMin(slats, v.level * slats / 5 + 1) : (v.on ? slats : 1);
        p.setBrush(fill);
        for (int i = 0; i < closed; ++i)
            p.drawRect(QRectF(x + w * 0.1, y + h * (0.1 + 0.8 * i / slats), w * 0.8, h * 0.8 / slats));
        break;
    }
    case Glyph::Switch:
        p.setBrush(QColor(235, 235, 235));
        p.drawRoundedRect(QRectF(x + w * 0.2, y + h * 0.1, w * 0.6, h * 0.8), w * 0.08, w * 0.08);
        p.setBrush(fill);
        // The rocker is up for on and for odd levels, down otherwise, so a pair numbered 1 and 2
        // shows both positions.
        p.drawRect(v.on || v.level % 2 == 1 ? QRectF(x + w * 0.32, y + h * 0.18, w * 0.36, h * 0.3)
                                            : QRectF(x + w * 0.32, y + h * 0.52, w * 0.36, h * 0.3));
        break;
    case Glyph::Heater:
        for (int i = 0; i < 5; ++i)
            p.drawRoundedRect(QRectF(x + w * (0.1 + i * 0.16), y + h * 0.15, w * 0.13, h * 0.7), 3, 3);
        break;
    case Glyph::Fan:
        // The origin moves to the centre so that the blades can be turned around it, three times
        // 120 degrees. The reset at the end drops the whole transformation, so the painter must
        // come in without one of its own.
        p.translate(r.center());
        p.rotate(v.on ? 30 : 0);
        for (int i = 0; i < 3; ++i) {
            p.drawEllipse(QRectF(-w * 0.08, -h * 0.42, w * 0.16, h * 0.38));
            p.rotate(120);
        }
        p.resetTransform();
        break;
    case Glyph::Bell: {
        QPainterPath bell;
        bell.moveTo(x + w * 0.2, y + h * 0.75);
        bell.cubicTo(x + w * 0.25, y + h * 0.1, x + w * 0.75, y + h * 0.1, x + w * 0.8, y + h * 0.75);
        bell.closeSubpath();
        p.drawPath(bell);
        p.drawEllipse(QRectF(x + w * 0.44, y + h * 0.75, w * 0.12, h * 0.12));
        break;
    }
    case Glyph::Eye:
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(x + w * 0.1, y + h * 0.3, w * 0.8, h * 0.4));
        p.setBrush(fill);
        p.drawEllipse(QRectF(x + w * 0.38, y + h * 0.36, w * 0.24, h * 0.28));
        // Off or level 2 draws a line across the eye, which sets it apart from the active picture
        // beyond the colour.
        if (v.level == 2 || v.off)
            p.drawLine(QPointF(x + w * 0.1, y + h * 0.5), QPointF(x + w * 0.9, y + h * 0.5));
        break;
    case Glyph::Alarm: {
        QPolygonF tri({QPointF(x + w * 0.5, y + h * 0.1), QPointF(x + w * 0.9, y + h * 0.85),
                       QPointF(x + w * 0.1, y + h * 0.85)});
        p.drawPolygon(tri);
        p.drawLine(QPointF(x + w * 0.5, y + h * 0.35), QPointF(x + w * 0.5, y + h * 0.62));
        break;
    }
    case Glyph::Water: {
        QPainterPath drop;
        drop.moveTo(x + w * 0.5, y + h * 0.1);
        drop.cubicTo(x + w * 0.9, y + h * 0.6, x + w * 0.75, y + h * 0.9, x + w * 0.5, y + h * 0.9);
        drop.cubicTo(x + w * 0.25, y + h * 0.9, x + w * 0.1, y + h * 0.6, x + w * 0.5, y + h * 0.1);
        p.drawPath(drop);
        break;
    }
    case Glyph::Door: {
        p.setBrush(QColor(180, 140, 90));
        p.drawRect(QRectF(x + w * 0.25, y + h * 0.1, w * 0.5, h * 0.8));
        p.setBrush(fill);
        // How far the free edge of the leaf moves towards the hinge at 0.25. On puts it at 0.75 -
        // 0.35 = 0.40, level 1 at 0.67; without a state the leaf covers the frame. Up to level 6,
        // at 0.27, the edge stays right of the hinge.
        const double open = v.on ? 0.35 : v.level * 0.08;
        p.drawPolygon(QPolygonF(
            {QPointF(x + w * 0.25, y + h * 0.1), QPointF(x + w * (0.75 - open), y + h * (0.1 + open / 3)),
             QPointF(x + w * (0.75 - open), y + h * (0.9 - open / 3)), QPointF(x + w * 0.25, y + h * 0.9)}));
        break;
    }
    case Glyph::Sensor:
        p.drawRoundedRect(QRectF(x + w * 0.4, y + h * 0.1, w * 0.2, h * 0.6), w * 0.1, w * 0.1);
        p.drawEllipse(QRectF(x + w * 0.32, y + h * 0.62, w * 0.36, h * 0.28));
        break;
    case Glyph::Media:
        p.drawEllipse(QRectF(x + w * 0.15, y + h * 0.15, w * 0.7, h * 0.7));
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(x + w * 0.42, y + h * 0.33), QPointF(x + w * 0.66, y + h * 0.5),
                                 QPointF(x + w * 0.42, y + h * 0.67)}));
        break;
    case Glyph::Box:
        p.drawRoundedRect(QRectF(x + w * 0.15, y + h * 0.15, w * 0.7, h * 0.7), w * 0.1, w * 0.1);
        break;
    }
}

// The prefix decides size, pixel format and background; the rest of the name decides the shape,
// its end the state. Only photographs go on to the framed part with the label.
QImage drawPicture(const QString& name) {
    const bool bitmap = name.startsWith(QLatin1String("UB_"), Qt::CaseInsensitive);
    const bool photo = name.startsWith(QLatin1String("U_"), Qt::CaseInsensitive);
    // A name that does not start with "U_" loses three characters whatever they are, so names are
    // expected to carry "UP_" or "UB_". "UP_BulbSa" leaves "BulbSa".
    const QString stem = name.mid(photo ? 2 : 3);
    const Variant v = variantOf(name);
    const Glyph g = glyphFor(stem);
    const QSize size = photo ? QSize(160, 120) : bitmap ? QSize(48, 48) : QSize(64, 64);
    // Only the PNG pictures need an alpha channel; bitmaps mark their background by the key colour
    // and photographs have a solid one.
    QImage image(size, bitmap || photo ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    if (bitmap)
        image.fill(QColor(0, 0, 255)); // key colour, drawn transparent
    else if (photo)
        image.fill(QColor(225, 228, 232));
    else
        image.fill(Qt::transparent);
    QPainter p(&image);
    // Bitmaps keep hard edges so that no blended pixel lies near the key colour.
    p.setRenderHint(QPainter::Antialiasing, !bitmap);
    p.setRenderHint(QPainter::TextAntialiasing, !bitmap);
    if (!photo) {
        // A state picture shows the device and its state and nothing written: in a
        // view it stands for an object, whose own name is its hint.
        drawGlyph(p, g, v, QRectF(2, 2, size.width() - 4, size.height() - 4));
        // Ended by hand so that no painter is active on the image when it is handed out.
        p.end();
        return image;
    }
    // A device photograph is labelled with the device's type, as a catalogue shows it.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    p.setFont(font);
    // The strip at the bottom kept for the label. Of the 120 pixels the frame takes 8 to 98, the
    // shape inside it 14 to 92, and the text starts at 104.
    const int textHeight = 16;
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(QColor(250, 250, 250));
    p.drawRoundedRect(QRectF(30, 8, 100, size.height() - textHeight - 14), 8, 8);
    drawGlyph(p, g, v, QRectF(50, 14, 60, size.height() - textHeight - 26));
    p.setPen(QColor(20, 20, 20));
    const QRect textRect(0, size.height() - textHeight, size.width(), textHeight);
    // A type too long for the picture is shortened in the middle, so its beginning and its end
    // stay readable.
    p.drawText(textRect, Qt::AlignCenter, p.fontMetrics().elidedText(stem, Qt::ElideMiddle, size.width()));
    p.end();
    return image;
}

// Ends the program when the file cannot be read, so callers get a list without having to test it.
// Latin-1 gives every byte a character, so decoding cannot fail. Empty lines are dropped.
QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "picturegen: cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return QString::fromLatin1(file.readAll())
        .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
}

// emplace keeps an existing entry, so the first spelling of a name wins, and the catalogue is read
// before the others. The lower-case key matches the file names, where two spellings would
// overwrite each other.
void addName(std::map<QString, QString>& names, const QString& name) {
    names.emplace(name.toLower(), name);
}

} // namespace

// Collects the names from all inputs first, then draws and saves each picture, and writes the
// resource list last. Any failure on the way ends with a non-zero code.
int main(int argc, char** argv) {
    // Must come before the application object, which chooses its platform when built; the pictures
    // can then be drawn on a machine without a display. The object itself is needed for the fonts
    // of the labels.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser line;
    line.setApplicationDescription(QStringLiteral("Draws the programs' picture resources and writes them with a resource list."));
    line.addPositionalArgument(QStringLiteral("OUTDIR"), QStringLiteral("where the pictures and the list go"));
    line.addPositionalArgument(QStringLiteral("CATALOGUE"), QStringLiteral("\"name;display name\" lines"));
    line.addPositionalArgument(QStringLiteral("NAMES"), QStringLiteral("names and state-picture patterns"));
    line.addPositionalArgument(QStringLiteral("PHOTO-SOURCES"), QStringLiteral("files whose \"U_\" words name device photographs"),
                               QStringLiteral("[PHOTO-SOURCES...]"));
    if (const std::optional<int> end = ReadProgramOptions(line, app.arguments())) return *end;
    // The program's name first, as the indices below count.
    const QStringList args = QStringList{app.arguments().value(0)} + line.positionalArguments();
    // The program's name and the three required arguments; photo sources start at index 4 and may
    // be missing.
    if (args.size() < 4) return ProgramUsageFault(line);
    const QString out = args[1];
    std::map<QString, QString> names; // lower-case -> as written
    for (const QString& line : readLines(args[2]))
        addName(names, line.section(u';', 0, 0).trimmed());
    // Matches a base, "#", a count and "+": "UP_Shutter#5+" stands for UP_Shutter1 to UP_Shutter5.
    static const QRegularExpression counted(QStringLiteral("^(.*)#(\\d+)\\+$"));
    for (QString line : readLines(args[3])) {
        line = line.trimmed();
        if (line.startsWith(QLatin1String("//"))) continue;
        const auto m = counted.match(line);
        if (m.hasMatch()) {
            // A count that cannot be read becomes 0 and adds no name.
            for (int i = 1, n = ParseIntText(m.captured(2)).value_or(0); i <= n; ++i)
                addName(names, m.captured(1) + QString::number(i));
        } else if (line.endsWith(u'#')) {
            // "UP_BulbS#" adds UP_BulbSa and UP_BulbSe, the endings variantOf reads as off and on.
            addName(names, line.chopped(1) + u'a');
            addName(names, line.chopped(1) + u'e');
        } else {
            addName(names, line);
        }
    }
    // The look-behind takes "U_" only at the start of a word, so "MENU_Open" adds nothing.
    static const QRegularExpression photo(QStringLiteral("(?<![A-Za-z0-9_])U_[A-Za-z0-9_]+"));
    for (int i = 4; i < args.size(); ++i)
        for (const QString& line : readLines(args[i])) {
            auto it = photo.globalMatch(line);
            while (it.hasNext())
                addName(names, it.next().captured());
        }

    QDir().mkpath(out);
    // The list is put together in memory and written after the last picture, so a picture that
    // fails to save ends the program before the list is touched.
    QString qrc;
    QTextStream qs(&qrc);
    qs << "<RCC>\n<qresource prefix=\"/pictures\">\n";
    // The map is sorted by its lower-case keys, so the same names give the same list whatever
    // order they were read in.
    for (const auto& [lower, name] : names) {
        // Prefix, extension and lower-case name have to agree with the path that loadResource
        // builds in PictureLoader.cpp, or the picture is not found at run time.
        const char* ext = lower.startsWith(QLatin1String("ub_"))  ? "bmp"
                          : lower.startsWith(QLatin1String("u_")) ? "jpg"
                                                                  : "png";
        const QString file = lower + u'.' + QLatin1String(ext);
        // With no format named, the suffix selects the writer; 90 is the quality handed to it.
        if (!drawPicture(name).save(out + u'/' + file, nullptr, 90)) {
            std::fprintf(stderr, "picturegen: cannot write %s\n", qPrintable(file));
            return 1;
        }
        qs << "  <file>" << file << "</file>\n";
    }
    // The catalogue itself becomes a resource under a fixed alias. Its path is written in absolute
    // form because relative ones are looked up from the folder of the list, not from where this
    // program was started.
    qs << "</qresource>\n<qresource prefix=\"/TEXT\">\n  <file alias=\"ICONSRESLIST\">"
       << QFileInfo(args[2]).absoluteFilePath() << "</file>\n</qresource>\n</RCC>\n";
    // The stream buffers its text; without the flush, qrc could still lack the end when it is
    // written below.
    qs.flush();
    QFile list(out + QStringLiteral("/pictures.qrc"));
    // A short write counts as a failure too, so a cut list does not end with success.
    if (!list.open(QIODevice::WriteOnly) || list.write(qrc.toUtf8()) != qrc.toUtf8().size()) return 1;
    std::printf("picturegen: %zu pictures\n", names.size());
    return 0;
}
