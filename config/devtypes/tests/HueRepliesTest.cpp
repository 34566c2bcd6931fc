/*
 * Checks how raw HTTP replies of a Hue bridge are sorted into answer kinds, and the exact bytes of
 * the requests sent to it. The replies are passed in with their header, so the reader has to find
 * the JSON body itself.
 */
#include "config/devtypes/HueReplies.h"

#include <gtest/gtest.h>

namespace quintor {

namespace {

TEST(HueReplies, RegistrationAndTestReplies) {
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n";
    struct Case {
        QByteArray reply;
        HueAnswer::Kind kind;
        QString text;
    };
    // Error 101 gets a German text of its own, while type 7 passes the bridge's description on. A
    // 400 status gives a general message, and an empty list is Nothing, not an error.
    const Case cases[] = {
        {"", HueAnswer::Kind::NoReply, {}},
        {head + R"([{"error":{"type":101,"address":"","description":"link button not pressed"}}])",
         HueAnswer::Kind::Error,
         QString::fromUtf8(
             "Der Knopf an der Hue Bridge wurde nicht gedrückt! Bitte drücken Sie den Knopf an der "
             "Bridge und dann erst den Anmelde-Knopf!")},
        {head + R"([{"error":{"type":7,"description":"invalid value"}}])", HueAnswer::Kind::Error,
         "invalid value"},
        {"HTTP/1.1 400 Bad Request\r\n\r\n{}", HueAnswer::Kind::Error,
         QString::fromUtf8("Fehler bei Anfrage eines API-Keys, es kann helfen die Bridge neu zu starten.")},
        {head + R"([{"success":{"username":"abcdef0123"}}])", HueAnswer::Kind::Ok, "abcdef0123"},
        {head + "[]", HueAnswer::Kind::Nothing, {}},
    };
    for (const Case& c : cases) {
        const HueAnswer answer = ReadHueRegistrationReply(c.reply);
        EXPECT_EQ(answer.kind, c.kind) << c.reply.constData();
        EXPECT_EQ(answer.text, c.text) << c.reply.constData();
    }
    // The test call expects an object of lights; an error comes as an array instead.
    EXPECT_EQ(ReadHueTestReply(head + R"({"1":{}})").kind, HueAnswer::Kind::Ok);
    const HueAnswer refused =
        ReadHueTestReply(head + R"([{"error":{"type":1,"description":"unauthorized user"}}])");
    EXPECT_EQ(refused.kind, HueAnswer::Kind::Error);
    EXPECT_EQ(refused.text, "unauthorized user");
    const QByteArray request = HueRegistrationRequest("127.0.0.1");
    // The length 37 counts the JSON text only, without the line break after it.
    EXPECT_EQ(request, "POST /api HTTP/1.1\r\nHost:127.0.0.1\r\nContent-Length: 37\r\n\r\n"
                       "{\"devicetype\":\"Tovarin#ZephKambrell\"}\r\n");
    // A blank, slash or line break in the key would split the path or the request line, so no
    // request is built.
    for (const char* bad : {"a b", "a/b", "a\rb", "a\nb"})
        EXPECT_TRUE(HueTestRequest(bad, "127.0.0.1").isEmpty()) << bad;
    EXPECT_EQ(HueTestRequest("k1", "h"), "GET /api/k1/lights HTTP/1.1 \r\nHost: h\r\n\r\n");
    // No key yet: the bridge is asked all the same and says so itself.
    EXPECT_EQ(HueTestRequest("", "h"), "GET /api//lights HTTP/1.1 \r\nHost: h\r\n\r\n");
}

} // namespace

} // namespace quintor
