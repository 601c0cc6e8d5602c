// The simulator's block-wise writes, fed crafted datagrams on loopback: whatever arrives, a
// region changes only when the whole body has arrived, and then exactly to it.

#include "devsim/BlockwiseBodies.h"
#include "devsim/DeviceServer.h"
#include "devsim/SimulatedDevice.h"
#include "support/CoapDatagram.h"
#include "support/TempDir.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vaduvizu::test {
namespace {

namespace cd = coapdatagram;

constexpr int Continue = cd::Code(2, 31);
constexpr int Changed = cd::Code(2, 4);
constexpr int BadRequest = cd::Code(4, 0);
constexpr int Incomplete = cd::Code(4, 8);
constexpr int TooLarge = cd::Code(4, 13);
constexpr int NoAnswer = -1;

// The parameter region: 2048 bytes at 0x7000 of bank 2.
constexpr char RegionPath[] = "mem/2/00007000";
constexpr char RegionFile[] = "00007000.bin";
constexpr std::size_t RegionSize = 2048;

// The bytes of body number generation; each body differs from every other at every offset.
char bodyByte(int generation, std::size_t offset) {
    return static_cast<char>(
        (offset * 7 + static_cast<std::size_t>(generation) * 101 + (offset >> 8)) & 0xFF);
}

std::string body(int generation, std::size_t offset, std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = bodyByte(generation, offset + i);
    return bytes;
}

// The device simulator's server on the calling thread and a client socket, both on 127.0.0.1.
class DirectLink {
public:
    explicit DirectLink(SimulatedDevice& device)
        : m_server(device, *Ipv4Address::fromText(QStringLiteral("127.0.0.1"))) {
        std::string error;
        EXPECT_TRUE(m_server.open(error)) << error;
        m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
        sockaddr_in server = local;
        server.sin_port = htons(m_server.bootPort());
        EXPECT_EQ(connect(m_socket, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
    }
    ~DirectLink() { close(m_socket); }

    // Sends the datagram and returns the answer, or an invalid one when none came.
    cd::Answer exchange(const std::string& datagram) {
        EXPECT_EQ(send(m_socket, datagram.data(), datagram.size(), 0),
                  static_cast<ssize_t>(datagram.size()));
        char buffer[2048];
        for (int round = 0; round < 200; ++round) {
            m_server.process(5);
            const ssize_t size = recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (size >= 0)
                return cd::decode(std::string(buffer, static_cast<std::size_t>(size)));
        }
        return {};
    }

private:
    DeviceServer m_server;
    int m_socket = -1;
};

// One datagram of a sequence: block num of generation's body with 2^(szx+4) bytes per block
// (length bytes when given), and the answer it must get.
struct Step {
    std::uint32_t num;
    bool more;
    unsigned szx;
    int expect;
    std::optional<std::uint32_t> size1 = std::nullopt;
    int generation = 0;
    std::optional<std::size_t> length = std::nullopt;
    bool noBlock1 = false; // a plain PUT of the whole body
    bool sameMid = false;  // the previous datagram again, as a retransmission
    std::optional<std::string> tag = std::nullopt;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
    // What the region holds once a write is answered 2.04: the first bytes of the body of
    // generation; nullopt when no write may be.
    std::optional<std::size_t> finalLength;
    int finalGeneration = 0;
};

void PrintTo(const Sequence& sequence, std::ostream* out) {
    *out << sequence.name;
}

std::string requestFor(const Step& step, std::uint16_t mid) {
    cd::Request request;
    request.mid = mid;
    request.path = RegionPath;
    const std::size_t blockSize = std::size_t{1} << (step.szx + 4);
    const std::size_t offset = step.noBlock1 ? 0 : step.num * blockSize;
    request.payload = body(step.generation, offset, step.length.value_or(blockSize));
    if (!step.noBlock1)
        request.block1 = cd::Block{step.num, step.more, step.szx};
    request.size1 = step.size1;
    request.requestTag = step.tag;
    return cd::encode(request);
}

class BlockwiseWrite : public testing::TestWithParam<Sequence> {};

TEST_P(BlockwiseWrite, RegionChangesOnlyToAWholeBody) {
    TempDir dir;
    SimulatedDevice device(dir.path());
    const QByteArray before(100, '\x11');
    ASSERT_EQ(device.write(2, 0x7000, before).result, SimulatedDevice::Result::Ok);
    DirectLink link(device);

    const Sequence& sequence = GetParam();
    QByteArray expected = before;
    std::uint16_t mid = 100;
    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
        const Step& step = sequence.steps[i];
        if (!step.sameMid)
            ++mid;
        const cd::Answer answer = link.exchange(requestFor(step, mid));
        const int code = answer.valid ? answer.code : NoAnswer;
        EXPECT_EQ(code, step.expect) << "datagram " << i << " (block " << step.num << ")";
        if (answer.valid && (code == Continue || (code == Changed && !step.noBlock1))) {
            // The answer to a block names that block.
            EXPECT_TRUE(answer.block1.has_value()) << "datagram " << i;
            EXPECT_EQ(answer.block1.value_or(~0u) >> 4, step.num) << "datagram " << i;
            EXPECT_EQ((answer.block1.value_or(0) & 8) != 0, code == Continue) << "datagram " << i;
        }
        // The region holds what it held until the write is answered 2.04, then the body.
        if (step.expect == Changed && sequence.finalLength) {
            const std::string whole = body(sequence.finalGeneration, 0, *sequence.finalLength);
            expected = QByteArray(whole.data(), static_cast<qsizetype>(whole.size()));
        }
        EXPECT_EQ(TempDir::read(dir.file(RegionFile)), expected) << "after datagram " << i;
    }
}

// 256-byte blocks (SZX 4) unless said otherwise; the region takes eight of them.
const Sequence Sequences[] = {
    {"PlainPutOfTheWholeBody", {{0, false, 4, Changed, {}, 0, 700, true}}, 700},
    {"InOrderWithoutSize1",
     {{0, true, 4, Continue}, {1, true, 4, Continue}, {2, false, 4, Changed, {}, 0, 100}},
     612},
    {"InOrderWithSize1",
     {{0, true, 4, Continue, 612}, {1, true, 4, Continue}, {2, false, 4, Changed, {}, 0, 100}},
     612},
    {"FirstBlockAloneWithoutSize1", {{0, true, 4, Continue}}, std::nullopt},
    {"FirstBlockAloneWithSize1", {{0, true, 4, Continue, 612}}, std::nullopt},
    {"MissingMiddleBlock",
     {{0, true, 4, Continue}, {2, false, 4, Incomplete, {}, 0, 100}},
     std::nullopt},
    {"LaterBlockWithoutFirst",
     {{1, true, 4, Incomplete}, {2, false, 4, Incomplete, {}, 0, 100}},
     std::nullopt},
    {"ReorderedBlocks",
     {{0, true, 4, Continue},
      {2, true, 4, Incomplete},
      {1, true, 4, Incomplete},
      {3, false, 4, Incomplete, {}, 0, 10}},
     std::nullopt},
    {"RepeatedBlockWithANewMessageId",
     {{0, true, 4, Continue},
      {1, true, 4, Continue},
      {1, true, 4, Continue},
      {2, false, 4, Changed, {}, 0, 100}},
     612},
    {"RetransmittedBlocks",
     {{0, true, 4, Continue},
      {0, true, 4, Continue, {}, 0, {}, false, true},
      {1, false, 4, Changed, {}, 0, 100},
      {1, false, 4, Changed, {}, 0, 100, false, true}},
     356},
    {"FirstBlockAgainStartsOver",
     {{0, true, 4, Continue},
      {1, true, 4, Continue},
      {0, true, 4, Continue, {}, 1},
      {1, false, 4, Changed, {}, 1, 10}},
     266,
     1},
    {"ShortBlockThatIsNotTheLast",
     {{0, true, 4, Continue}, {1, true, 4, BadRequest, {}, 0, 100}, {2, false, 4, Incomplete}},
     std::nullopt},
    {"LongBlockThatIsNotTheLast", {{0, true, 4, BadRequest, {}, 0, 300}}, std::nullopt},
    {"SmallerBlocksContinueWhereTheBodyEnds",
     {{0, true, 6, Continue}, {2, true, 5, Continue}, {3, false, 5, Changed, {}, 0, 20}},
     1556},
    {"LargerBlocksLeaveAGap",
     {{0, true, 4, Continue}, {1, false, 5, Incomplete, {}, 0, 100}},
     std::nullopt},
    {"Size1SmallerThanTheBody",
     {{0, true, 4, Continue, 300}, {1, true, 4, BadRequest}, {2, false, 4, Incomplete, {}, 0, 10}},
     std::nullopt},
    {"Size1LargerThanTheBody",
     {{0, true, 4, Continue, 1000}, {1, false, 4, BadRequest, {}, 0, 100}},
     std::nullopt},
    {"Size1ChangedOnALaterBlock",
     {{0, true, 4, Continue, 612}, {1, true, 4, BadRequest, 700}},
     std::nullopt},
    {"Size1BeyondTheRegion",
     {{0, true, 6, TooLarge, 0xFFFFFFFF}, {1, false, 6, Incomplete}},
     std::nullopt},
    {"BodyBeyondTheRegionWithoutSize1",
     {{0, true, 6, Continue}, {1, true, 6, Continue}, {2, false, 6, TooLarge, {}, 0, 1}},
     std::nullopt},
    {"Size1ZeroIsAnEmptyWrite", {{0, true, 4, BadRequest, 0}}, std::nullopt},
    {"OtherRequestTagIsAnotherBody",
     {{0, true, 4, Continue, {}, 0, {}, false, false, "a"},
      {1, false, 4, Incomplete, {}, 1, 10, false, false, "b"},
      {1, false, 4, Changed, {}, 0, 10, false, false, "a"}},
     266},
    {"SameRequestTagThroughout",
     {{0, true, 4, Continue, {}, 0, {}, false, false, "a"},
      {1, false, 4, Changed, {}, 0, 10, false, false, "a"}},
     266},
};

INSTANTIATE_TEST_SUITE_P(, BlockwiseWrite, testing::ValuesIn(Sequences),
                         [](const testing::TestParamInfo<Sequence>& param) {
                             return std::string(param.param.name);
                         });

// Bodies in progress are bounded in number, each by its region: a further writer drops the one
// that waited longest, whose next block then finds no body.
TEST(BlockwiseBodies, KeepsTheBodiesOfAtMostFourWriters) {
    using Kind = BlockwiseBodies::Outcome::Kind;
    BlockwiseBodies bodies;
    const QByteArray block(256, 'b');
    const auto send = [&](int writer, std::uint32_t num, bool more) {
        return bodies
            .receive("writer " + std::to_string(writer), RegionSize, {num, more, 4}, std::nullopt,
                     std::nullopt, more ? block : QByteArray("end"))
            .kind;
    };
    for (int writer = 0; writer < 5; ++writer)
        EXPECT_EQ(send(writer, 0, true), Kind::Continue);
    EXPECT_EQ(bodies.pending(), BlockwiseBodies::MaxBodies);
    EXPECT_EQ(send(0, 1, true), Kind::Incomplete);
    EXPECT_EQ(send(1, 1, false), Kind::Complete);
    EXPECT_EQ(bodies.pending(), 3u);
}

} // namespace
} // namespace vaduvizu::test
