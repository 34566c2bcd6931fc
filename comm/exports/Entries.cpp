// The library's C entries.

#include "comm/CallerBuffer.h"
#include "comm/Library.h"
#include "comm/RecordText.h"
#include "comm/Skervil.h"

#include "common/NumberParse.h"
#include "common/xmlrpc/XmlRpcParams.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <algorithm>
#include <set>
#include <string>

using skervil::CopyText;
using skervil::Library;
using skervil::ReadText;
using skervil::Reply;
using skervil::Target;
using XmlRpc::Params;
using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

namespace {

// Entries take their optional texts as C pointers, and building a std::string from a null pointer
// is undefined. Going through here makes a null argument behave like "".
std::string Text(const char* text) {
    return text ? std::string(text) : std::string();
}

// Blanks before the number, none after it; one sign.
bool ToInt(const std::string& text, int& value) {
    // With nothing but blanks find_first_not_of gives npos, which substr would throw on; the min
    // turns it into the text's length and so into an empty view, refused below. Only ' ' is
    // skipped here: "  42" becomes "42", while a tab in front stays and is refused by the next
    // line.
    const std::string_view number = std::string_view(text).substr(std::min(text.find_first_not_of(' '), text.size()));
    if (number.empty() || IsAsciiSpace(number.front()) || IsAsciiSpace(number.back())) return false;
    const auto parsed = ParseInt(number);
    if (parsed) value = *parsed;
    // value is written only on success, so a caller's default survives a text that is no number.
    return parsed.has_value();
}

// '.' as the mark, an exponent allowed; no blanks, no '+', no "inf" or "nan" (an
// XML-RPC double has no form for them).
bool ToDouble(const std::string& text, double& value) {
    // These checks keep out forms the peer should not get, and the empty test must stay first
    // because front() and back() need at least one character.
    if (text.empty() || text.front() == '+' || IsAsciiSpace(text.front()) || IsAsciiSpace(text.back())) return false;
    const auto parsed = ParseDecimal(text, DecimalMark::Dot, true);
    if (parsed) value = *parsed;
    return parsed.has_value();
}

// The call to address/port, or a Failed reply without a call when the address is unusable.
Reply Call(const char* address, int port, const std::string& method, const XmlRpcValue& params,
           bool& badTarget) {
    // badTarget tells an unusable address apart from a call that failed. The reply is the default
    // one in that case, so callers must look at badTarget before they read the status.
    Target target;
    badTarget = !skervil::ParseTarget(Text(address), port, target);
    if (badTarget) return {};
    return Library::instance().call(target, method, params);
}

// A call without an answer: whether it reached the peer at all.
int NoAnswerResult(const Reply& reply) {
    // The difference matters for repeating a call: after SKERVIL_NOT_REACHED nothing was sent,
    // while after SKERVIL_FAILED the peer may already have acted on the request.
    return reply.status == Reply::Status::NotReached ? SKERVIL_NOT_REACHED : SKERVIL_FAILED;
}

// 0 for a reply other than a fault or Boolean false; the failure codes otherwise.
int DoneResult(const Reply& reply, bool badTarget) {
    // Tested first because a bad target comes with a default reply, whose status would otherwise
    // be reported as a failed call.
    if (badTarget) return SKERVIL_BAD_ARGUMENT;
    if (reply.status == Reply::Status::Failed || reply.status == Reply::Status::NotReached)
        return NoAnswerResult(reply);
    if (reply.status == Reply::Status::Fault) return SKERVIL_REFUSED;
    // Only a Boolean false counts as a refusal. An empty text, the integer 0 or an array is an
    // ordinary answer here and gives 0.
    if (reply.value.type() == XmlRpcValueType::Boolean && !reply.value.getBool()) return SKERVIL_REFUSED;
    return 0;
}

// A reply copied into a buffer of size bytes: a text as it is, any other value as
// ValueText. Its length, or the failure codes.
int TextResult(const Reply& reply, bool badTarget, char* buffer, std::size_t size) {
    // The buffer is emptied on every failure. GetParamInfo and GetValue get their request in the
    // same buffer, and a caller that ignores the result would otherwise take the old request text
    // for the reply.
    if (badTarget || !reply.ok()) {
        CopyText(buffer, size, "");
        return badTarget                              ? SKERVIL_BAD_ARGUMENT
               : reply.status == Reply::Status::Fault ? SKERVIL_REFUSED
                                                      : NoAnswerResult(reply);
    }
    const std::string text = reply.value.type() == XmlRpcValueType::String ? reply.value.getString()
                                                                           : skervil::ValueText(reply.value);
    return static_cast<int>(CopyText(buffer, size, text));
}

// The single element of the engine's one-element reply array (or the reply itself).
const XmlRpcValue& EngineAnswer(const XmlRpcValue& reply) {
    // The result refers into the reply passed in, so that reply must outlive it; callers keep it
    // in a local variable. Further elements of a longer array are ignored, and an empty array
    // comes back itself, which the callers then treat as neither integer nor text.
    if (reply.type() == XmlRpcValueType::Array && reply.size() >= 1) return reply.checkedAt(0);
    return reply;
}

// A sign-on reply that grants a slot: its first field is the slot number (a
// refusal is "-1", "*A", "*E" or anything else).
bool SignOnGranted(const std::string& reply) {
    // Without a ';' the whole text is the first field. "12;x" gives end 2 and two digits, so it is
    // granted; "-1" fails on the sign, and "" or ";x" give end 0, which must be refused explicitly
    // because all_of is true for an empty range.
    const std::size_t end = std::min(reply.find(';'), reply.size());
    return end > 0 && std::all_of(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(end),
                                  [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

extern "C" {

int StartXMLServer(int port) {
    // A port out of range gives 0, not SKERVIL_BAD_ARGUMENT, so that callers can treat the result
    // as a plain yes or no.
    if (port < 0 || port > 65535) return 0;
    return Library::instance().startServer(port);
}

int StartXMLServerOn(const char* ownAddress, int port) {
    if (port < 0 || port > 65535) return 0;
    return Library::instance().startServer(port, Text(ownAddress));
}

void StopXMLServer(void) {
    Library::instance().stopServer();
}

void SetAcceptedPeers(const char* peers) {
    // Null and "" mean different things: null goes back to the default rule, while "" runs through
    // the loop below, adds nothing and sets an empty list that accepts nobody. Text() would blur
    // the two and is therefore not used here.
    skervil::PeerPolicy& policy = Library::instance().policy();
    if (!peers) {
        policy.clearExact();
        return;
    }
    std::set<std::string> exact;
    const std::string list(peers);
    std::size_t start = 0;
    // Empty parts are skipped and blanks are kept as part of an entry. For "a;;b" the parts start
    // at 0, 2 and 3: "a" is added, the part at 2 is empty, "b" is added, and start becomes 5, past
    // the length 4, which ends the loop. find may be called with start equal to the length; it
    // then gives npos.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        if (end > start) exact.insert(list.substr(start, end - start));
        start = end + 1;
    }
    policy.setExact(exact);
}

void SetParentHandle(SkervilNotifier notifier, void* context, int message) {
    Library::instance().service().setNotifier(notifier, context, message);
}

// A registration gives the peer the callback address with a fresh token as its
// path, and the callback server serves that path from then on; the empty id
// unregisters with the address as registered.
int InitInterface(const char* callbackAddress, const char* interfaceId, const char* address, int port) {
    Target target;
    // The address is checked before any registration is made, so a bad one leaves the served paths
    // alone. This is also why DoneResult gets false below.
    if (!skervil::ParseTarget(Text(address), port, target)) return SKERVIL_BAD_ARGUMENT;
    Library& library = Library::instance();
    const bool registering = !Text(interfaceId).empty();
    // The registration has to come before the call, because the call carries the address with the
    // new token in it.
    const std::string callback = registering ? library.registerCallback(target, Text(callbackAddress))
                                             : library.unregisterCallback(target, Text(callbackAddress));
    const Reply reply = library.call(target, "init", Params({callback, Text(interfaceId)}));
    const int done = DoneResult(reply, false);
    // DoneResult gives 0 or a negative code, so each kind of failure takes the new registration
    // back, a missing answer included. A failed unregistration restores nothing.
    if (registering && done < 0) library.dropRegistration(target);
    return done;
}

int GetEventBuffer(char* buffer) {
    if (!buffer) return SKERVIL_BAD_ARGUMENT;
    std::string text;
    // This reads the library's own queue and calls no peer. The size limit goes to the queue so
    // that the joined text is made for the buffer, and the result is the count of records, unlike
    // GetInputList, which returns the text's length.
    const std::size_t taken =
        Library::instance().service().events().take(';', SKERVIL_EVENT_BUFFER_SIZE, text);
    CopyText(buffer, SKERVIL_EVENT_BUFFER_SIZE, text);
    return static_cast<int>(taken);
}

int GetInputList(char* buffer, int size) {
    // At least two bytes are asked for: one for a character and one for the closing zero.
    if (!buffer || size < 2) return SKERVIL_BAD_ARGUMENT;
    std::string text;
    Library::instance().service().changes().take(skervil::kItemSeparator, static_cast<std::size_t>(size),
                                                 text);
    return static_cast<int>(CopyText(buffer, static_cast<std::size_t>(size), text));
}

int DeviceList(char* buffer, int size, int /*checkBus*/, const char* address, int port) {
    if (!buffer || size < 1) return SKERVIL_BAD_ARGUMENT;
    const std::size_t capacity = static_cast<std::size_t>(size);
    bool badTarget = false;
    // The cases below each write their own text beginning with "ERROR", since callers can tell a
    // failure from a list by the buffer alone.
    const Reply reply = Call(address, port, "listDevices", XmlRpcValue(), badTarget);
    if (badTarget) {
        CopyText(buffer, capacity, "ERROR: address " + Text(address));
        return SKERVIL_BAD_ARGUMENT;
    }
    if (reply.status == Reply::Status::NotReached) {
        CopyText(buffer, capacity, "ERROR: no connection to " + Text(address));
        return SKERVIL_NOT_REACHED;
    }
    if (reply.status == Reply::Status::Failed) {
        CopyText(buffer, capacity, "ERROR: no answer from " + Text(address));
        return SKERVIL_FAILED;
    }
    if (reply.status == Reply::Status::Fault) {
        XmlRpcValue fault = reply.value;
        // A fault without a faultString of type text still gives "ERROR: " with nothing after it,
        // so the beginning callers look for is there in any case.
        const std::string text =
            fault.contains("faultString") && fault["faultString"].type() == XmlRpcValueType::String
                ? fault["faultString"].getString()
                : std::string();
        CopyText(buffer, capacity, "ERROR: " + text);
        return SKERVIL_REFUSED;
    }
    const std::string list = skervil::DeviceListText(reply.value);
    // A list that does not fit is not cut, as half a list would look complete. With 100 characters
    // and a buffer of 100 bytes the buffer is emptied and 101 is returned; a second call with 101
    // bytes then succeeds with 0. That second call asks the peer again, so the list may have grown
    // meanwhile.
    if (list.size() + 1 > capacity) {
        CopyText(buffer, capacity, "");
        return static_cast<int>(list.size() + 1);
    }
    CopyText(buffer, capacity, list);
    return 0;
}

int GetParamInfo(char* buffer, const char* deviceAddress, const char* key, const char* address, int port) {
    if (!buffer) return SKERVIL_BAD_ARGUMENT;
    // The method name must be read before the reply overwrites it. The smaller of the two sizes is
    // used for reading because the buffer's real size is known only once the name is.
    const std::string method = ReadText(buffer, SKERVIL_PARAMSET_SIZE);
    std::size_t size = 0;
    if (method == "getParamsetDescription")
        size = SKERVIL_PARAMSET_DESCRIPTION_SIZE;
    else if (method == "getParamset")
        size = SKERVIL_PARAMSET_SIZE;
    else
        return SKERVIL_BAD_ARGUMENT;
    bool badTarget = false;
    const Reply reply = Call(address, port, method, Params({Text(deviceAddress), Text(key)}), badTarget);
    return TextResult(reply, badTarget, buffer, size);
}

int SetValue(const char* deviceAddress, const char* key, const char* value, int valueType,
             const char* address, int port) {
    const std::string text = Text(value);
    XmlRpcValue typed;
    switch (valueType) {
    case 1:
        // Any text other than these three spellings is sent as false, "True" and "yes" included; a
        // Boolean is never refused as a bad argument.
        typed = XmlRpcValue(text == "1" || text == "true" || text == "TRUE");
        break;
    case 2: {
        int number = 0;
        // Numbers are checked before the call, so a text such as "12 " is refused here and nothing
        // reaches the peer.
        if (!ToInt(text, number)) return SKERVIL_BAD_ARGUMENT;
        typed = XmlRpcValue(number);
        break;
    }
    case 3: {
        double number = 0;
        if (!ToDouble(text, number)) return SKERVIL_BAD_ARGUMENT;
        typed = XmlRpcValue(number);
        break;
    }
    default:
        // Type 4 and unknown type numbers alike end here and send the text unchanged.
        typed = XmlRpcValue(text);
    }
    bool badTarget = false;
    const Reply reply =
        Call(address, port, "setValue", Params({Text(deviceAddress), Text(key), typed}), badTarget);
    return DoneResult(reply, badTarget);
}

int GetValue(char* buffer, const char* key, const char* address, int port) {
    if (!buffer) return SKERVIL_BAD_ARGUMENT;
    // The address is copied out first, since the same buffer receives the value, or an empty text
    // on failure.
    const std::string deviceAddress = ReadText(buffer, SKERVIL_VALUE_BUFFER_SIZE);
    bool badTarget = false;
    const Reply reply = Call(address, port, "getValue", Params({deviceAddress, Text(key)}), badTarget);
    return TextResult(reply, badTarget, buffer, SKERVIL_VALUE_BUFFER_SIZE);
}

int ReportValueUsage(const char* deviceAddress, const char* datapoint, int count, const char* address,
                     int port) {
    bool badTarget = false;
    const Reply reply = Call(address, port, "reportValueUsage",
                             Params({Text(deviceAddress), Text(datapoint), count}), badTarget);
    return DoneResult(reply, badTarget);
}

int Command(const char* text, const char* address, int port) {
    bool badTarget = false;
    const Reply reply = Call(address, port, "command", Params({Text(text)}), badTarget);
    const int done = DoneResult(reply, badTarget);
    if (done < 0) return done;
    // Reached only when the peer neither failed nor refused, so an answer of another type can be
    // reported as 1. An integer is passed on unchanged.
    const XmlRpcValue& answer = EngineAnswer(reply.value);
    return answer.type() == XmlRpcValueType::Int ? answer.getInt() : 1;
}

// The gateway sends its telegrams to the address it is given: a registration
// with a token as for InitInterface.
int EnoGatewayConfig(const char* gateway, const char* ownAddress, int mode) {
    Target target;
    // This entry has no port argument, so the port has to come from the gateway text; 0 is handed
    // over in its place.
    if (!skervil::ParseTarget(Text(gateway), 0, target)) return SKERVIL_BAD_ARGUMENT;
    Library& library = Library::instance();
    // The caller gives a plain "host:port", and the scheme is put in front before the token path
    // is added. As in InitInterface, a failure below takes the registration back.
    const std::string callback = library.registerCallback(target, "xmlrpc://" + Text(ownAddress));
    const Reply reply = library.call(target, "enoconfig", Params({callback, mode}));
    const int done = DoneResult(reply, false);
    if (done < 0) library.dropRegistration(target);
    return done;
}

int ReadSerialNumber(int mode, char* buffer, const char* address, int port) {
    if (!buffer) return SKERVIL_BAD_ARGUMENT;
    bool badTarget = false;
    const Reply reply = Call(address, port, "readserialnumber", Params({mode}), badTarget);
    return TextResult(reply, badTarget, buffer, SKERVIL_SERIAL_BUFFER_SIZE);
}

int ComDravix(char* buffer, int code, int size, const char* address, int port) {
    if (!buffer || size < 1) return SKERVIL_BAD_ARGUMENT;
    const std::size_t capacity = static_cast<std::size_t>(size);
    // The request is copied out because the buffer is reused for the answer. Returns before an
    // answer is copied leave the request in the buffer, unlike TextResult, which empties it.
    std::string request = ReadText(buffer, capacity);
    Target target;
    if (!skervil::ParseTarget(Text(address), port, target)) return SKERVIL_BAD_ARGUMENT;
    // Only the address field is missing, so putting the address in front is enough: ";5000"
    // becomes "address;5000". Without a local address the sign-on is given up before anything is
    // sent.
    if (code == 1001 && (request.empty() || request.front() == ';')) {
        const std::string own = Library::localAddressTowards(target);
        if (own.empty()) return SKERVIL_FAILED;
        request = own + request;
    } else if (code == 1300) {
        // "slot;" or "slot;;port": the empty address field gets the connection's
        const std::size_t first = request.find(';');
        const std::size_t end =
            first == std::string::npos ? first : std::min(request.find(';', first + 1), request.size());
        // The field is empty when the next ';' or the end follows the first ';' directly. "7;" has
        // first 1 and end 2 and becomes "7;address"; "7;;5000" becomes "7;address;5000". A filled
        // field or a text without ';' is sent as it is.
        if (first != std::string::npos && end == first + 1) {
            const std::string own = Library::localAddressTowards(target);
            if (own.empty()) return SKERVIL_FAILED;
            request.insert(first + 1, own);
        }
    }
    // A sign-on gives the engine a fresh token for the path of its pushes.
    std::string token;
    if (code == 1001) {
        // This count must follow the filling in of the address. The token always ends up as the
        // fourth field: "a;5000" has one ';' and gets ";;" before the token, leaving the third
        // field empty, while "a;5000;x" gets a single ';'. With any other count no token is sent
        // and the callback path is not touched later.
        const auto fields = std::count(request.begin(), request.end(), ';');
        if (fields == 1 || fields == 2) token = Library::newPushToken();
        if (!token.empty()) request += (fields == 1 ? ";;" : ";") + token;
    }
    // A user check says that the library reads the engine's wait ("*R:seconds")
    // and the slots kept for others ("*K").
    if (code == 1003 && std::count(request.begin(), request.end(), ';') == 2) request += ";W;K";
    XmlRpcValue argument(request);
    // This code's argument travels as an integer, not as text. A text that is no number is refused
    // without a call.
    if (code == 1030) {
        int view = 0;
        if (!ToInt(request, view)) return SKERVIL_BAD_ARGUMENT;
        argument = XmlRpcValue(view);
    }
    bool badTarget = false;
    const Reply reply = Call(address, port, "comdravix", Params({code, argument}), badTarget);
    if (badTarget) return SKERVIL_BAD_ARGUMENT;
    // A fault counts as a failure here, not as a refusal as in DoneResult; the engine's refusals
    // arrive as texts and are sorted out at the end.
    if (reply.status == Reply::Status::Fault) return SKERVIL_FAILED;
    if (!reply.ok()) return NoAnswerResult(reply);
    const XmlRpcValue& answer = EngineAnswer(reply.value);
    // The number goes out both as text and as the result. None of the text rules below apply to
    // it, the sign-off check included.
    if (answer.type() == XmlRpcValueType::Int) {
        CopyText(buffer, capacity, std::to_string(answer.getInt()));
        return answer.getInt();
    }
    // An answer that is neither integer nor text is treated as an empty text. It still gives 1,
    // except for a sign-off, where anything but "1" is a refusal.
    std::string text = answer.type() == XmlRpcValueType::String ? answer.getString() : std::string();
    if (code == 1001 && !token.empty()) {
        // Only an engine that took the token pushes with it; any other keeps "/".
        // A refused sign-on leaves the served paths as they were.
        const std::string mark = "@PTH:" + token;
        // The engine shows that it took the token by repeating it behind this mark, so the search
        // is for the token just sent and not for the mark alone.
        const std::size_t at = text.find(mark);
        if (SignOnGranted(text))
            Library::instance().setCallbackPath(at == std::string::npos ? std::string() : "/" + token);
        // The mark is between library and engine only; it is cut out so that the caller gets the
        // reply in its usual form.
        if (at != std::string::npos) text.erase(at, mark.size());
    }
    // Copied before the tests below, so the caller has the text along with a refusal. The tests
    // use the full text, not the buffer, so a small buffer that cuts the reply does not change the
    // result.
    CopyText(buffer, capacity, text);
    if (code == 1002 && text != "1") return SKERVIL_REFUSED;
    if (text == "*A" || text == "*E" || (code == 1003 && (text == "*U" || text == "*K"))) return SKERVIL_REFUSED;
    // rfind with position 0 tests only the beginning of the text. "*R:30" thus gives
    // SKERVIL_NOT_CHECKED, and the caller can read the 30 seconds from the buffer.
    if (code == 1003 && (text == "*R" || text.rfind("*R:", 0) == 0)) return SKERVIL_NOT_CHECKED;
    return 1;
}

int DravxSetObjValue(int source, int objectIndex, const char* value, const char* address, int port) {
    bool badTarget = false;
    const Reply reply =
        Call(address, port, "setobjvalidx", Params({source, objectIndex, Text(value)}), badTarget);
    if (badTarget) return SKERVIL_BAD_ARGUMENT;
    if (reply.status == Reply::Status::Fault) return SKERVIL_FAILED;
    if (!reply.ok()) return NoAnswerResult(reply);
    const XmlRpcValue& answer = EngineAnswer(reply.value);
    // The engine's -1 has to be translated, because -1 is also SKERVIL_FAILED: a busy queue would
    // look like a lost answer. Other integers are returned unchanged.
    if (answer.type() == XmlRpcValueType::Int) return answer.getInt() == -1 ? SKERVIL_BUSY : answer.getInt();
    // the engine answers an empty value with an empty text: taken
    if (answer.type() == XmlRpcValueType::String && answer.getString().empty() && Text(value).empty())
        return 1;
    // Any other answer is a failure even though the peer did reply, for instance a text in return
    // for a value that was not empty.
    return SKERVIL_FAILED;
}

void SetCallTimeouts(int connectMs, int replyMs) {
    Library::instance().setTimeouts(connectMs, replyMs);
}

int GetLibraryCounter(int which) {
    // The counts are only read, not reset, so a caller interested in new drops or refusals
    // compares with its previous reading.
    Library& library = Library::instance();
    switch (which) {
    case SKERVIL_COUNTER_REFUSED_CALLS:
        return static_cast<int>(library.refusedCalls());
    case SKERVIL_COUNTER_DROPPED_CHANGES:
        return static_cast<int>(library.service().changes().dropped());
    case SKERVIL_COUNTER_DROPPED_EVENTS:
        return static_cast<int>(library.service().events().dropped());
    default:
        return SKERVIL_BAD_ARGUMENT;
    }
}

int GetCallbackPath(char* buffer, int size) {
    if (!buffer || size < 1) return SKERVIL_BAD_ARGUMENT;
    const std::string path = Library::instance().callbackPath();
    // The closing zero needs a byte too: a path of 33 characters needs a size of 34. A cut path
    // would match nothing, so the entry refuses and leaves the buffer untouched. An empty path
    // fits and gives 0.
    if (path.size() >= static_cast<std::size_t>(size)) return SKERVIL_BAD_ARGUMENT;
    CopyText(buffer, static_cast<std::size_t>(size), path);
    return static_cast<int>(path.size());
}

int LocalAddressTowards(char* buffer, int size, const char* address, int port) {
    if (!buffer || size < 1) return SKERVIL_BAD_ARGUMENT;
    // Emptied at the start so that each failure return below leaves an empty text and not the
    // caller's old content.
    CopyText(buffer, static_cast<std::size_t>(size), "");
    Target target;
    if (!skervil::ParseTarget(Text(address), port, target)) return SKERVIL_BAD_ARGUMENT;
    const std::string own = Library::localAddressTowards(target);
    if (own.empty()) return SKERVIL_FAILED;
    // Refused and not cut, because a shortened address could still look like a valid one.
    if (own.size() >= static_cast<std::size_t>(size)) return SKERVIL_BAD_ARGUMENT;
    CopyText(buffer, static_cast<std::size_t>(size), own);
    return static_cast<int>(own.size());
}

} // extern "C"
