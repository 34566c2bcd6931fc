// The request text of a web device's output.
#include "engine/rpc/outgoing/DeviceHttp.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of addresses and typed values through DeviceHttpUrl and compares the exact text,
// holding page and datapoint fixed so only address and value vary.
TEST(DeviceHttp, RequestCarriesPinDatapointAndValueText) {
    struct Case {
        const char* address;
        TRtValue value;
        // nullopt expects no request at all, as for a bool; a double is rounded to two decimals,
        // 21.456 giving 21.46.
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {"192.168.1.20#1234", TRtValue::MakeInt(1, TRtValueType::rvListItem), "192.168.1.20/relay.cgi?PIN=1234&out1=1"},
        {"192.168.1.20", TRtValue::MakeInt(1, TRtValueType::rvListItem), "192.168.1.20/relay.cgi?out1=1"},
        {"10.0.0.2:8080", TRtValue::MakeInt(-7), "10.0.0.2:8080/relay.cgi?out1=-7"},
        {"10.0.0.2", TRtValue::MakeDouble(21.456), "10.0.0.2/relay.cgi?out1=21.46"},
        {"10.0.0.2", TRtValue::MakeText("an"), "10.0.0.2/relay.cgi?out1=an"},
        // A text value cannot add header lines to the request.
        {"10.0.0.2", TRtValue::MakeText("an\r\nX-Injected: 1"), "10.0.0.2/relay.cgi?out1=an%0D%0AX-Injected: 1"},
        {"10.0.0.2", TRtValue::MakeBool(true), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceHttpUrl(c.address, "relay.cgi", "out1", c.value), c.url) << c.address;
}

} // namespace
