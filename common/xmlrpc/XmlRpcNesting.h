#pragma once
// The nesting-depth guard of the value decoders.

namespace XmlRpc {

// Arrays and structs nested deeper than this do not decode.
inline constexpr int kMaxNestingDepth = 64;

// enter fails beyond the limit and marks the pass as too deep, which fails
// every enclosing read; leave ends a level that enter began.
class XmlRpcNesting {
public:
    bool enter() {
        if (depth_ >= kMaxNestingDepth) {
            tooDeep_ = true;
            return false;
        }
        ++depth_;
        return true;
    }
    void leave() { --depth_; }
    bool tooDeep() const { return tooDeep_; }

private:
    int depth_ = 0;
    bool tooDeep_ = false;
};

} // namespace XmlRpc
