#include "engine/rpc/served/CreateVarList.h"
#include "engine/rpc/served/CallerAccess.h"

#include "common/FileRewrite.h"
#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/logs/CallerLines.h"
#include "engine/rpc/served/EngineFolders.h"
#include "engine/rpc/served/EngineReadGuard.h"
#include "engine/rpc/served/VariableLookup.h"

using XmlRpc::XmlRpcValue;

namespace {

constexpr std::size_t kMaxModuleNameLength = 31;

// "(LO" and "(R=..;T=TC)" of an object's value variable, closed as written.
std::string ExtraText(const TRtObject& object) {
    const TObjectViewFields& owner = object.ViewFields.get();
    std::string extra;
    int open = 0;
    if (!owner.LO.empty()) {
        extra += "(" + owner.LO;
        ++open;
    }
    if (!owner.RC.empty() || !owner.TC.empty()) {
        extra += "(";
        ++open;
        extra += owner.RC;
        if (!owner.TC.empty()) {
            if (!owner.LO.empty()) extra += ';';
            extra += "T=" + owner.TC;
        }
        extra.append(static_cast<std::size_t>(open), ')');
    }
    return extra;
}

std::string ModuleText(const TRtVariable& var) {
    if (!IsOwnerValue(var)) return {};
    const int index = var.Owner->ModuleIndex;
    if (index < 0 || index >= ModCount() || !ModTable[index]) return {};
    const std::string& name = ModTable[index]->MKN;
    return name.size() <= kMaxModuleNameLength ? name : std::string();
}

std::string Line(int index, const TRtVariable& var) {
    std::string line = IntToCStr(index) + ";" + var.Name;
    if (IsOwnerValue(var)) line += ExtraText(*var.Owner);
    line += ";" + IntToCStr(var.Decimals) + ";" + IntToCStr(var.VS) + ";" +
            IntToCStr(static_cast<int>(var.Value.Type)) + ";";
    const std::string names = ListItemNames(ClientListText(var));
    if (!names.empty()) line += "[" + names + "]";
    line += ";" + ModuleText(var) + "&";
    return line;
}

void Escape(std::string& line) {
    std::string out;
    out.reserve(line.size());
    for (const char c : line) {
        switch (static_cast<unsigned char>(c)) {
        case '$':
            out += "$$";
            break;
        case 0xD6:
            out += "$O";
            break;
        case 0xC4:
            out += "$A";
            break;
        case 0xDC:
            out += "$U";
            break;
        case 0xDF:
            out += "$s";
            break;
        default:
            out += c;
        }
    }
    line.swap(out);
}

} // namespace

std::string BuildVarList(TVarListMode mode) {
    std::string out;
    if (mode == TVarListMode::File) out = IntToCStr(VarCount()) + "\r\n";
    for (int i = 0; i < VarCount(); ++i) {
        if (!VarTable[i]) continue;
        std::string line = Line(i, *VarTable[i]);
        if (mode == TVarListMode::EscapedText) Escape(line);
        out += line;
        if (mode == TVarListMode::File) out += "\r\n";
    }
    return out;
}

void xmlCreateVarList::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    std::string target = parameters[0].asString();
    if (target.empty()) target = "*";
    if (target == "*" || target == "#") {
        const TVarListMode mode = target == "*" ? TVarListMode::Text : TVarListMode::EscapedText;
        std::string list;
        {
            TValueReadGuard guard;
            list = BuildVarList(mode);
        }
        result[0] = static_cast<int>(mode);
        result[1] = std::move(list);
        return;
    }
    TVarListMode mode = TVarListMode::NotOpened;
    const TCallerAccess caller = CurrentCallerAccess(*this); // a file needs the control door too
    if (!caller.Control) LogRefusedCaller(name() + " to a file", caller.Address);
    const std::optional<std::string> path = caller.Control ? ResolveWriteFolderName(target) : std::nullopt;
    static TCallerLines refusals("createvarlist");
    if (!path && caller.Control) refusals.Write(1, "Error - createvarlist: file name refused ", target);
    if (path) {
        std::string list;
        {
            TValueReadGuard guard;
            list = BuildVarList(TVarListMode::File);
        }
        if (RewriteFile(*path, list)) mode = TVarListMode::File;
    }
    result[0] = static_cast<int>(mode);
}
