#include "config/devedit/BinSensorFS20F.h"

#include "common/qt/TextFields.h"
#include "config/devedit/AddressLearning.h"
#include "config/devedit/ChannelTexts.h"
#include "config/devedit/EditorHead.h"
#include "config/devedit/GridCells.h"
#include "config/devedit/KeyMacros.h"
#include "config/model/ModelTexts.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"
#include "config/model/TypeTables.h"
#include "controls/Beep.h"
#include "controls/ELVSpezInp.h"
#include "controls/ExtInpEdt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

TBinSensorFS20F::TBinSensorFS20F(DevEditServices& services, QWidget* parent)
    : QDialog(parent), services_(services), model_(services.model) {
    setWindowTitle(u"Tast/Schaltsensoren"_s);
    setObjectName(u"BinSensorFS20F"_s);
    const ModuleHead head = BuildModuleHead(this);
    BezLb = head.BezLb;
    ModTypLb = head.ModTypLb;
    Image1 = head.Image1;
    Image1->hide();
    ModNamEdt = head.ModNamEdt;
    modNamLb_ = head.modNamLb;
    const ObjectFields object = BuildObjectFields(this, 12);
    ObjNamEdt = object.ObjNamEdt;
    ObjDescrEdt = object.ObjDescrEdt;
    LocationEd = object.LocationEd;
    Memo1 = object.Memo1;

    SteGrid = new QTableWidget(0, 3, this);
    SteGrid->setObjectName(u"SteGrid"_s);
    SteGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SteGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    SteGrid->verticalHeader()->hide();
    SteGrid->setColumnWidth(0, 72);
    SteGrid->setColumnWidth(1, 97);
    SteGrid->setColumnWidth(2, 130);
    SteGrid->setMinimumWidth(320);
    AdrInp = new TELVSpezInp(SteGrid->viewport());
    AdrInp->setObjectName(u"AdrInp"_s);
    AdrInp->Init(1, TELVSpezInp::FS20Address);
    AdrInp->hide();
    AdrInp->installEventFilter(this);

    RCModeRG = new QGroupBox(u"Tastenbelegung"_s, this);
    RCModeRG->setObjectName(u"RCModeRG"_s);
    auto* rcLayout = new QVBoxLayout(RCModeRG);
    for (const QString& caption : {u"Auto (nach Empfang)"_s, u"Tastenpaar (aus/an)"_s, u"Einzeltasten"_s}) {
        auto* item = new QRadioButton(caption, RCModeRG);
        rcLayout->addWidget(item);
        const int index = int(RCModeItems.size());
        connect(item, &QRadioButton::clicked, this, [this, index] { RCModeRGClick(index); });
        RCModeItems << item;
    }
    WorkMakro = new QPushButton(u"Makro &bearbeiten"_s, this);
    SelectMakroBtn = new QPushButton(u"Makro &auswählen"_s, this);
    DelMakroBtn = new QPushButton(u"Makro &löschen"_s, this);
    AdressEditCB = new QCheckBox(u"Adressfelder freigeben"_s, this);
    AdressEditCB->setObjectName(u"AdressEditCB"_s);
    RecAdrBt = new QPushButton(u"Adresse &empfangen"_s, this);
    RecAdrBt->setObjectName(u"RecAdrBt"_s);
    DelAllAddrBt = new QPushButton(u"Alle Adressen löschen"_s, this);
    pnEnoConfig = new QGroupBox(u"Gateway zum Empfang Adresse"_s, this);
    pnEnoConfig->setObjectName(u"pnEnoConfig"_s);
    InterfCB = new QComboBox(pnEnoConfig);
    InterfCB->setObjectName(u"InterfCB"_s);
    (new QVBoxLayout(pnEnoConfig))->addWidget(InterfCB);
    pnEnoConfig->hide();
    VisuBt = new QPushButton(u"&Visualisierung"_s, this);
    const EditorFoot foot = BuildEditorFoot(this);
    OKBtn = foot.OKBtn;
    HelpBtn = foot.HelpBtn;
    status_ = foot.status;
    channeltexts::ShowNameFieldErrors(*ObjNamEdt, *status_);
    learning_ = std::make_unique<AddressLearning>(services, this, status_);

    auto* fields = new QFormLayout;
    fields->addRow(u"Objektname"_s, ObjNamEdt);
    fields->addRow(u"Bezeichnung"_s, ObjDescrEdt);
    fields->addRow(u"Standort"_s, LocationEd);
    fields->addRow(u"Notiz"_s, Memo1);
    fields->addRow(RCModeRG);
    fields->addRow(pnEnoConfig);
    auto* macroButtons = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{WorkMakro, SelectMakroBtn, DelMakroBtn, AdressEditCB, RecAdrBt,
                                                      DelAllAddrBt, VisuBt})
        macroButtons->addWidget(w);
    macroButtons->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(fields, 1);
    body->addWidget(SteGrid, 1);
    body->addLayout(macroButtons);
    StackEditor(this, head.layout, body, foot);

    connect(SteGrid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (!selecting_ && row >= 0 && column >= 0) SelectCell(column, row + 1);
    });
    connect(SteGrid, &QTableWidget::cellDoubleClicked, this, [this] { WorkMakro->click(); });
    connect(WorkMakro, &QPushButton::clicked, this, [this] {
        if (!services_.openMacroPage(AktObj)) return;
        ShowChannel();
        refreshMacroCell();
    });
    connect(VisuBt, &QPushButton::clicked, this, [this] { services_.openVisuPage(AktObj); });
    connect(SelectMakroBtn, &QPushButton::clicked, this, &TBinSensorFS20F::SelectMakroBtnClick);
    connect(DelMakroBtn, &QPushButton::clicked, this, &TBinSensorFS20F::DelMakroBtnClick);
    connect(DelAllAddrBt, &QPushButton::clicked, this, &TBinSensorFS20F::DelAllAddrBtClick);
    connect(RecAdrBt, &QPushButton::clicked, this, &TBinSensorFS20F::RecAdrBtClick);
    connect(OKBtn, &QPushButton::clicked, this, &TBinSensorFS20F::OKBtnClick);
    connect(AdressEditCB, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked) {
            moveCursor(1, AktSteGridRow);
            AktSteGridCol = 1;
        } else {
            if (AktSteGridCol == 2) AdrInpExit();
            AdrInp->hide();
        }
    });
    connect(InterfCB, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (AktObj && AktObj->DeviceP && !name.isEmpty()) AktObj->DeviceP->HdwInterf = name;
    });
    connect(ModNamEdt, &QLineEdit::editingFinished, this, [this] {
        if (ModulP && channeltexts::RenameModule(model_, *ModulP, *ModNamEdt, MrkModNam, true))
            BezLb->setText(ModulP->Name);
    });
    connect(ObjNamEdt, &QLineEdit::editingFinished, this, [this] {
        // A one-channel module edited as a whole takes the object's name.
        if (!CheckObjName() || !ModNamEdt->isHidden() || MinChannel != -1 || !ModulP) return;
        channeltexts::NameModuleByObject(model_, *ModulP, *ObjNamEdt, MrkModNam);
    });
    connect(ObjDescrEdt, &QLineEdit::editingFinished, this,
            [this] { ObjDescrEdt->setText(SafeText(ObjDescrEdt->text())); });
    resize(860, 520);
}

TBinSensorFS20F::~TBinSensorFS20F() = default;

QString TBinSensorFS20F::statusText() const {
    return status_->text();
}

int TBinSensorFS20F::rowCount() const {
    return dataRows() + 1;
}

int TBinSensorFS20F::dataRows() const {
    int rows = 0;
    for (int r = 0; r < SteGrid->rowCount(); ++r)
        if (!SteGrid->isRowHidden(r)) ++rows;
    return rows;
}

QString TBinSensorFS20F::cell(int column, int row) const {
    return GridCellText(*SteGrid, row, column);
}

QString TBinSensorFS20F::headerText(int column) const {
    const QTableWidgetItem* item = SteGrid->horizontalHeaderItem(column);
    return item ? item->text() : QString();
}

void TBinSensorFS20F::setCell(int column, int row, const QString& text) {
    if (row < 1 || row > SteGrid->rowCount()) return;
    SetGridCellText(*SteGrid, row, column, text);
    if (column == 2) cleared_.erase(ActChannelFrom + row - 1);
}

void TBinSensorFS20F::moveCursor(int column, int row) {
    selecting_ = true;
    SteGrid->setCurrentCell(row - 1, column);
    selecting_ = false;
}

void TBinSensorFS20F::Init(const DeviceEditorRequest& request) {
    takeRequest(request);
    Initialisation = true;
    if (request.mode == 1) {
        ModNamEdt->setReadOnly(true);
        ObjNamEdt->setReadOnly(true);
    }
    ModulID = request.modId;
    if (!ModulP) return;
    TPSModul& module = *ModulP;
    ModNamEdt->setText(module.Name);
    MrkModNam = module.Name;
    BezLb->setText(module.Name);
    module.AktModus = 2;
    ModTypLb->setText(module.ModTyp);
    SteGrid->setHorizontalHeaderLabels({QString(), u"Makro"_s, u"Adresse"_s});
    if (!module.ResName.isEmpty()) Image1->setPixmap(QPixmap(u":/modules/"_s + module.ResName));
    if (MinChannel == -1) {
        ActChannelFrom = 0;
        ActChannelTo = int(module.DeviceList.size()) - 1;
    } else {
        ActChannelFrom = MinChannel;
        ActChannelTo = MaxChannel;
    }
    SteGrid->setRowCount(std::max(0, ActChannelTo - ActChannelFrom + 1));
    ShowChannel();
    for (int i = ActChannelFrom; i <= ActChannelTo; ++i) {
        const TDevice* dev = device(i);
        if (!dev) continue;
        const int row = i - ActChannelFrom + 1;
        if (const TPSObj* obj = dev->ObjP.get()) setCell(1, row, MakroUseInfo(*obj));
        setCell(2, row, dev->SysID == 14000 ? dev->AdrS : HexToFS20Adr(dev->AdrS));
    }
    AktDevIdx = 0;
    AktModulBtns = module.CntDev;
    if (ModulID >= 2400 && ModulID <= 2499) Image1->show();
    if ((ModulID >= 6520 && ModulID <= 6590) || ModulID == 6790) RecAdrBt->hide();
    if (ModulID == 6651) {
        AktModulBtns = 1;
        AktDevIdx = 3;
    }
    OldChannel = -1;
    NewChannel = 0;
    const TDevice* shown = device(AktDevIdx);
    if (shown && shown->ValueType == u"PRESS"_s) {
        setKeyLayout(module.ZInfo);
    } else {
        RCModeItems[0]->setChecked(true);
        RCModeRG->hide();
    }
    SetKeyLayout();
    Initialisation = false;
    if (MinChannel != -1 || module.DeviceList.size() < 2) ModNamEdt->hide();
    modNamLb_->setVisible(!ModNamEdt->isHidden());
}

int TBinSensorFS20F::keyLayout() const {
    for (int i = 0; i < RCModeItems.size(); ++i)
        if (RCModeItems[i]->isChecked()) return i;
    return 0;
}

void TBinSensorFS20F::setKeyLayout(int item) {
    if (item < 0 || item > 2) item = 0;
    RCModeItems[item]->setChecked(true);
    RCModeRGClick(item);
}

void TBinSensorFS20F::SetKeyLayout() {
    const TDevice* shown = device(AktDevIdx);
    const QString valueType = shown ? shown->ValueType : QString();
    QString header;
    int rows = AktModulBtns;
    if (valueType == u"PRESS"_s) {
        if (keyLayout() == 1) {
            header = u"Tastenpaar"_s;
            rows = AktModulBtns / 2;
        } else {
            header = u"Taste"_s;
        }
    } else if (valueType == u"SENSOR"_s) {
        header = u"Tastenpaar"_s;
    } else if (valueType == u"ILEVEL"_s) {
        header = u"Stufe"_s;
    } else if (valueType == u"STATE"_s || valueType == u"MOTION"_s) {
        header = u"Kanal "_s;
    } else if (valueType == u"F6"_s) {
        header = u"Taste"_s;
    }
    SteGrid->setHorizontalHeaderItem(0, new QTableWidgetItem(header));
    if (!ModulP) return;
    for (int i = 0; i < ModulP->DeviceList.size(); ++i) {
        TDevice* dev = device(i);
        TPSObj* obj = dev ? dev->ObjP.get() : nullptr;
        const bool visible = i < rows;
        if (obj) obj->Used = visible;
        const int row = i - ActChannelFrom + 1;
        if (row >= 1 && row <= SteGrid->rowCount()) {
            SteGrid->setRowHidden(row - 1, !visible);
            if (visible) setCell(0, row, QString::number(i + 1));
        }
    }
}

void TBinSensorFS20F::RCModeRGClick(int item) {
    if (item == 0 || !ModulP) return;
    SetKeyLayout();
    const int k = item == 1 ? 2 : 1;
    const QString type = k == 2 ? u"Schalter"_s : u"Taster2"_s;
    for (const PDevice& cell : ModulP->DeviceList) {
        TPSObj* obj = cell ? cell->ObjP.get() : nullptr;
        if (!obj) continue;
        obj->DevCode = k;
        cell->DevCode = k;
        obj->ObjTyp = type;
        obj->AllVal = k == 2 ? 0 : 3;
        if (const TStrObj* def = model_.TypDefList.find(type)) {
            obj->TypInfo = def->s;
            if (const TStrObj* pict = model_.TypPictList.find(type)) obj->TypInfoB = pict->s;
        }
    }
}

void TBinSensorFS20F::ShowChannel() {
    if (MinChannel != -1) AktDevIdx = std::clamp(AktDevIdx, MinChannel, std::max(MinChannel, MaxChannel));
    TDevice* dev = device(AktDevIdx);
    AktObj = dev ? dev->ObjP.get() : nullptr;
    if (!AktObj) return;
    const TPSObj& obj = *AktObj;
    ObjNamEdt->setText(obj.ObjNam);
    MrkObjNam = obj.ObjNam;
    ObjDescrEdt->setText(obj.ObjDescr);
    LocationEd->setText(dev->Location);
    Memo1->setPlainText(obj.Note.texts().join(u'\n'));
    const int rights = services_.accessRightsMask;
    const bool macros = (rights & 0x10) != 0;
    const bool modules = (rights & 0x03) != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{SteGrid, WorkMakro, SelectMakroBtn, DelMakroBtn})
        w->setEnabled(!macros);
    ObjNamEdt->setEnabled(!macros && !modules);
    for (QWidget* w : std::initializer_list<QWidget*>{RecAdrBt, ModNamEdt, Memo1, LocationEd})
        w->setEnabled(!modules);
    ObjDescrEdt->setEnabled((rights & 0x04) == 0);
    IsEnOcean = dev->SysID == 14000;
    IsFS20 = !IsEnOcean;
    if (IsEnOcean) {
        pnEnoConfig->show();
        const QSignalBlocker block(InterfCB);
        InterfCB->clear();
        for (int i = 0; i < model_.HdwInterfList.count(); ++i)
            if (const THdwInterface* gateway = model_.HdwInterfList.object(i); gateway && gateway->SysID == 14000)
                InterfCB->addItem(model_.HdwInterfList.text(i));
        InterfCB->setCurrentIndex(-1);
    }
}

QString TBinSensorFS20F::storedAddress(int channel, int row) const {
    if (cleared_.count(channel)) return QString();
    const TDevice* dev = device(channel);
    const QString text = cell(2, row);
    return dev && dev->SysID == 14000 ? text : FS20AdrToHex(text);
}

void TBinSensorFS20F::StoreChannel() {
    TDevice* dev = device(AktDevIdx);
    if (!dev || !AktObj) return;
    TPSObj& obj = *AktObj;
    channeltexts::StoreChannelTexts(model_, *dev, obj, ObjNamEdt->text(), ObjDescrEdt->text(), Memo1->toPlainText(),
                                    MrkObjNam);
    if (!obj.TypInfoB.isEmpty()) obj.TypInfo = TypInfoFromTypList(model_, GetSepField(1, obj.TypInfoB));
    dev->Location = LocationEd->text();
    if (AktSteGridRow > 0) dev->AdrS = storedAddress(AktDevIdx, AktSteGridRow);
    RefreshDevNames(model_);
}

bool TBinSensorFS20F::CheckObjName() {
    return !AktObj || channeltexts::CheckObjName(model_, *ObjNamEdt, *AktObj);
}

void TBinSensorFS20F::SwitchChannel() {
    if (Initialisation) return;
    status_->clear();
    if (!CheckObjName()) {
        NewChannel = OldChannel;
        return;
    }
    if (NewChannel != OldChannel) StoreChannel();
    OldChannel = NewChannel;
    AktDevIdx = NewChannel + (MinChannel != -1 ? MinChannel : 0);
    ShowChannel();
}

void TBinSensorFS20F::SelectCell(int column, int row) {
    if (row < 1 || row > SteGrid->rowCount()) return;
    if (!AdrInp->isHidden()) AdrInpExit();
    AdrInp->hide();
    moveCursor(column, row);
    if (column == 2) {
        if (AdressEditCB->isChecked()) {
            const QRect rect = SteGrid->visualRect(SteGrid->model()->index(row - 1, 2));
            AdrInp->setGeometry(rect.adjusted(0, -2, 0, 2));
            AdrInp->SetDigits(UnformatFS20Adr(cell(2, row)));
            AdrInp->show();
            AdrInp->setFocus();
            AdrInp->setSelection(0, 1);
        } else {
            model_.prompts().showMessage(MessageKind::Error,
                                         u"Die Adresse sollte nur in Ausnahmefällen manuell geändert werden.\n"
                                         u"Um dieses Feld ändern zu können müssen Sie die Adressfelder freigeben"_s);
        }
    }
    NewChannel = row - 1;
    SwitchChannel();
    AktSteGridCol = column;
    AktSteGridRow = row;
}

void TBinSensorFS20F::AdrInpExit() {
    if (AdrInp->isHidden()) return;
    setCell(2, AktSteGridRow, FormatFS20Code(AdrInp->Digits()));
    AdrInp->hide();
}

void TBinSensorFS20F::refreshMacroCell() {
    if (!AktObj) return;
    setCell(1, AktDevIdx - ActChannelFrom + 1, MakroUseInfo(*AktObj));
}

void TBinSensorFS20F::SelectMakroBtnClick() {
    if (AktObj && keymacros::ChooseMacro(services_, *AktObj, this)) refreshMacroCell();
}

void TBinSensorFS20F::DelMakroBtnClick() {
    if (AktObj && keymacros::DeleteMacro(services_, *AktObj)) refreshMacroCell();
}

void TBinSensorFS20F::DelAllAddrBtClick() {
    if (!ModulP) return;
    for (int i = 0; i < ModulP->DeviceList.size(); ++i) {
        TDevice* dev = device(i);
        if (!dev) continue;
        dev->AdrS.clear();
        const int row = i - ActChannelFrom + 1;
        setCell(2, row, dev->SysID == 14000 ? QString() : HexToFS20Adr(QString()));
        cleared_.insert(i);
    }
}

void TBinSensorFS20F::RecAdrBtClick() {
    TDevice* dev = device(AktDevIdx);
    if (!dev) return;
    if (dev->SysID == 2000) {
        learning_->StartConfigPrograms();
        if (!learning_->ConnectFHZInterfaces()) {
            model_.prompts().showMessage(
                MessageKind::Information,
                u"Es konnte keine Verbindung zu einem Interface hergestellt werden. Wenn Sie eine Zentrale verwenden "
                u"prüfen Sie bitte, ob Sie das aktuelle Projekt schon auf die Zentrale übertragen haben."_s);
            return;
        }
    } else if (dev->SysID == 14000) {
        if (InterfCB->currentIndex() < 0 || InterfCB->currentText().isEmpty()) {
            model_.prompts().showMessage(
                MessageKind::Error, u"Das Enocean-Gateway zum Empfang der Konfigurationsdaten wurde noch nicht ausgewählt."_s);
            return;
        }
        if (!learning_->ConnectEno(InterfCB->currentText())) return;
        InterfCB->setEnabled(false);
    }
    int target = AktSteGridRow > 0 ? AktSteGridRow : SteGrid->currentRow() + 1;
    const bool fs20 = IsFS20;
    const QString expected = fs20 ? FS20AdrToHex(cell(2, target)) : cell(2, target);
    using Verdict = AddressLearning::Verdict;
    auto nextRow = [&]() {
        const int next = target + 1;
        if (next > SteGrid->rowCount() || SteGrid->isRowHidden(next - 1)) return false;
        SelectCell(AktSteGridCol == 2 ? 1 : AktSteGridCol, next);
        target = next;
        return true;
    };
    const auto rule = [&](const EventRecord& record) -> Verdict {
        const QString kind = record.unquoted(3);
        const QString sender = record.unquoted(2);
        if (fs20) {
            if (kind == u"INST-TIMEOUT"_s) {
                model_.prompts().showMessage(
                    MessageKind::Information,
                    u"Es wurde bisher keine gültige Meldung zu dem aktuellen Modul empfangen. Daher hat das "
                    u"FHZ2000-Interface den Konfigurationsvorgang beendet."_s);
                return Verdict::End;
            }
            if (kind != u"FS20"_s) return Verdict::Next;
            int code = 0;
            if (!RCModeRG->isHidden() && keyLayout() == 0 && record.number(4, code))
                setKeyLayout(code == 18 || code == 21 ? 2 : 1);
            if (sender == expected) {
                Beep(BeepKind::Plain);
                return Verdict::End;
            }
            if (!expected.trimmed().isEmpty() && expected != u"000000"_s) {
                const MessageAnswer answer = model_.prompts().showMessage(
                    MessageKind::Warning,
                    u"Es wurde die Adresse %1 empfangen, soll diese in die aktuelle Zeile eingesetzt werden?"_s.arg(
                        HexToFS20Adr(sender)),
                    MessageButtons::YesNo);
                if (answer != MessageAnswer::Yes) return Verdict::Next;
                setCell(2, target, HexToFS20Adr(sender));
                return Verdict::End;
            }
            setCell(2, target, HexToFS20Adr(sender));
            Beep(BeepKind::Plain);
            return nextRow() ? Verdict::DropRest : Verdict::End;
        }
        if (kind == u"D5"_s) {
            setCell(2, target, sender);
        } else if (kind == u"F6"_s) {
            QString key = record.unquoted(5);
            if (key.isEmpty() || key == u"0"_s) return Verdict::Next;
            setCell(2, target, sender + u':' + key);
        } else {
            return Verdict::Next;
        }
        Beep(BeepKind::Plain);
        return nextRow() ? Verdict::Next : Verdict::End;
    };
    learning_->Wait(u"Warte auf Adresse\nBitte betätigen Sie die entsprechende Taste des Moduls"_s, rule,
                    {RecAdrBt, OKBtn});
    InterfCB->setEnabled(true);
}

void TBinSensorFS20F::OKBtnClick() {
    StoreChannel();
    if (ModulP)
        for (int i = ActChannelFrom; i <= ActChannelTo; ++i) {
            const int row = i - ActChannelFrom + 1;
            TDevice* dev = device(i);
            if (!dev || row > SteGrid->rowCount() || SteGrid->isRowHidden(row - 1)) continue;
            dev->AdrS = storedAddress(i, row);
        }
    model_.ProjectChanged = true;
    accept();
}

void TBinSensorFS20F::done(int result) {
    if (ModulP) ModulP->ZInfo = keyLayout();
    learning_->Release(InterfCB->currentText());
    QDialog::done(result);
}

bool TBinSensorFS20F::eventFilter(QObject* watched, QEvent* event) {
    if (watched == AdrInp && event->type() == QEvent::FocusOut) AdrInpExit();
    return QDialog::eventFilter(watched, event);
}

} // namespace quintor
