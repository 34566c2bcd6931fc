#pragma once
// The view codes of "comdravix": the view list (1000), the object definitions
// of a view (1010) or of all objects (1020) and a list view's values (1030).
// While execution is stopped each answers "*E".

#include "common/xmlrpc/XmlRpcValue.h"

struct TCallerAccess;

enum ViewCommand : int {
    CmdGetViewList = 1000,
    CmdGetViewObjects = 1010,
    CmdGetAllObjects = 1020,
    CmdGetViewValues = 1030,
};

// Handles the code when it is one of the above (false otherwise): sizes the
// result to one element, reads the argument (a wrong type throws, as in every
// code), stores the reply. A caller with rights to some views only gets the
// list of those, and "*A" for the others and for all objects.
bool RunViewCommand(int code, XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result,
                    const TCallerAccess& access);
