#pragma once
// The RPC library in one include.

#include "engine/rpc/XmlRpcClient.h"
#include "engine/rpc/XmlRpcException.h"
#include "engine/rpc/XmlRpcServer.h"
#include "engine/rpc/XmlRpcServerMethod.h"
#include "engine/rpc/XmlRpcValue.h"
