// The key and binary sensor editor's module-specific set-up: how many keys a
// module type has, which buttons and fields it hides, which channel it shows
// first, and the key table's rows, header and labels.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace quintor {

namespace hmkeys {

enum class FirstChannel { Zero, Three, MinChannel };

struct KeySetup {
    int keys = 0; // AktModulBtns
    bool hideRegisterButton = false;
    bool hideReceiveButton = false;
    bool showPicture = false;
    bool hideAddressEdit = false; // "Adressfelder freigeben" and "Adresse ä&ndern"
    bool hideModuleName = false;
    bool rangeZeroToOne = false;      // 6851: channels 0 and 1
    bool registerWholeModule = false; // "M&odul registrieren" instead of "&Taste registrieren"
    FirstChannel first = FirstChannel::Zero;
};

// cntDev: the module's channel count; modTyp: its type text.
KeySetup SetupForModule(std::uint32_t modId, int cntDev, const QString& modTyp);

// What the row header shows for the "any other" layout.
enum class ShownDevice { None, Sensor, Other };

struct KeyTableLayout {
    int rows = 0;    // table rows including the header row
    int columns = 3; // 2 for 1001: no address column
    bool setHeader = true;
    QString header;
    bool setLabels = true;
    QStringList labels; // rows 1, 2, ...; missing ones stay empty
};

// channels: the channels the table starts with (the range's, or the module's).
KeyTableLayout LayoutForModule(std::uint32_t modId, int keys, int channels, int minChannel,
                               ShownDevice shown);

} // namespace hmkeys

} // namespace quintor
