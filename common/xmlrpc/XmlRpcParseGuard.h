#pragma once
// The guards of one decoding pass: the nesting depth (XmlRpcNesting), and an
// optional bound on what the pass may build, checked as it grows.

#include "common/xmlrpc/XmlRpcNesting.h"

#include <cstddef>
#include <limits>

namespace XmlRpc {

// Where a bounded pass asks for more room once its allowance is spent: more
// answers at least the bytes asked for, or 0 when there is none.
class XmlRpcGrowthSource {
public:
    virtual std::size_t more(std::size_t atLeast) = 0;

protected:
    ~XmlRpcGrowthSource() = default;
};

// grow charges what a value read takes in memory against the pass's bound (none
// unless bounded): past it the pass is marked overgrown and fails as a pass too
// deep does.
class XmlRpcParseGuard : public XmlRpcNesting {
public:
    // What a value takes beside its payload: its node, and as much again for the
    // spare room of the array it is read into (which grows by doubling).
    static constexpr std::size_t kValueCost = 112;
    // What a struct member takes beside its value (its tree node and name).
    static constexpr std::size_t kMemberCost = 96;
    // What a text of this length takes on the heap (none within the short-text room).
    static constexpr std::size_t textCost(std::size_t length) { return length > 15 ? length + 17 : 0; }

    // Bounds the pass: grow draws on source for its room.
    void bound(XmlRpcGrowthSource& source) {
        source_ = &source;
        left_ = 0;
    }
    bool bounded() const { return source_ != nullptr; }
    bool grow(std::size_t bytes) {
        if (bytes <= left_) {
            left_ -= bytes;
            return true;
        }
        const std::size_t more = overGrown_ || source_ == nullptr ? 0 : source_->more(bytes - left_);
        if (more == 0) {
            overGrown_ = true;
            return false;
        }
        left_ = left_ + more - bytes;
        return true;
    }
    bool overGrown() const { return overGrown_; }
    // A guard failed: the pass ends.
    bool stopped() const { return tooDeep() || overGrown_; }

private:
    bool overGrown_ = false;
    XmlRpcGrowthSource* source_ = nullptr;
    std::size_t left_ = std::numeric_limits<std::size_t>::max();
};

} // namespace XmlRpc
