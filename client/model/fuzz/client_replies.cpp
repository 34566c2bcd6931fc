// Lumara's readers of what the engine sends and of its own files, as any bytes
// (Windows-1252). The first byte picks the reader, the rest is the text:
// sign-on reply, view list, object definitions, change list with its value,
// visibility, state and instruction texts, time-table texts, and the files
// Lumara.CON and Views.VID.
#include "client/model/ChangeList.h"
#include "client/model/ClientSettings.h"
#include "client/model/EngineReplies.h"
#include "client/model/ObjectDefinitions.h"
#include "client/model/TimeTableTexts.h"
#include "client/model/ValueTexts.h"
#include "common/qt/QtCp1252.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

using namespace lumara;

namespace {

// One temporary folder serves the whole process, so the inputs do not each create their own;
// QTemporaryDir removes it at exit. dir must be declared before path, which reads it.
const QString& Folder() {
    static QTemporaryDir dir;
    static const QString path = dir.isValid() ? dir.path() : (std::abort(), QString());
    return path;
}

// Truncating matters because the same paths are reused: a shorter input would otherwise keep the
// tail of an earlier one. The file is closed on return, so the reader called next sees all the
// bytes.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(bytes);
}

// Objects of several device codes, as a view load would have made them.
PSObjList Objects(const QString& text) {
    PSObjList list;
    (void)ReadObjectDefinitions(list, text, QStringLiteral("Wohnen"), 1, 0);
    // These objects are added whatever the text holds, so even an empty text gives a list with
    // eleven device codes.
    for (int devCode : {0, 1, 2, 5, 6, 9, 11, 20, 32, 1190, 1300}) {
        auto obj = std::make_unique<TPSObj>();
        obj->ObjNam = QStringLiteral("O%1").arg(devCode);
        // Counts on from the list's size, so with an empty text the indexes run from 100 to 110.
        obj->ObjIdx = static_cast<int>(list.size()) + 100;
        obj->DevCode = static_cast<std::uint16_t>(devCode);
        // Two states give the label lookups something to find.
        obj->TypInfo = QStringLiteral("1Z:aus;2Z:an;");
        list.push_back(std::move(obj));
    }
    return list;
}

} // namespace

// Called by libFuzzer once per input. Apart from the folder, each run builds its objects anew, so
// a finding can be repeated from its input alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Skips the selector byte; an input of one byte therefore tests the reader with an empty text.
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QString text = fromCp1252(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // The low three bits choose the reader, which leaves the upper five free as options within a
    // case.
    switch (data[0] % 8) {
    case 0: {
        const SignOnReply reply = ParseSignOnReply(text);
        TUsers user;
        // The view list is read with a user only when the sign-on reply gave one, and the flag
        // passed along agrees with the pointer.
        if (!reply.users.empty()) user = reply.users.front();
        (void)ParseViewList(text, reply.users.empty() ? nullptr : &user, !reply.users.empty(), true);
        bool input = false;
        (void)ViewAllowed(text, QStringLiteral("Wohnen"), input);
        break;
    }
    case 1:
        (void)ParseViewList(text, nullptr, false, (data[0] & 8) != 0);
        break;
    case 2: {
        // Bit 3 switches the first number between 1 and 2, bit 4 the second between 0 and -1: a
        // first byte of 26 picks this case with 2 and -1.
        PSObjList list;
        (void)ReadObjectDefinitions(list, text, QStringLiteral("Wohnen"), 1 + (data[0] >> 3) % 2,
                                    (data[0] & 16) != 0 ? -1 : 0);
        for (const auto& obj : list)
            if (obj) (void)ObjValueToText(*obj);
        break;
    }
    case 3: {
        PSObjList list = Objects(QString());
        if (const std::optional<PushedChange> change = ReadPushedChange(0, text)) {
            const PushedChange& item = *change;
            // The same change goes to each object in turn, so one input runs through the handling
            // of all the device codes.
            for (auto& obj : list) {
                switch (item.kind.unicode()) {
                case 'V':
                    ApplyVisibility(*obj, item.payload);
                    break;
                case 'S':
                    ApplyDevState(*obj, item.payload);
                    break;
                case 'I': {
                    const Instruction instruction = FindInstruction(item.payload);
                    if (instruction.key == QStringLiteral("SW=")) (void)ParseStartProgram(instruction.value);
                    break;
                }
                // Any other kind counts as a value change. Showing and sending come after
                // applying, so they work on whatever state the payload left behind.
                default:
                    (void)ApplyValueText(*obj, item.payload);
                    (void)ObjValueToText(*obj);
                    (void)SendValueText(*obj);
                    break;
                }
            }
        }
        break;
    }
    case 4: {
        // The text reaches the value readers directly here, without having to form a valid change
        // entry first as in case 3.
        PSObjList list = Objects(QString());
        for (auto& obj : list) {
            (void)ApplyValueText(*obj, text);
            (void)UserTextValue(*obj, text);
            (void)ObjValueToText(*obj);
        }
        (void)ParseStartProgram(text);
        break;
    }
    case 5: {
        const PSObjList list = Objects(QString());
        (void)ObjTimeTableRows(text, data[0] >> 3);
        (void)PresenceRows(text, list);
        (void)MacroTimeRows(text, list);
        (void)TimeCellFromEdit(TimeCellEditText(text));
        break;
    }
    case 6:
        // The raw bytes are written, not the decoded text, so the loader's own decoding is tested
        // too.
        WriteFile(Folder() + QStringLiteral("/Lumara.CON"), bytes);
        (void)LoadConnectionList(Folder());
        break;
    default: {
        const QString path = Folder() + QStringLiteral("/Views.VID");
        WriteFile(path, bytes);
        // The views are fresh for each input and carry names, so that places in the file have
        // something to refer to.
        std::vector<TViewInfo> views(3);
        views[0].Name = QStringLiteral("Wohnen");
        views[1].Name = QStringLiteral("*ALL1");
        views[2].Name = QStringLiteral("Keller");
        QString error;
        LoadViewPlaces(path, views, &error);
        break;
    }
    }
    return 0;
}
