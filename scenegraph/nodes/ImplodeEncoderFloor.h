// The cheapest pass any implode encoder of about our output must make over a block, so that
// the encoder's time can be judged against it: every position is read and put into a head
// table and a chain ring (no search), and the tokens the encoder chose are written out again as
// their codes. The encoder's time beyond this pass is its search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One token of a stream: a literal (length 0) or a match of `length` bytes `distance` back.
struct ImplodeToken {
    uint16_t length = 0;
    uint16_t distance = 0;
};

// The tokens our encoder chooses for `size` bytes, in the runs it encodes them in, one after
// another on this thread.
std::vector<ImplodeToken> ImplodeTokensOf(const uint8_t* data, size_t size,
                                          unsigned dictionarySize);

// The floor pass over one block, cut into pieces of about equal token counts so that it can
// run on more than one thread. Made once; each Run is timed.
class ImplodeFloor {
public:
    // `data` must outlive the floor; `pieces` is the most threads Run may be given.
    ImplodeFloor(const uint8_t* data, size_t size, unsigned dictionarySize, unsigned pieces);

    // The pass on `threads` threads (1 or the pieces given); the stream's length in bytes, which
    // is our encoder's but for its two leading bytes and the end mark.
    size_t Run(unsigned threads);

    ImplodeFloor(const ImplodeFloor&) = delete;
    ImplodeFloor& operator=(const ImplodeFloor&) = delete;
    ~ImplodeFloor();

private:
    // The head table and chain ring a piece keys its positions into.
    struct Tables;
    struct Piece {
        size_t firstToken = 0, endToken = 0;
        size_t position = 0; // where the piece's first token starts in the data
        std::vector<uint8_t> out;
        std::unique_ptr<Tables> tables;
    };
    size_t RunPiece(Piece& piece);

    const uint8_t* m_data;
    size_t m_size;
    unsigned m_dictionaryBits;
    std::vector<ImplodeToken> m_tokens;
    std::vector<Piece> m_pieces;
};
