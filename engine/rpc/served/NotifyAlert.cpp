/*
 * Turns one alert into a queued mail and a new text for the alert object. The mail is queued at
 * once and alone determines the answer. The object needs the loaded tables, so its update goes
 * through RunWhenProjectReady, and a refused update is only logged.
 */
#include "engine/rpc/served/NotifyAlert.h"

#include "common/NumberText.h"
#include "common/xmlrpc/XmlRpcServer.h"
#include "engine/core/HeldUntilReady.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/mail/MailJobs.h"
#include "engine/core/values/OutputValueQueue.h"
#include "engine/core/values/ValueSetter.h"
#include "engine/rpc/served/EngineReadGuard.h"

namespace {

constexpr std::uint8_t kAlertSource = 8;
constexpr std::uint8_t kAlertOrigin = 8;

std::string WithoutLineBreaks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

void SetAlertObject(const std::string& text) {
    // Declared before the guard, so it is destroyed after it: the deferral ends only once the
    // tables are released.
    TOutputDeferral deferral; // device output waits for the queue after the lock
    TTableReadGuard tables(EngineLock);
    TRtObject* alert = ObjectAt(SpecialObjects[SpecialObject::AlertObject]);
    // A project without an alert object, or one whose object has no value variable, gets the mail
    // only.
    if (!alert || !alert->ValueVar) return;
    SetVarValue(alert->ValueVar, TRtValue::MakeText(text), kAlertSource, 0, kAlertOrigin);
    QueueObjectProgram(alert->Index, 1);
}

} // namespace

// Line breaks are dropped, not replaced: 3, 7 and "Fire\r\nhall" give "3 / 7 / Firehall".
std::string AlertSubject(int a, int b, const std::string& text) {
    return IntToCStr(a) + " / " + IntToCStr(b) + " / " + WithoutLineBreaks(text);
}

void xmlNotifyAlert::execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) {
    const int a = parameters[0].asInt();
    const int b = parameters[1].asInt();
    const std::string text = parameters[2].asString();
    const std::string detail = parameters[3].asString();
    const std::string subject = AlertSubject(a, b, text);
    result[0] = queueMail("", subject, detail);
    // An alarm while the project loads sets its object once the project is ready.
    if (!RunWhenProjectReady([text = subject + " / " + detail] { SetAlertObject(text); }))
        WriteSysLog(1, "Alarm object not set, too many alarms while the project loads: ", subject);
}
