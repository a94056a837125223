// The SAT reader's working state: the text, its tokens, its records and the model being filled.
// The header, the tokens and the records are read in SatRecords.cpp; the field readers every
// record kind shares in SatFields.cpp; topology records, points and transforms in
// SatTopology.cpp; curves, surfaces and their exact spline data in SatGeometry.cpp. Every
// failure throws SatError, which SatReader::read turns into its result.
#pragma once

#include "cadkit/sat/SatModel.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cadkit {

class SatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SatParser {
public:
    SatParser(std::string_view text, SatModel& model) : text_(text), model_(model) {}

    void run();

    // The base kinds records are sorted into, by the last part of their type name.
    enum class Base : unsigned char {
        Skipped,
        Body,
        Lump,
        Shell,
        Subshell,
        Wire,
        Face,
        Loop,
        Coedge,
        Edge,
        Vertex,
        Point,
        Curve,
        Surface,
        Transform,
    };

    // Whole-text number parsing: false unless all of s is the number (and a finite one).
    static bool parseLong(std::string_view s, long& out);
    static bool parseDouble(std::string_view s, double& out); // a leading '+' is allowed

    // The header versions read: the ACIS releases 1 to 34 and the 2xxxx form drawings of R2004
    // to R2018 embed.
    static constexpr long kLastVersion = 3400;
    static constexpr long kFirstAsmVersion = 20800;
    static constexpr long kLastAsmVersion = 22300;
    static bool isKnownVersion(long version);
    // The largest size of any value a record gives: beyond it the mesher's arithmetic (cubes of
    // lengths among it) no longer stays finite, and it stops answering from about 1e160.
    static constexpr double kLargestValue = 1e100;

private:
    enum class Tok : unsigned char { Word, Pointer, String, Open, Close, End };

    struct Token {
        Tok kind = Tok::Word;
        std::string_view text; // a string's characters without its "@n " length
        long value = 0;        // pointers
    };

    struct Record {
        std::string_view type;
        std::size_t first = 0, end = 0; // its field tokens, the "#" at end
        Base base = Base::Skipped;
        int index = -1; // into the model's vector of its base kind
    };

    // Subshells are not kept in the model: their faces go to their shell.
    struct Subshell {
        int next = -1, child = -1, face = -1;
    };

    // ---- Header, tokens and records ----

    std::string_view nextLine();
    static std::string_view firstWord(std::string_view line, std::size_t& at);
    void readHeader();
    [[noreturn]] void cutShort() const;
    void tokenize();
    static bool isIndexWord(std::string_view w);
    void collectRecords();
    void checkPointers() const;
    void sortRecords();

    // ---- Fields of the current record (tokens at_ to end_) ----

    [[noreturn]] void fail(const std::string& what) const;
    bool more() const { return at_ < end_; }
    const Token& peek() const;
    const Token& take();
    // A pointer to a record of the base kind want (any kind for Skipped): the index of the
    // record in its kind's vector, -1 for $-1.
    int pointerTo(Base want);
    void skipPointer() { pointerTo(Base::Skipped); }
    Base pointerBase() const;
    bool nextIsNumber() const;
    double real();
    long integer();
    Point3 point();
    // The words of a two-valued field, or "true"/"false" as the text of binary data has them.
    bool sense(); // true when reversed
    bool nextIs(std::string_view word) const;
    // One end of an interval: "I" (unbounded) or "F value"; old versions write neither.
    void skipIntervalEnd();
    // The attribute pointer, from version 700 the history number, and for topology and
    // geometry records the numbers and the pointer that follow it.
    void skipPrefix(bool topologyOrGeometry);

    // ---- Records by kind ----

    void readRecord(const Record& r);
    void readCurve(const Record& r, SatCurve& c);
    void readSurface(const Record& r, SatSurface& s);
    // A shell's faces may sit in a tree of subshells: their face lists are appended to it.
    void resolveSubshells();

    // ---- Exact spline data: "{ exactcur ... }" and "{ exactsur ... }" ----

    // Steps to the spline kind word ("nubs", "nurbs") after the subtype name; false for any
    // other subtype or for "nullbs" (no spline kept).
    bool openExact(std::string_view subtype, bool& rational);
    bool closure(SatBspline& b);
    // n pairs "value multiplicity"; returns the sum of the multiplicities, -1 when they do not
    // make a knot vector.
    long knots(SatBspline& b, long n);
    // The file gives end knots degree times; the clamped form has them degree + 1 times.
    static bool clamp(SatBspline& b, long sum, long& poles);
    void readPoles(long count, bool rational, std::vector<Point3>& poles,
                   std::vector<double>& weights);
    void skipGroup();
    bool readExactCurve(SatNurbsCurve& c);
    bool readExactSurface(SatNurbsSurface& s);

    std::string_view text_;
    SatModel& model_;
    std::size_t pos_ = 0; // the header's read position
    std::vector<Token> tokens_;
    std::vector<Record> records_;
    std::vector<Subshell> subshells_;
    std::vector<int> shellSubshell_; // per shell, its first subshell or -1
    std::size_t current_ = 0;        // the record being read
    std::size_t at_ = 0, end_ = 0;
};

} // namespace cadkit
