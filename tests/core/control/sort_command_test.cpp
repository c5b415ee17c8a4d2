/*
 * Checks command 52, which sorts parallel arrays in place: one array supplies the keys, and the
 * elements of the fields in the move list change places together. sorta writes the whole program,
 * fill stores keys and values after load, and keys and vals read them back after the run. The
 * values serve as tags, so their final order shows which element went where. The other tests cover
 * the limits: the count, a field that is no array, and a counter of the wrong type.
 */
#include "program_fixture.h"

#include "core/runfile/run_file_codec.h"

#include <cstring>

namespace qv::core::testing {
namespace {

using test::Ops;

test::FieldOptions arrayOf(std::int32_t n, std::uint8_t dec = 0) {
    test::FieldOptions o;
    o.array = n;
    o.dec = dec;
    return o;
}

class SortCommand : public ProgramFixture {
protected:
    // Parallel arrays KEY (alpha 2 x 4) and VAL (R x 4), counter I, a plain field after them.
    std::int32_t key = b.field("KEY", 'A', 2, arrayOf(4));
    // These initialisers add fields to b, which the base class has already constructed, and they
    // run in declaration order.
    std::int32_t val = b.field("VAL", 'R', 10, arrayOf(4));
    std::int32_t num = b.field("NUM", 'N', 12, arrayOf(4, 2));
    std::int32_t single = b.field("ONE", 'R', 10);
    // Declared directly behind ONE, so it can serve as a guard against writes past that field's
    // single element.
    std::int32_t after = b.field("AFTER", 'R', 10);
    std::int32_t cntr = b.field("I", 'R', 10);
    std::int32_t txt = b.field("T", 'A', 4);

    // Packs the fields as five-byte references and stores them as one constant: two fields give 10
    // bytes plus 5 for the end, 15 in all.
    std::int32_t moveList(const std::vector<std::int32_t>& fields) {
        std::vector<std::uint8_t> bytes;
        for (std::int32_t f : fields) {
            std::uint8_t r[5];
            encodeSpecLinePtr(r, TSpecLinePtr{'F', f});
            bytes.insert(bytes.end(), r, r + 5);
        }
        // Five zero bytes, the size of one reference, close the list.
        bytes.insert(bytes.end(), 5, 0);
        return b.constTyped('A', 0, static_cast<std::uint16_t>(bytes.size()), bytes);
    }
    // The key array moves only if it is in moves too, so the callers list it there.
    void sorta(std::int32_t keyField, std::int32_t count, const std::vector<std::int32_t>& moves, char way,
               std::int32_t counter) {
        // The key operand is an array reference with cntr as its subscript. It uses the member
        // even when another field is passed as counter, so a test can make the counter operand
        // alone wrong.
        const std::int32_t elem = b.constRefs({TSpecLinePtr{'F', keyField}, TSpecLinePtr{'F', cntr}});
        cmd(52, Ops().ref('Y', elem).ref('N', count).ref('C', moveList(moves)).ref('F', counter).flag(way));
        quit();
    }
    // Call after load. Keys must be two characters long, the element size, since a longer one
    // would run into the next element, and vals needs at least as many entries as keys.
    void fill(const std::vector<std::string>& keys, const std::vector<std::int32_t>& vals) {
        auto k = storage(key);
        auto v = storage(val);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            std::copy(keys[i].begin(), keys[i].end(), k.begin() + static_cast<std::ptrdiff_t>(2 * i));
            storeI32(v.data() + 4 * i, vals[i]);
        }
    }
    std::vector<std::string> keys() {
        auto k = storage(key);
        std::vector<std::string> out;
        for (std::size_t i = 0; i < 4; ++i) out.emplace_back(k.begin() + static_cast<std::ptrdiff_t>(2 * i),
                                                             k.begin() + static_cast<std::ptrdiff_t>(2 * i + 2));
        return out;
    }
    std::vector<std::int32_t> vals() {
        auto v = storage(val);
        std::vector<std::int32_t> out;
        for (std::size_t i = 0; i < 4; ++i) out.push_back(loadI32(v.data() + 4 * i));
        return out;
    }
};

struct SortCase {
    char way;
    std::int32_t count;
    std::vector<std::string> keys;
    std::vector<std::int32_t> vals;
};

TEST_F(SortCommand, AlphaKeysSortByOrdinalOrderBothWaysAndCountsStopAtTheArrays) {
    // The arrays start as b, B, a, A with the tags 1 to 4. Capitals come first in ordinal order,
    // so ascending gives A, B, a, b and the tags 4, 2, 3, 1. With a count of 2 only b and B change
    // places.
    const SortCase cases[] = {
        // Ordinal: capitals before small letters.
        {'A', 4, {"A ", "B ", "a ", "b "}, {4, 2, 3, 1}},
        {'D', 4, {"b ", "a ", "B ", "A "}, {1, 3, 2, 4}},
        {'A', 99, {"A ", "B ", "a ", "b "}, {4, 2, 3, 1}},   // no more than the arrays hold
        {'A', 2, {"B ", "b ", "a ", "A "}, {2, 1, 3, 4}},    // only the first two
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.way << " count " << c.count);
        b = test::RunFileBuilder(test::Style::Windows);
        // The new builder makes the locations from the constructor stale, so the members this test
        // uses are declared again. The others must not be used here.
        key = b.field("KEY", 'A', 2, arrayOf(4));
        val = b.field("VAL", 'R', 10, arrayOf(4));
        cntr = b.field("I", 'R', 10);
        sorta(key, c.count, {key, val}, c.way, cntr);
        load();
        fill({"b ", "B ", "a ", "A "}, {1, 2, 3, 4});
        run();
        EXPECT_EQ(keys(), c.keys);
        EXPECT_EQ(vals(), c.vals);
        // The counter ends one past the last element sorted: a count of 2 leaves 3, and 99 is
        // limited to the 4 elements and leaves 5.
        EXPECT_EQ(getInt(cntr), std::min(c.count, 4) + 1);
        prg.reset();
        PrgData = nullptr;
    }
}

TEST_F(SortCommand, IntegerAndNumberKeysSortByValue) {
    sorta(val, 4, {val, key}, 'D', cntr);
    load();
    fill({"w ", "x ", "y ", "z "}, {10, -5, 300, 7});
    run();
    // -5 comes last in descending order, so the comparison is signed; read as unsigned it would be
    // the largest.
    EXPECT_EQ(vals(), (std::vector<std::int32_t>{300, 10, 7, -5}));
    EXPECT_EQ(keys(), (std::vector<std::string>{"y ", "w ", "z ", "x "}));
}

TEST_F(SortCommand, NumberKeysCompareAsFloatingValues) {
    sorta(num, 4, {num, val}, 'A', cntr);
    load();
    fill({"w ", "x ", "y ", "z "}, {1, 2, 3, 4});
    auto n = storage(num);
    // 2.5 and 2.25 share their whole part, so only a comparison with fractions puts tag 3 before
    // tag 1.
    const double keys[] = {2.5, -1.25, 2.25, 100.0};
    // N fields hold eight-byte doubles, so element i starts at byte 8 * i.
    for (std::size_t i = 0; i < 4; ++i) std::memcpy(n.data() + 8 * i, &keys[i], 8);
    run();
    EXPECT_EQ(vals(), (std::vector<std::int32_t>{2, 3, 1, 4}));
}

// The shortest field in the move list limits the sort. ONE holds one element, so the limit is 1
// and the keys stay in their descending order although the count says 4.
TEST_F(SortCommand, NonArrayMoveFieldCountsAsOneElementAndNothingPastItIsWritten) {
    sorta(key, 4, {key, single}, 'A', cntr);
    load();
    fill({"d ", "c ", "b ", "a "}, {0, 0, 0, 0});
    setInt(single, 11);
    // A marker behind ONE that a second element written there would disturb.
    setInt(after, 12345);
    run();
    EXPECT_EQ(getInt(after), 12345);
    EXPECT_EQ(getInt(single), 11);
    EXPECT_EQ(keys(), (std::vector<std::string>{"d ", "c ", "b ", "a "}));
}

TEST_F(SortCommand, CounterMustBeAnIntegerField) {
    // The alpha field T is passed as the counter. The keys start in descending order, so an
    // ascending sort that ran in spite of the warning would show.
    sorta(key, 4, {key}, 'A', txt);
    load();
    fill({"d ", "c ", "b ", "a "}, {0, 0, 0, 0});
    run();
    EXPECT_EQ(keys(), (std::vector<std::string>{"d ", "c ", "b ", "a "}));
    ASSERT_EQ(host_.boxes.size(), 1u);   // warning 24
}

}  // namespace
}  // namespace qv::core::testing
