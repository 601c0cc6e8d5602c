/*
 * Tests the update check from the parser up. Conv_Version reads a number from a fixed window of
 * text, and isNewerVersion compares a server answer with the installed version. The URL helpers
 * build the maker's addresses from the product codes. Check_Version is run through CurlHttpClient
 * against a local HTTP server, which must receive a plain HTTP/1.0 GET without cookies. A newer
 * version is reported only for a successful answer.
 */
#include "about/VersionCheck.h"
#include "platform/HttpClient.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

using namespace vaduvizu;
using vaduvizu::test::LocalHttpServer;

namespace {

struct ConvCase {
    const char* text;
    int number;
};

class ConvVersion : public testing::TestWithParam<ConvCase> {};

// By the table, the text after the first blank, trimmed, is cut to five characters whose 1st, 3rd,
// 4th and 5th must be digits. For example, "VER. 1.003" gives "1.003" and 1003. A leading sign or
// letter, or too short a text, gives -1.
TEST_P(ConvVersion, ReadsFourDigitsSkippingTheSecondCharacter) {
    EXPECT_EQ(Conv_Version(QString::fromUtf8(GetParam().text)), GetParam().number)
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConvVersion,
    testing::Values(ConvCase{"VER. 1.003", 1003}, ConvCase{"1.002", 1002},
                    ConvCase{"1.0035", 1003},         // characters after the 5th are ignored
                    ConvCase{"VER. 10.02", -1},       // the point lands on the 3rd character
                    ConvCase{"VER.   2.500  ", 2500}, // trimmed after the first blank
                    ConvCase{"x 1.002 beta", 1002},   // only the first five characters count
                    ConvCase{"1.00", -1}, ConvCase{"", -1}, ConvCase{"VER. X.YZW", -1},
                    ConvCase{"VER. -.001", -1}, ConvCase{"VER. +.999", -1}, ConvCase{"abc", -1},
                    ConvCase{"0.000", 0}, ConvCase{"9-999", 9999}));

struct AnswerCase {
    const char* answer;
    bool newer;
};

class NewerVersion : public testing::TestWithParam<AnswerCase> {};

TEST_P(NewerVersion, ComparesWithTheInstalledVersion) {
    // Against installed 1.002, only a strictly larger number counts as newer. Blanks and CRLF
    // around the answer and a lower-case prefix are accepted, and unreadable answers count as not
    // newer.
    EXPECT_EQ(isNewerVersion(QString::fromUtf8(GetParam().answer), QStringLiteral("1.002")),
              GetParam().newer)
        << GetParam().answer;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewerVersion,
    testing::Values(AnswerCase{"VER. 1.003", true}, AnswerCase{"  VER. 2.000\r\n", true},
                    AnswerCase{"ver. 1.010", true}, AnswerCase{"VER. 1.002", false},
                    AnswerCase{"VER. 1.001", false}, AnswerCase{"VER. 0.000", false},
                    AnswerCase{"ver. 0.000", false}, AnswerCase{"  VER. 0.000  ", false},
                    AnswerCase{"", false}, AnswerCase{"   ", false},
                    AnswerCase{"VER. X.YZW", false}, AnswerCase{"abc", false},
                    AnswerCase{"<html>Not Found</html>", false}));

TEST(VersionCheckLinks, AddressTheMakersServerWithTheProductCodes) {
    const QString host = makerHost();
    EXPECT_FALSE(host.isEmpty());
    EXPECT_EQ(versionRequestUrl(),
              "http://" + host + "/home/download/GetversionSW.asp?nomesw=VUD3O58");
    EXPECT_EQ(downloadPageUrl(), "http://" + host + "/Home/download/download.asp#HDT3K58");
    EXPECT_EQ(homePageUrl(), "http://" + host + "/HOME/default.asp?frompg=VUD3O58");
}

struct ServerCase {
    const char* name;
    QByteArray response; // empty: the server never answers
    bool newer;
};

class VersionCheckAgainstServer : public testing::TestWithParam<ServerCase> {};

TEST_P(VersionCheckAgainstServer, AnnouncesOnlyANewerVersion) {
    LocalHttpServer server(GetParam().response);
    CurlHttpClient client(std::chrono::milliseconds(1000), std::chrono::milliseconds(400));
    EXPECT_EQ(Check_Version(client, server.url("/home/download/GetversionSW.asp?nomesw=VUD3O58")),
              GetParam().newer);

    // Whatever the answer, the server must have received a HTTP/1.0 GET of exactly this path with
    // no Cookie header.
    const QByteArray request = server.lastRequest();
    EXPECT_TRUE(
        request.startsWith("GET /home/download/GetversionSW.asp?nomesw=VUD3O58 HTTP/1.0\r\n"))
        << request.constData();
    EXPECT_FALSE(request.toLower().contains("\ncookie:"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionCheckAgainstServer,
    testing::Values(
        ServerCase{"Newer", LocalHttpServer::answer("VER. 1.003"), true},
        ServerCase{"Same", LocalHttpServer::answer("VER. 1.002"), false},
        ServerCase{"NoVersionLowerCase", LocalHttpServer::answer("ver. 0.000"), false},
        ServerCase{"Garbage", LocalHttpServer::answer("<html>Welcome</html>"), false},
        ServerCase{"HttpError", LocalHttpServer::answer("VER. 9.999", "500 Internal Error"), false},
        ServerCase{"NotFound", LocalHttpServer::answer("VER. 9.999", "404 Not Found"), false},
        ServerCase{"NoAnswerWithinTimeOut", QByteArray(), false}),
    [](const testing::TestParamInfo<ServerCase>& param) { return std::string(param.param.name); });

} // namespace
