/*
 * Assembles Block1 write bodies, one per client-and-resource key, in a small deque that keeps the
 * most recently used body last. receive checks each block against the block size, the target's
 * limit, Size1 and the Request-Tag. It then starts a body on block 0, appends an in-order block,
 * ignores an identical repeat, or hands the whole body on. find locates a key's body and drop
 * removes it while building a refusal. Every refusal except a later block with no matching body
 * leaves no body for the key, so the client starts again with block 0.
 */
#include "devsim/BlockwiseBodies.h"

#include <algorithm>
#include <utility>

namespace vaduvizu {

// A key has at most one body, because block 0 drops any body of its key before storing a new one.
// The first match is therefore the only one.
std::deque<BlockwiseBodies::Body>::iterator BlockwiseBodies::find(const std::string& key) {
    return std::find_if(m_bodies.begin(), m_bodies.end(),
                        [&](const Body& body) { return body.key == key; });
}

// Removes the key's body, if there is one, and returns the refusal with an empty body. A missing
// body is not an error here.
BlockwiseBodies::Outcome BlockwiseBodies::drop(const std::string& key, Outcome::Kind kind,
                                               std::string text) {
    if (const auto body = find(key); body != m_bodies.end())
        m_bodies.erase(body);
    return {kind, std::move(text), {}};
}

BlockwiseBodies::Outcome BlockwiseBodies::receive(const std::string& key, std::size_t limit,
                                                  const Block& block,
                                                  std::optional<std::uint32_t> size1,
                                                  const std::optional<std::string>& tag,
                                                  const QByteArray& payload) {
    using Kind = Outcome::Kind;
    // This check comes before the shift, so blockSize is at most 16 << 6 = 1024 bytes, the
    // protocol's BlockSzx size.
    if (block.szx > 6)
        return drop(key, Kind::BadRequest, "block size exponent 7 is not used over UDP");
    const std::size_t blockSize = std::size_t{16} << block.szx;
    const auto length = static_cast<std::size_t>(payload.size());
    // At szx 6, a block with more set must hold exactly 1024 bytes. A last block of 300 bytes
    // passes, but 1025 bytes never pass.
    if (length > blockSize || (block.more && length != blockSize))
        return drop(key, Kind::BadRequest,
                    "block " + std::to_string(block.num) + " holds " + std::to_string(length) +
                        " bytes; a block of size " + std::to_string(blockSize) +
                        (block.more ? " that is not the last holds exactly that many"
                                    : " holds at most that many"));
    const std::string tooLarge = "the region holds at most " + std::to_string(limit) + " bytes";

    if (block.num == 0) {
        // The result is ignored: this call only discards any earlier body of the key, so a
        // restarted write always begins empty.
        drop(key, Kind::Continue, {});
        if (size1 && *size1 == 0)
            return {Kind::BadRequest, "no data", {}};
        if (size1 && *size1 > limit)
            return {Kind::TooLarge, tooLarge, {}};
        // Without Size1, the first block alone can still overflow a small target, for example a
        // 1024-byte block to a limit of 16.
        if (length > limit)
            return {Kind::TooLarge, tooLarge, {}};
        // A body that fits in a single block is handed on at once and never stored.
        if (!block.more) {
            if (size1 && *size1 != length)
                return {Kind::BadRequest,
                        "the body has " + std::to_string(length) + " bytes, Size1 said " +
                            std::to_string(*size1),
                        {}};
            return {Kind::Complete, {}, payload};
        }
        // Evicts the front entry, the body that waited longest since its last block. This keeps at
        // most MaxBodies bodies.
        if (m_bodies.size() == MaxBodies)
            m_bodies.pop_front();
        m_bodies.push_back({key, tag, size1, payload});
        return {Kind::Continue, {}, {}};
    }

    auto body = find(key);
    // A body started with another Request-Tag is left in place, so a stray block does not end a
    // transfer in progress.
    if (body == m_bodies.end() || body->tag != tag)
        return {Kind::Incomplete,
                "block " + std::to_string(block.num) +
                    " of a write whose first blocks never arrived",
                {}};
    // The most recently used body goes last, so that a stale one is dropped first.
    std::rotate(body, body + 1, m_bodies.end());
    // After the rotate, the old iterator refers to whichever element moved into its slot, so the
    // body is taken again from the back.
    body = m_bodies.end() - 1;
    // A Size1 repeated with the same value is accepted; only a changed value is refused.
    if (size1 && body->size1 && *size1 != *body->size1)
        return drop(key, Kind::BadRequest,
                    "Size1 changed from " + std::to_string(*body->size1) + " to " +
                        std::to_string(*size1));
    if (size1 && *size1 > limit)
        return drop(key, Kind::TooLarge, tooLarge);
    // A Size1 first given on a later block is kept, so later blocks and the last block are checked
    // against it.
    if (size1)
        body->size1 = size1;

    const std::size_t received = static_cast<std::size_t>(body->bytes.size());
    // The offset is computed in 64 bits because num times 1024 can exceed 32 bits. Block 3 at szx
    // 6 starts at 3072, and so does block 6 at szx 5 (512 bytes); that lets a client continue with
    // smaller blocks.
    const std::uint64_t offset = std::uint64_t{block.num} * blockSize;
    if (offset > received)
        return drop(key, Kind::Incomplete,
                    "block " + std::to_string(block.num) + " starts at byte " +
                        std::to_string(offset) + ", but only " + std::to_string(received) +
                        " bytes arrived");
    if (offset < received) {
        // Only a block with more set that lies wholly within the received bytes and equals them
        // counts as a repeat. A last block that starts inside what arrived is refused.
        const bool repeat = block.more && offset + length <= received &&
                            body->bytes.mid(static_cast<qsizetype>(offset),
                                            static_cast<qsizetype>(length)) == payload;
        if (repeat)
            return {Kind::Continue, {}, {}};
        return drop(key, Kind::BadRequest,
                    "block " + std::to_string(block.num) + " differs from the bytes that arrived");
    }
    // The limit is checked before the append, so the stored bytes never exceed limit, whatever
    // Size1 says.
    const std::uint64_t end = offset + length;
    if (end > limit)
        return drop(key, Kind::TooLarge, tooLarge);
    if (body->size1 && end > *body->size1)
        return drop(key, Kind::BadRequest,
                    "the body is longer than its Size1 of " + std::to_string(*body->size1) +
                        " bytes");
    body->bytes.append(payload);
    if (block.more)
        return {Kind::Continue, {}, {}};
    // A body that ends short of its Size1 is refused: for example, Size1 2048 with a last block
    // ending at 1500.
    if (body->size1 && end != *body->size1)
        return drop(key, Kind::BadRequest,
                    "the body has " + std::to_string(end) + " bytes, Size1 said " +
                        std::to_string(*body->size1));
    // The bytes are moved out before erase, because erase invalidates body.
    QByteArray whole = std::move(body->bytes);
    m_bodies.erase(body);
    return {Kind::Complete, {}, std::move(whole)};
}

} // namespace vaduvizu
