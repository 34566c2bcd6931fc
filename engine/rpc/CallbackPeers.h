#pragma once
// Which peers may call the engine's callback methods.

#include <string>

bool IsCallbackPeer(const std::string& address);
bool CallerIsCallbackPeer();
