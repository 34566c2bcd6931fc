#include "engine/hist/HistMethods.h"

#include "common/Cp1252.h"
#include "common/xmlrpc/XmlRpcException.h"

#include <functional>

using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

namespace {

class TMethod : public XmlRpc::XmlRpcServerMethod {
public:
    using TBody = std::function<void(XmlRpcValue&, XmlRpcValue&)>;
    TMethod(const std::string& name, XmlRpc::XmlRpcServer& server, TBody body)
        : XmlRpcServerMethod(name, &server), body_(std::move(body)) {}
    void execute(XmlRpcValue& params, XmlRpcValue& result) override { body_(params, result); }

private:
    TBody body_;
};

const char* TypeName(XmlRpcValueType type) {
    switch (type) {
    case XmlRpcValueType::Invalid: return "nothing";
    case XmlRpcValueType::Boolean: return "a boolean";
    case XmlRpcValueType::Int: return "an int";
    case XmlRpcValueType::Double: return "a double";
    case XmlRpcValueType::String: return "a string";
    case XmlRpcValueType::DateTime: return "a date";
    case XmlRpcValueType::Base64: return "base64";
    case XmlRpcValueType::Array: return "an array";
    case XmlRpcValueType::Struct: return "a struct";
    }
    return "?";
}

bool HasControl(const std::string& text) {
    for (char c : text)
        if (c == '\0' || c == '\n' || c == '\r') return true;
    return false;
}

} // namespace

bool HistRowFromParams(const XmlRpcValue& params, THistRow& row, std::string& error) {
    if (params.type() != XmlRpcValueType::Array || params.size() != 1 ||
        params.checkedAt(0).type() != XmlRpcValueType::Array) {
        error = "writehist takes one array [time, name, kind, value, text, source]";
        return false;
    }
    const XmlRpcValue& fields = params.checkedAt(0);
    if (fields.size() != 6) {
        error = "writehist takes 6 fields, got " + std::to_string(fields.size());
        return false;
    }
    if (fields.checkedAt(0).type() != XmlRpcValueType::Int) {
        error = std::string("field 1 (time) must be an int, got ") + TypeName(fields.checkedAt(0).type());
        return false;
    }
    static const char* const names[] = {"name", "kind", "value", "text", "source"};
    for (int i = 1; i < 6; ++i) {
        if (fields.checkedAt(i).type() != XmlRpcValueType::String) {
            error = "field " + std::to_string(i + 1) + " (" + names[i - 1] + ") must be a string, got " +
                    TypeName(fields.checkedAt(i).type());
            return false;
        }
    }
    row.Time = fields.checkedAt(0).getInt();
    row.Name = Cp1252ToUtf8(fields.checkedAt(1).getString());
    row.Kind = Cp1252ToUtf8(fields.checkedAt(2).getString());
    row.Value = Cp1252ToUtf8(fields.checkedAt(3).getString());
    row.Text = Cp1252ToUtf8(fields.checkedAt(4).getString());
    row.Source = Cp1252ToUtf8(fields.checkedAt(5).getString());
    return true;
}

bool HistFolderFromParams(const XmlRpcValue& params, std::string& folder, std::string& error) {
    if (params.type() != XmlRpcValueType::Array || params.size() != 1 ||
        params.checkedAt(0).type() != XmlRpcValueType::String) {
        error = "opendb takes one string, the folder";
        return false;
    }
    folder = params.checkedAt(0).getString();
    if (HasControl(folder)) {
        error = "opendb: the folder holds a control character";
        return false;
    }
    return true;
}

THistMethods::THistMethods(XmlRpc::XmlRpcServer& server, THistStore& store) {
    methods_.push_back(std::make_unique<TMethod>("opendb", server, [&store](XmlRpcValue& params, XmlRpcValue& result) {
        std::string folder, error;
        if (!HistFolderFromParams(params, folder, error) || !store.OpenDb(folder, error))
            throw XmlRpc::XmlRpcException(error, -1);
        result = XmlRpcValue(1);
    }));
    methods_.push_back(
        std::make_unique<TMethod>("writehist", server, [&store](XmlRpcValue& params, XmlRpcValue& result) {
            THistRow row;
            std::string error;
            if (!HistRowFromParams(params, row, error) || !store.Append(std::move(row), error))
                throw XmlRpc::XmlRpcException(error, -1);
            result = XmlRpcValue(1);
        }));
}

THistMethods::~THistMethods() = default;
