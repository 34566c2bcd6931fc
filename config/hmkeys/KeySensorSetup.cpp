/*
 * Maps a module id to the key editor's set-up and to the shape of its key table. SetupForModule
 * settles the key count and the hidden or shown controls; LayoutForModule takes a key count, a
 * channel count and the first channel and derives rows, header and labels. Both are if-chains in
 * which the first match wins, so single ids must stay ahead of the ranges that contain them. Row
 * counts include the header row.
 */
#include "config/hmkeys/KeySensorSetup.h"

#include <algorithm>
#include <initializer_list>

namespace quintor {

using namespace Qt::StringLiterals;

namespace hmkeys {

namespace {
bool oneOf(std::uint32_t id, std::initializer_list<std::uint32_t> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
bool within(std::uint32_t id, std::uint32_t first, std::uint32_t last) {
    return id >= first && id <= last;
}
// Labels run from offset + 1 to offset + count; a count of zero or less gives an empty list.
QStringList numbers(int count, int offset = 0) {
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QString::number(i + offset);
    return out;
}
} // namespace

KeySetup SetupForModule(std::uint32_t id, int cntDev, const QString& modTyp) {
    KeySetup s;
    // Stays in force for ids whose branch sets no count, and for ids that match no branch.
    s.keys = cntDev;
    const auto bothHidden = [&] { s.hideRegisterButton = s.hideReceiveButton = true; };
    const auto asGiven = [&](int keys) {
        s.keys = keys;
        s.first = FirstChannel::MinChannel;
        s.hideModuleName = true;
    };
    if (id == 6025 || id == 6239) {
        s.keys = id == 6025 ? 2 : 1;
        s.hideRegisterButton = true;
    } else if (oneOf(id, {6051, 6110, 6210})) {
        s.keys = 2;
    } else if (id == 6061) {
        s.keys = 12;
    } else if (id == 6065) {
        s.keys = 1;
    } else if (id == 6320) {
        s.keys = 16;
        s.showPicture = true;
        s.hideAddressEdit = true;
    } else if (id == 6401 || id == 6402) {
        s.keys = 50;
        s.showPicture = id == 6401;
    } else if (id == 6418) {
        // 6418 and 6432 also lie in 6405 to 6499, so moving them below that range would lose their
        // own key counts.
        s.keys = 17;
        s.showPicture = true;
    } else if (id == 6432) {
        s.keys = 2;
        bothHidden();
    } else if (within(id, 6405, 6499)) {
        s.showPicture = true;
    } else if (within(id, 6501, 6509)) {
    } else if (oneOf(id, {6510, 6511, 6514, 6515})) {
        s.keys = 1;
        bothHidden();
    } else if (id == 6512 || id == 6595) {
        s.keys = 3;
        bothHidden();
    } else if (within(id, 6520, 6590) || id == 6790) {
        bothHidden();
    } else if (id == 6651 || id == 6653) {
        s.keys = 1;
        s.hideRegisterButton = true;
        s.first = FirstChannel::Three;
    } else if (oneOf(id, {6655, 6801, 6805, 8320, 8711, 9500})) {
        asGiven(1);
    } else if (id == 6851) {
        s.keys = 2;
        s.rangeZeroToOne = true;
    } else if (id == 6880) {
        asGiven(2);
    } else if (oneOf(id, {8310, 8710, 8790})) {
        asGiven(4);
    }
    // Runs after the chain, so it adds to whatever the id's branch has set.
    if (modTyp == u"HM-MOD-EM-8"_s) s.hideRegisterButton = true;
    // Both ids have already taken the 6405 to 6499 branch, so they show the picture and keep
    // cntDev as their key count.
    s.registerWholeModule = id == 6430 || id == 6412;
    return s;
}

KeyTableLayout LayoutForModule(std::uint32_t id, int keys, int channels, int minChannel, ShownDevice shown) {
    KeyTableLayout l;
    // Starting value that most branches replace; 6651 and 6653 keep it, and the last branch only
    // raises it.
    l.rows = (id == 8710 ? 2 : channels) + 1;
    if (id == 1001) {
        l.rows = 7;
        l.columns = 2;
        l.header = u"Stati/Taster"_s;
        l.labels = {u"Belegung"_s, u"Verlassen"_s, u"Bewegung"_s, u"Taster"_s, u"Aktiv"_s, u"Audio"_s};
    } else if (id == 6065 || id == 6655) {
        l.rows = 2;
        l.header = u"Kanal "_s;
        // minChannel counts from zero and the label from one: minChannel 2 shows 3.
        l.labels = {QString::number(minChannel + 1)};
    } else if (id == 6418) {
        l.rows = keys + 2;
        if (keys > 1) l.labels = numbers(keys);
        // Pads to 17 labels so that the display's label always lands in row 18; with 17 keys
        // nothing is padded and rows is 19, header included.
        while (l.labels.size() < 17)
            l.labels << QString();
        l.labels << u"Display"_s;
    } else if (id == 6801 || id == 6884) {
        l.rows = keys + 1;
        l.header = u"Taste"_s;
        // One key with minChannel 4 is labelled 5, so the numbers follow the channel and not the
        // table row.
        l.labels = numbers(keys, minChannel);
    } else if (within(id, 6500, 6599) || id == 6790) {
        l.rows = keys + 1;
        if (id == 6512)
            l.labels = {u"Taste 1"_s, u"Taste 2"_s, u"Bewegung"_s};
        else if (keys >= 2)
            l.labels = numbers(keys);
    } else if (id == 6851) {
        l.rows = 3;
        l.header = u"Richtung"_s;
        l.labels = {u"links"_s, u"rechts"_s};
    } else if (id == 9500) {
        l.rows = 2;
        l.setHeader = false;
        l.setLabels = false;
    } else if (id == 6651 || id == 6653) {
        l.setLabels = false;
    } else {
        // Makes room for whichever is larger: 50 keys on 2 channels give 51 rows, labelled 1 to
        // 50.
        l.rows = std::max(l.rows, keys + 1);
        l.header = shown == ShownDevice::None     ? u"???"_s
                   : shown == ShownDevice::Sensor ? u"Schalter"_s
                                                  : u"Taste"_s;
        l.labels = numbers(l.rows - 1);
    }
    return l;
}

} // namespace hmkeys

} // namespace quintor
