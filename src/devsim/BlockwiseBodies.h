#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace vaduvizu {

// The bodies of block-wise writes (RFC 7959, Block1) while their blocks arrive, one per client
// and resource. A body is handed on only when its last block has arrived and every byte before
// it did, in order; it never grows beyond the limit of its target, whatever Size1 claims.
//
// The rules, in the order they are checked:
// - SZX 7 (BERT) is not used over UDP, a block holds at most 2^(SZX+4) bytes and a block that is
//   not the last exactly that many: 4.00 otherwise.
// - Block 0 starts a body (any body of the same client and resource in progress is dropped).
//   A Size1 of 0 is an empty write (4.00), a Size1 beyond the limit 4.13 at once.
// - A later block belongs to the body only with the same Request-Tag (or none on both); without a
//   body it is answered 4.08. It must start where the body so far ends (NUM × block size, so the
//   client may go on with smaller blocks); a block further on means a block went missing: 4.08.
//   A block that lies within what arrived and holds the same bytes is a repeat and changes
//   nothing; one that holds other bytes is 4.00.
// - The body may not grow beyond the limit (4.13) or beyond a Size1 given (4.00); its last
//   block must end it exactly at Size1 (4.00).
// A block that belongs to no body in progress leaves that body alone; every other refusal drops
// the body: the client starts again with block 0.
class BlockwiseBodies {
public:
    struct Block {
        std::uint32_t num = 0;
        bool more = false;
        unsigned szx = 0;
    };
    struct Outcome {
        enum Kind {
            Continue,   // 2.31: send the next block
            Complete,   // the body is whole: carry the write out
            BadRequest, // 4.00
            Incomplete, // 4.08
            TooLarge,   // 4.13, with Size1 = the limit
        } kind = Continue;
        std::string text; // why, for a refusal
        QByteArray body;  // the whole body, when complete
    };

    // Bodies of this many clients and resources are kept at once; a further one drops the one
    // that waited longest, so the memory stays within MaxBodies times the largest region.
    static constexpr std::size_t MaxBodies = 4;

    // The block of the body that key (client and resource) is writing to a target of at most
    // limit bytes.
    Outcome receive(const std::string& key, std::size_t limit, const Block& block,
                    std::optional<std::uint32_t> size1, const std::optional<std::string>& tag,
                    const QByteArray& payload);

    // Bodies in progress.
    std::size_t pending() const { return m_bodies.size(); }

private:
    struct Body {
        std::string key;
        std::optional<std::string> tag;
        std::optional<std::uint32_t> size1;
        QByteArray bytes;
    };
    std::deque<Body>::iterator find(const std::string& key);
    Outcome drop(const std::string& key, Outcome::Kind kind, std::string text);

    std::deque<Body> m_bodies; // the most recently used last
};

} // namespace vaduvizu
