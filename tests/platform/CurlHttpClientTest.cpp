/*
 * Checks CurlHttpClient::get against a local test server. A plain successful answer returns its
 * body with ok set. A body one byte over MaxBodySize, or a redirect, gives ok false with an empty
 * body. A port with no listener gives ok false rather than an exception.
 */
#include "platform/HttpClient.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

using namespace vaduvizu;
using vaduvizu::test::LocalHttpServer;

namespace {

TEST(CurlHttpClient, ReturnsTheBodyOfASuccessfulAnswer) {
    LocalHttpServer server(LocalHttpServer::answer("VER. 1.003"));
    CurlHttpClient client;
    const HttpAnswer answer = client.get(server.url("/x"));
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.body, "VER. 1.003");
}

TEST(CurlHttpClient, RefusesAnswersThatAreNotPlainSuccess) {
    // One byte past the limit, so the size check is hit exactly at its edge.
    const QByteArray huge(CurlHttpClient::MaxBodySize + 1, 'V');
    // A redirect is neither followed nor accepted, and even its own body must not be returned.
    const QByteArray redirect = "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:1/\r\n"
                                "Content-Length: 10\r\n\r\nVER. 9.999";
    for (const QByteArray& response : {LocalHttpServer::answer(huge), redirect}) {
        LocalHttpServer server(response);
        CurlHttpClient client(std::chrono::milliseconds(1000), std::chrono::milliseconds(2000));
        const HttpAnswer answer = client.get(server.url("/x"));
        EXPECT_FALSE(answer.ok);
        EXPECT_TRUE(answer.body.isEmpty());
    }
}

TEST(CurlHttpClient, FailsQuietlyWhenNothingListens) {
    // Binding port 0 lets the system pick a free port. The probe is closed at the end of the
    // block, so nothing listens there when the client connects.
    quint16 freePort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        freePort = probe.serverPort();
    }
    CurlHttpClient client(std::chrono::milliseconds(500), std::chrono::milliseconds(500));
    EXPECT_FALSE(client.get(QStringLiteral("http://127.0.0.1:%1/").arg(freePort)).ok);
}

} // namespace
