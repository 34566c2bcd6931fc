/*
 * Holds the vocabulary of the macro language as constant tables and answers lookups into them. A
 * caller passes a word already in upper case and Windows-1252 and gets a pointer to the row that
 * tells which byte-code entry the word stands for. The searches run from the top and compare the
 * whole word; they neither fold case nor look at arguments. functionType goes the other way, from
 * a byte-code function to its result type, over the same rows that findFunctionWord reads.
 */
#include "compiler/Words.h"

namespace compiler {

namespace {

using bytecode::Control;
using bytecode::Function;
using bytecode::Job;
using VT = enginefile::ValueType;

// Builds a row for a Control statement. The Job{} is a mere filler: with job false, control is the
// member that counts. The values follow the member order of StatementWord, so a member added or
// moved there must be carried over here.
constexpr StatementWord control(std::string_view word, Control c, std::string_view prefix = {},
                                std::string_view defaultArg = {}) {
    return {word, false, c, Job{}, prefix, defaultArg};
}

// The counterpart for Job statements, with Control{} as the filler. It takes no prefix, so a job
// row leaves that member empty.
constexpr StatementWord job(std::string_view word, Job j, std::string_view defaultArg = {}) {
    return {word, true, Control{}, j, {}, defaultArg};
}

// Several words may share one Control: SETZEKLASSE and SETZEGRUPPE both give SetByClass and differ
// just in the prefix, "D" or "G". Words are compared whole, so STARTE does not catch "STARTE
// WINDOWS-PROGRAMM" and the order of the rows does not matter while the words differ.
constexpr StatementWord kStatements[] = {
    control("AUFRUFEN", Control::Call),
    control("STARTE", Control::Start),
    control("VERLASSEN", Control::End),
    control("AKTIVIEREN", Control::AutoStartOn),
    control("DEAKTIVIEREN", Control::AutoStartOff),
    control("SICHTBAR", Control::Show),
    control("UNSICHTBAR", Control::Hide),
    control("STARTUHR", Control::StampNow),
    control("SPRACHAUSGABE", Control::ClientSay),
    control("WAVE-DATEI ABSPIELEN", Control::ClientPlay),
    control("AUDIO-DATEI ABSPIELEN", Control::ClientPlay),
    control("STARTE WINDOWS-PROGRAMM", Control::ClientLaunch),
    control("ANZEIGEN", Control::SendChannels),
    control("L\xD6SCHEANZEIGE", Control::ClearChannels),
    control("SENDEN", Control::Resend),
    control("LESEN", Control::ReadBack),
    control("ABFRAGESTARTEN", Control::Poll),
    control("STOPP", Control::SendStop),
    control("WARTEABBRECHEN", Control::StopWait),
    control("ZEITTABELLE", Control::TimeTable),
    control("DATENPUNKT", Control::SetDatapoint),
    control("SETZEKLASSE", Control::SetByClass, "D"),
    control("SETZEGRUPPE", Control::SetByClass, "G"),
    control("BEFEHL", Control::EngineCommand),
    control("PROGRAMMSTARTEN", Control::Exec),
    control("DATEISCHREIBEN", Control::WriteLine, {}, "1"),
    control("DATEIL\xD6SCHEN", Control::DeleteFile),
    control("DATEISCHLIESSEN", Control::CloseFile),
    control("WERTELESEN", Control::ReadValues),
    control("WERTESPEICHERN", Control::SaveState),
    control("FENSTERSOLLWERT", Control::SetPoint),
    control("SAISONWERTE", Control::SeasonDefaults),
    control("TOTBAND", Control::DeadBand),
    job("WEBAUFRUF", Job::Http, "80"),
    job("SMSSENDEN", Job::Sms),
    job("CCUSETZEN", Job::SetSysVar),
    job("CCULESEN", Job::GetSysVar),
};

// A function may have more than one word, as TAG and WOCHENTAG have for Weekday; such rows must
// agree in type, because functionType returns the first one. The last word is written in two
// pieces because F is a hex digit and would otherwise be read as part of the \xD6 escape; in
// "L\xC4NGE" the N ends the escape by itself.
constexpr FunctionWord kFunctions[] = {
    {"UHRZEIT", Function::Tick, VT::Time},
    {"SYSTEMZEIT", Function::Time, VT::Time},
    {"SONNENAUFGANG", Function::Sunrise, VT::Time},
    {"SONNENUNTERGANG", Function::Sunset, VT::Time},
    {"DATUM", Function::Today, VT::Date},
    {"JETZT", Function::Now, VT::DateTime},
    {"MONATSTAG", Function::Day, VT::Int},
    {"MONAT", Function::Month, VT::Int},
    {"JAHR", Function::Year, VT::Int},
    {"STUNDE", Function::Hour, VT::Int},
    {"MINUTE", Function::Minute, VT::Int},
    {"SEKUNDE", Function::Second, VT::Int},
    {"JAHRESTAG", Function::YearDay, VT::Int},
    {"TAG", Function::Weekday, VT::Text},
    {"WOCHENTAG", Function::Weekday, VT::Text},
    {"SCHALTDAUER", Function::ChangeAge, VT::Time},
    {"STOPPUHR", Function::Age, VT::Time},
    {"ZUFALL", Function::Random, VT::Time},
    {"FEIERTAG", Function::Holiday, VT::Bool},
    {"QUELLE", Function::Origin, VT::Int},
    {"TAUPUNKT", Function::DewPoint, VT::Double},
    {"POSITION", Function::Pos, VT::Int},
    {"L\xC4NGE", Function::Len, VT::Int},
    {"LINKS", Function::Left, VT::Text},
    {"RECHTS", Function::Right, VT::Text},
    {"TEIL", Function::Mid, VT::Text},
    {"FELD", Function::Field, VT::Text},
    {"AUSSCHNITT", Function::Extract, VT::Text},
    {"GROSS", Function::Upper, VT::Text},
    {"KLEIN", Function::Lower, VT::Text},
    {"ERSETZE", Function::Replace, VT::Text},
    {"MAILERGEBNIS", Function::MailResult, VT::Text},
    {"NAME", Function::Name, VT::Text},
    {"BESCHREIBUNG", Function::Description, VT::Text},
    {"GESCHALTET", Function::Changed, VT::Bool},
    {"AKTIVIERT", Function::AutoStart, VT::Bool},
    {"BATTERIELEER", Function::LowBattery, VT::Bool},
    {"VERBINDUNGSFEHLER", Function::CommError, VT::Bool},
    {"DATEIVORHANDEN", Function::FileExists, VT::Bool},
    {"\xD6"
     "FFNE",
     Function::Open, VT::Int},
};

// These rows carry no result type, and functionType does not cover them.
constexpr MathWord kMath[] = {
    {"SIN", bytecode::Math::Sin},     {"ASIN", bytecode::Math::ASin}, {"COS", bytecode::Math::Cos},
    {"ACOS", bytecode::Math::ACos},   {"TAN", bytecode::Math::Tan},   {"ATAN", bytecode::Math::ATan},
    {"WURZEL", bytecode::Math::Sqrt}, {"LN", bytecode::Math::Ln},     {"EXP", bytecode::Math::Exp},
    {"LOG", bytecode::Math::Log},     {"ABS", bytecode::Math::Abs},
};

} // namespace

// The pointer leads into a constant table, so it stays valid for the whole run and must not be
// freed. A null pointer means the word is no statement word.
const StatementWord* findStatementWord(std::string_view upper) {
    for (const StatementWord& w : kStatements)
        if (w.word == upper) return &w;
    return nullptr;
}

const FunctionWord* findFunctionWord(std::string_view upper) {
    for (const FunctionWord& w : kFunctions)
        if (w.word == upper) return &w;
    return nullptr;
}

const MathWord* findMathWord(std::string_view upper) {
    for (const MathWord& w : kMath)
        if (w.word == upper) return &w;
    return nullptr;
}

// Gives nullopt for a function that has no row in kFunctions, so a new function needs its word
// there before its type is known.
std::optional<enginefile::ValueType> functionType(bytecode::Function f) {
    for (const FunctionWord& w : kFunctions)
        if (w.function == f) return w.type;
    return std::nullopt;
}

} // namespace compiler
