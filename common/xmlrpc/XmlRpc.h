#pragma once
// The RPC library in one include.

#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcException.h"
#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "common/xmlrpc/XmlRpcValue.h"
