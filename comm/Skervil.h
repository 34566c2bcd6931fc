/* The communication library libSkervil.so: every exchange of the window programs with
 * the engine, the central unit, gateways and interface programs, and the callback
 * server that receives their pushes and events.
 *
 * C entries with 8-bit zero-terminated Windows-1252 texts and integer results. Every
 * buffer is the caller's; the library never writes past the size it is given or, for
 * the entries without a size argument, the fixed size named beside them. A reply that
 * does not fit is cut at a character boundary unless the entry says otherwise.
 *
 * An address may carry its port ("host:port", also behind "xmlrpc://" or "http://");
 * that port then replaces the port argument.
 *
 * Failure results: SKERVIL_NOT_REACHED (no connection was made: refused, no route to
 * the host, none within the connect time-out; nothing was sent), SKERVIL_FAILED (no
 * answer on a connection that was made, or an unreadable one: the request may have
 * arrived), SKERVIL_REFUSED (the peer answered with a fault or refused),
 * SKERVIL_BAD_ARGUMENT. Every entry that calls a peer may give SKERVIL_NOT_REACHED
 * where it gives SKERVIL_FAILED. */
#ifndef SKERVIL_H
#define SKERVIL_H

#ifdef __cplusplus
extern "C" {
#endif

#define SKERVIL_FAILED (-1)
#define SKERVIL_REFUSED (-2)
#define SKERVIL_BAD_ARGUMENT (-3)
#define SKERVIL_BUSY (-4) /* the engine's queue was busy; the value was not taken */
#define SKERVIL_NOT_CHECKED (-5) /* the engine did not check a user proof (1003): sign on again */
#define SKERVIL_NOT_REACHED (-6) /* no connection was made; nothing was sent */

/* The message number the window programs register and its LParam values. */
#define SKERVIL_WM_DLLEVENT 1134
#define SKERVIL_CHANGES_WAITING 1 /* GetInputList has items */
#define SKERVIL_EVENTS_WAITING 2  /* GetEventBuffer has records */

/* Sizes of the buffers of the entries that take none. */
#define SKERVIL_EVENT_BUFFER_SIZE 32535
#define SKERVIL_PARAMSET_DESCRIPTION_SIZE 32000
#define SKERVIL_PARAMSET_SIZE 8000
#define SKERVIL_VALUE_BUFFER_SIZE 128
#define SKERVIL_SERIAL_BUFFER_SIZE 64

/* Called on the library's server thread whenever a push or event was queued (also
 * when the queue had to drop its oldest entry). */
typedef void (*SkervilNotifier)(void* context, int message, long lparam);

/* The callback server on the own port (all addresses; calls are accepted only from
 * loopback and from the addresses the library has talked to). 1: runs. */
int StartXMLServer(int port);
/* The same, listening only on the own address (a dotted IPv4 address; empty or null:
 * every address). 1: runs. */
int StartXMLServerOn(const char* ownAddress, int port);
void StopXMLServer(void);
/* peers: ';'-separated dotted addresses; from now on the callback server accepts
 * exactly these callers (loopback only when listed, "" none at all). A null text
 * returns to the default: loopback and the addresses the library has talked to. */
void SetAcceptedPeers(const char* peers);
/* Stands in for the window handle: notifier(context, message, lparam) from the server
 * thread. A null notifier stops the notices. */
void SetParentHandle(SkervilNotifier notifier, void* context, int message);

/* Registers the callback address under the interface id at a central or gateway
 * ("init"); the empty id unregisters. An address without a path is registered with a
 * fresh token as its path ("xmlrpc://host:port/token"), which the callback server
 * serves from then on (besides the other registrations' and the sign-on's paths) and
 * refuses every other path, counting the refusals; the unregistration names the
 * address as registered and ends that path (with none left, no call is served until
 * the next registration or sign-on). 0: done. */
int InitInterface(const char* callbackAddress, const char* interfaceId, const char* address, int port);
/* The waiting event records "[f1,f2,f3,f4,f5]" joined by ';' into a buffer of
 * SKERVIL_EVENT_BUFFER_SIZE bytes; the number of records, 0 when none waits. */
int GetEventBuffer(char* buffer);
/* The waiting change items "index=text" joined by the character 7; the text's length,
 * 0 when none is left. */
int GetInputList(char* buffer, int size);
/* One waiting change: the object index and the item's text after "index=" (kind
 * letter and payload), length bytes and a zero; valid during the call only. */
typedef void (*SkervilChangeSink)(void* context, int objectIndex, const char* text, int length);
/* Hands at most max waiting changes, oldest first, to sink on the calling thread
 * (the same changes GetInputList would give); the number handed, 0 when none waits. */
int TakeChanges(SkervilChangeSink sink, void* context, int max);
/* The central's device list as records "[ADDRESS:...,...]"; 0: complete; above 0:
 * the size the text needs; a text beginning "ERROR" on failure. checkBus is not read. */
int DeviceList(char* buffer, int size, int checkBus, const char* address, int port);
/* buffer holds "getParamsetDescription" (SKERVIL_PARAMSET_DESCRIPTION_SIZE bytes) or
 * "getParamset" (SKERVIL_PARAMSET_SIZE bytes) and receives the reply; its length. */
int GetParamInfo(char* buffer, const char* deviceAddress, const char* key, const char* address, int port);
/* "setValue"; valueType 1 boolean, 2 integer, 3 decimal (with '.'), 4 or other text. 0: done. */
int SetValue(const char* deviceAddress, const char* key, const char* value, int valueType,
             const char* address, int port);
/* buffer (SKERVIL_VALUE_BUFFER_SIZE bytes) holds the device address and receives the
 * value; its length. */
int GetValue(char* buffer, const char* key, const char* address, int port);
/* 0: accepted. */
int ReportValueUsage(const char* deviceAddress, const char* datapoint, int count, const char* address,
                     int port);
/* "command" with the text; an integer reply is the result, any other reply gives 1. */
int Command(const char* text, const char* address, int port);
/* Tells an EnOcean gateway ("host:port") where to send telegrams ("host:port"), with a
 * fresh token as the path, as InitInterface does. 0: done. */
int EnoGatewayConfig(const char* gateway, const char* ownAddress, int mode);
/* buffer (SKERVIL_SERIAL_BUFFER_SIZE bytes) receives the central's identification; its length. */
int ReadSerialNumber(int mode, char* buffer, const char* address, int port);
/* The engine's command method: buffer holds the request text (read up to size) and
 * receives a text reply, then 1; an integer reply is the result; a refused sign-off
 * (1002) and the engine's refusals "*A" (caller not trusted) and "*E" (execution
 * stopped) give SKERVIL_REFUSED, the text still copied. A user check (1003) the engine
 * did not check ("*R": no challenge waiting, or the slot it told went to another client)
 * gives SKERVIL_NOT_CHECKED: no wrong password, the client signs on again at once for a
 * fresh challenge; the library asks the engine to tell its wait (a fourth field "W"),
 * and the text is then "*R:seconds" when the engine's guessing limits held the proof
 * back that long. A right user check of a user whose other clients hold her share of
 * the engine's slots ("*U"), or of one who holds fewer while the slots left are kept
 * for users who signed on lately ("*K", asked for with a fifth field "K"), gives
 * SKERVIL_REFUSED. A sign-on (1001) whose own
 * address is empty (";port") gets the local address of the connection to the engine,
 * and so does an alive check (1300) without one ("slot;", or "slot;;port" when it
 * names the client's port). */
int ComDravix(char* buffer, int code, int size, const char* address, int port);
/* Sends a value to the engine ("setobjvalidx"): the engine's answer (1 or more: done,
 * 0: the slot is not signed on; its empty answer to an empty value counts as 1),
 * SKERVIL_BUSY when its queue was busy, below 0 on failure. */
int DravxSetObjValue(int source, int objectIndex, const char* value, const char* address, int port);

/* Connect and reply time-outs of every outgoing call, in ms (at or below 0: default). */
void SetCallTimeouts(int connectMs, int replyMs);
/* Counters since the library was loaded. */
#define SKERVIL_COUNTER_REFUSED_CALLS 0   /* calls from peers not accepted */
#define SKERVIL_COUNTER_DROPPED_CHANGES 1 /* change items dropped from a full queue */
#define SKERVIL_COUNTER_DROPPED_EVENTS 2  /* event records dropped from a full queue */
int GetLibraryCounter(int which);
/* buffer (size bytes) receives the request path of the engine's pushes: "/" and the
 * token of the last sign-on (1001) whose engine took one, else empty. Once it or a
 * registration (InitInterface) has a token, pushes on any other path are refused. Its
 * length, SKERVIL_BAD_ARGUMENT when it does not fit. */
int GetCallbackPath(char* buffer, int size);
/* buffer (size bytes) receives this computer's address towards the engine (the
 * source address of a connection to it, the one a sign-on without an own address
 * gets; the engine sees another only through a translating router or container); its
 * length, SKERVIL_FAILED when there is no route, SKERVIL_BAD_ARGUMENT when it does
 * not fit. */
int LocalAddressTowards(char* buffer, int size, const char* address, int port);

#ifdef __cplusplus
}

#include <dlfcn.h>

#include <string>
#include <sys/stat.h>

/* Binds the library from the program folder. The window programs show errorText()
 * (their own wording for a missing and an unloadable file) and close when it fails. */
class SkervilLibrary {
public:
    enum class Status { Loaded, Missing, Unloadable };

    static constexpr const char* kFileName = "libSkervil.so";

    SkervilLibrary() = default;
    ~SkervilLibrary() { unload(); }
    SkervilLibrary(const SkervilLibrary&) = delete;
    SkervilLibrary& operator=(const SkervilLibrary&) = delete;

    // folder: the program's folder. Every entry is bound by its name; a library that
    // lacks one counts as unloadable.
    Status load(const std::string& folder) {
        unload();
        path_ = folder.empty() ? std::string(kFileName) : folder + "/" + kFileName;
        struct stat info {};
        if (::stat(path_.c_str(), &info) != 0) return status_ = Status::Missing;
        handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_ || !bindAll()) {
            unload();
            return status_ = Status::Unloadable;
        }
        return status_ = Status::Loaded;
    }
    void unload() {
        if (handle_) ::dlclose(handle_);
        handle_ = nullptr;
        clearEntries();
    }
    bool loaded() const { return handle_ != nullptr; }
    Status status() const { return status_; }
    const std::string& path() const { return path_; }

    // The configuration program's and the client's texts for a failed load.
    std::string configurationErrorText() const {
        if (status_ == Status::Missing)
            return "Schwerer Fehler. DLL " + path_ + " nicht gefunden. Programm bitte beenden";
        return "Schwerer Fehler. DLL " + path_ + " konnte nicht geladen werden. Programm bitte beenden";
    }
    std::string clientErrorText() const {
        return status_ == Status::Missing ? "Skervil.DLL not found" : "Error loading Skervil.DLL";
    }

    decltype(&::StartXMLServer) StartXMLServer = nullptr;
    decltype(&::StopXMLServer) StopXMLServer = nullptr;
    decltype(&::StartXMLServerOn) StartXMLServerOn = nullptr;
    decltype(&::SetAcceptedPeers) SetAcceptedPeers = nullptr;
    decltype(&::SetParentHandle) SetParentHandle = nullptr;
    decltype(&::InitInterface) InitInterface = nullptr;
    decltype(&::GetEventBuffer) GetEventBuffer = nullptr;
    decltype(&::GetInputList) GetInputList = nullptr;
    decltype(&::DeviceList) DeviceList = nullptr;
    decltype(&::GetParamInfo) GetParamInfo = nullptr;
    decltype(&::SetValue) SetValue = nullptr;
    decltype(&::GetValue) GetValue = nullptr;
    decltype(&::ReportValueUsage) ReportValueUsage = nullptr;
    decltype(&::Command) Command = nullptr;
    decltype(&::EnoGatewayConfig) EnoGatewayConfig = nullptr;
    decltype(&::ReadSerialNumber) ReadSerialNumber = nullptr;
    decltype(&::ComDravix) ComDravix = nullptr;
    decltype(&::DravxSetObjValue) DravxSetObjValue = nullptr;
    decltype(&::SetCallTimeouts) SetCallTimeouts = nullptr;
    decltype(&::GetLibraryCounter) GetLibraryCounter = nullptr;
    decltype(&::GetCallbackPath) GetCallbackPath = nullptr;
    decltype(&::LocalAddressTowards) LocalAddressTowards = nullptr;
    decltype(&::TakeChanges) TakeChanges = nullptr;

private:
    template <typename F> bool bind(F& entry, const char* name) {
        entry = reinterpret_cast<F>(::dlsym(handle_, name));
        return entry != nullptr;
    }
    bool bindAll() {
        return bind(StartXMLServer, "StartXMLServer") && bind(StopXMLServer, "StopXMLServer") &&
               bind(StartXMLServerOn, "StartXMLServerOn") && bind(SetAcceptedPeers, "SetAcceptedPeers") &&
               bind(SetParentHandle, "SetParentHandle") && bind(InitInterface, "InitInterface") &&
               bind(GetEventBuffer, "GetEventBuffer") && bind(GetInputList, "GetInputList") &&
               bind(DeviceList, "DeviceList") && bind(GetParamInfo, "GetParamInfo") &&
               bind(SetValue, "SetValue") && bind(GetValue, "GetValue") &&
               bind(ReportValueUsage, "ReportValueUsage") && bind(Command, "Command") &&
               bind(EnoGatewayConfig, "EnoGatewayConfig") && bind(ReadSerialNumber, "ReadSerialNumber") &&
               bind(ComDravix, "ComDravix") && bind(DravxSetObjValue, "DravxSetObjValue") &&
               bind(SetCallTimeouts, "SetCallTimeouts") && bind(GetLibraryCounter, "GetLibraryCounter") &&
               bind(GetCallbackPath, "GetCallbackPath") && bind(LocalAddressTowards, "LocalAddressTowards") &&
               bind(TakeChanges, "TakeChanges");
    }
    void clearEntries() {
        StartXMLServer = nullptr;
        StopXMLServer = nullptr;
        StartXMLServerOn = nullptr;
        SetAcceptedPeers = nullptr;
        SetParentHandle = nullptr;
        InitInterface = nullptr;
        GetEventBuffer = nullptr;
        GetInputList = nullptr;
        DeviceList = nullptr;
        GetParamInfo = nullptr;
        SetValue = nullptr;
        GetValue = nullptr;
        ReportValueUsage = nullptr;
        Command = nullptr;
        EnoGatewayConfig = nullptr;
        ReadSerialNumber = nullptr;
        ComDravix = nullptr;
        DravxSetObjValue = nullptr;
        SetCallTimeouts = nullptr;
        GetLibraryCounter = nullptr;
        GetCallbackPath = nullptr;
        LocalAddressTowards = nullptr;
        TakeChanges = nullptr;
    }

    void* handle_ = nullptr;
    std::string path_;
    Status status_ = Status::Missing;
};
#endif

#endif
