/*
 * Exercises keyed files as whole files: creating and replacing them, reading back their layout,
 * refusing bad layouts and damaged or foreign files, and guarding them with an owner name or a
 * read-only open. Calls go through an Opened object, which stands for one open position of one
 * client, and come back as a status with data. Some tests go under the record manager and change
 * the file's bytes or its LMDB databases directly, then check that the open refuses it. Such
 * changes are made while no Opened has the file open.
 */
#include <gtest/gtest.h>
#include <lmdb.h>

#include "keyed_fixture.h"
#include "tests/support/temp_dir.h"

namespace qv::test::keyed {
namespace {

namespace op = rm::op;
namespace st = rm::status;

TEST(KeyedFiles, CreateRefusesOrReplacesAnExistingFile) {
    TempDir dir;
    const auto file = dir.path() / "CUST.B01";
    ASSERT_EQ(createFile(file, sampleSpec()), st::Success);
    {
        Opened f;
        ASSERT_EQ(f.open(file), st::Success);
        ASSERT_EQ(f.call(op::Insert, sampleRecord(1, "a", 1)).status, st::Success);
        // Open here: cannot be replaced.
        EXPECT_EQ(createFile(file, sampleSpec(), rm::create_mode::Overwrite), st::FileLocked);
        f.close();
    }
    EXPECT_EQ(createFile(file, sampleSpec(), rm::create_mode::NoOverwrite), st::FileExists);
    ASSERT_EQ(createFile(file, sampleSpec(), rm::create_mode::Overwrite), st::Success);
    Opened f;
    ASSERT_EQ(f.open(file), st::Success);
    // End of file on the first read shows that the replacement is empty and the record inserted
    // earlier is gone.
    EXPECT_EQ(f.call(op::GetFirst, recordBuffer()).status, st::EndOfFile);
    f.close();
}

// The answer has the same bytes as the layout given to create, with the record and key counts
// filled in, so a caller could create an empty twin from it.
TEST(KeyedFiles, StatReturnsTheCreateLayoutWithCounts) {
    TempDir dir;
    const auto file = dir.path() / "STAT.B01";
    const std::string spec = sampleSpec();
    ASSERT_EQ(createFile(file, spec), st::Success);
    Opened f;
    ASSERT_EQ(f.open(file), st::Success);
    ASSERT_EQ(f.call(op::Insert, sampleRecord(1, "a", 1, "X")).status, st::Success);
    ASSERT_EQ(f.call(op::Insert, sampleRecord(2, "b", 1)).status, st::Success);
    Result r = f.call(op::Stat, std::string(rm::kStatBufferSize, '\0'));
    ASSERT_EQ(r.status, st::Success);
    ASSERT_EQ(r.data.size(), spec.size());
    std::string expected = spec;
    putLe32(expected, 6, 2);                 // records
    // The file part takes 16 bytes and each key segment another 16, with the count 6 bytes into
    // its block: offsets 22, 38 and 54 for the first three keys and 70 for the fourth. Counting
    // blocks as keys works because those first three keys have one segment each.
    for (int k = 0; k < 3; ++k) putLe32(expected, 16 + 16 * k + 6, 2);
    putLe32(expected, 16 + 16 * 3 + 6, 1);   // the blank code is not indexed
    EXPECT_EQ(r.data, expected);
    // 20 bytes hold the file part but not the segments, and a layout is refused rather than
    // returned in part.
    EXPECT_EQ(f.call(op::Stat, std::string(20, '\0')).status, st::DataBufferTooShort);
    f.close();
}

// Key positions count from 1, so in a 10-byte record a key of 4 bytes at position 8 would end at
// byte 11 and is refused, as is one at position 0. Segments of one key must agree on their flags.
// The cut layout promises a segment of 16 bytes but brings only 8, and the last case asks for 25
// keys of one segment.
TEST(KeyedFiles, BadCreateLayoutsAreRefused) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string spec;
        std::int16_t status;
    } cases[] = {
        {"short buffer", std::string(10, '\0'), st::DataBufferTooShort},
        {"zero record length", makeSpec(0, {}), st::InvalidRecordLength},
        {"page size", makeSpec(10, {}, 1000), st::PageSizeError},
        {"key past the record", makeSpec(10, {{{8, 4, 0}}}), st::InvalidKeyPosition},
        {"key at zero", makeSpec(10, {{{0, 4, 0}}}), st::InvalidKeyPosition},
        {"integer of 3 bytes", makeSpec(10, {{{1, 3, kExt, 1}}}), st::InvalidKeyLength},
        {"unknown key type", makeSpec(10, {{{1, 4, kExt, 5}}}), st::KeyTypeError},
        {"flags differ in one key", makeSpec(10, {{{1, 2, kDup}, {3, 2, 0}}}), st::InconsistentKeyFlags},
        {"key count beyond the segments", makeSpec(10, {{{1, 2, 0}}}).substr(0, 16 + 8), st::DataBufferTooShort},
        {"too many segments", makeSpec(30, std::vector<std::vector<SegDef>>(25, {{1, 2, kDup}})), st::NumberOfKeys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(createFile(dir.path() / "BAD.B01", c.spec), c.status);
        // A refusal must leave nothing on disk. This also lets the cases share one name, since no
        // earlier case has left a file there.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "BAD.B01"));
    }
}

TEST(KeyedFiles, MissingForeignAndDamagedFilesGiveAStatus) {
    TempDir dir;
    Opened f;
    EXPECT_EQ(f.open(dir.path() / "NONE.B01"), st::FileNotFound);
    // An open must not create the file it fails to find, which LMDB would do by itself.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "NONE.B01"));
    EXPECT_EQ(f.open(dir.path()), st::InvalidFileName);
    // A path buffer of zero bytes is an empty name, which is told apart from a file that doesn't
    // exist.
    EXPECT_EQ(f.call(op::Open, std::string(1, '\0'), std::string(255, '\0')).status, st::InvalidFileName);

    const auto empty = dir.write("EMPTY.B01", "");
    EXPECT_EQ(f.open(empty), st::IoError);
    // LMDB takes an empty file for a new environment and would write its first pages into it, so
    // the file has to be refused before that.
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);  // left as it was
    const auto text = dir.write("TEXT.B01", std::string(20000, 'x'));
    EXPECT_EQ(f.open(text), st::IoError);

    // A real environment whose meta pages are damaged.
    const auto file = dir.path() / "DAMAGED.B01";
    ASSERT_EQ(createFile(file, sampleSpec()), st::Success);
    std::string bytes = readFile(file);
    // LMDB keeps two meta pages, the first two of the file, and each has a 16-byte header before
    // its contents. Both are overwritten, here and at 4096, so that no good copy is left to fall
    // back on.
    for (std::size_t i = 16; i < 64; ++i) bytes[i] = char(0xA5);
    for (std::size_t i = 4096 + 16; i < 4096 + 64; ++i) bytes[i] = char(0xA5);
    dir.write("DAMAGED.B01", bytes);
    EXPECT_EQ(f.open(file), st::IoError);

    // An LMDB environment that is not one of ours.
    const auto other = dir.path() / "OTHER.B01";
    {
        MDB_env* env = nullptr;
        // This is a sound environment with one entry in its unnamed database, so it is the missing
        // layout, not damage, that has to get it refused.
        ASSERT_EQ(mdb_env_create(&env), 0);
        ASSERT_EQ(mdb_env_open(env, other.c_str(), MDB_NOSUBDIR, 0664), 0);
        MDB_txn* txn = nullptr;
        MDB_dbi dbi;
        ASSERT_EQ(mdb_txn_begin(env, nullptr, 0, &txn), 0);
        ASSERT_EQ(mdb_dbi_open(txn, nullptr, 0, &dbi), 0);
        MDB_val k{3, const_cast<char*>("abc")}, v{3, const_cast<char*>("def")};
        ASSERT_EQ(mdb_put(txn, dbi, &k, &v, 0), 0);
        ASSERT_EQ(mdb_txn_commit(txn), 0);
        mdb_env_close(env);
    }
    EXPECT_EQ(f.open(other), st::IoError);
}

// Sound pages that hold no file of ours, or a layout that does not read: the open is refused
// and says why, as it does for damaged pages.
TEST(KeyedFiles, SoundPagesWithoutAUsableLayoutAreRefusedWithTheReason) {
    struct Case {
        const char* name;
        const char* db;   // the database changed in a file of ours
        const char* key;  // its entry replaced (nullptr: the database dropped)
        const char* why;
    };
    const Case cases[] = {
        {"layout unreadable", "meta", "spec", "the file layout is damaged"},
        {"layout gone", "meta", nullptr, "no file layout"},
        {"records gone", "rec", nullptr, "no records"},
        {"key gone", "k2", nullptr, "a key is missing"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto file = dir.path() / "LAYOUT.B01";
        ASSERT_EQ(createFile(file, sampleSpec()), st::Success);
        {
            MDB_env* env = nullptr;
            ASSERT_EQ(mdb_env_create(&env), 0);
            // LMDB opens named databases only if their number is allowed for before the
            // environment is opened.
            mdb_env_set_maxdbs(env, 30);
            ASSERT_EQ(mdb_env_open(env, file.c_str(), MDB_NOSUBDIR, 0664), 0);
            MDB_txn* txn = nullptr;
            MDB_dbi dbi;
            ASSERT_EQ(mdb_txn_begin(env, nullptr, 0, &txn), 0);
            // Opened without MDB_CREATE, so a wrong name in the table fails here instead of
            // quietly adding a database.
            ASSERT_EQ(mdb_dbi_open(txn, c.db, 0, &dbi), 0);
            if (c.key) {
                // The five bytes replace the stored layout with something too short to be one,
                // while the LMDB pages themselves stay valid.
                MDB_val k{std::strlen(c.key), const_cast<char*>(c.key)}, v{5, const_cast<char*>("\x01\x02\x03\x04\x05")};
                ASSERT_EQ(mdb_put(txn, dbi, &k, &v, 0), 0);
            } else {
                // The last argument, 1, removes the database itself; with 0 it would only be
                // emptied and the open would still find it.
                ASSERT_EQ(mdb_drop(txn, dbi, 1), 0);
            }
            ASSERT_EQ(mdb_txn_commit(txn), 0);
            // Closed before the record manager opens the file, because LMDB must not have one file
            // open twice in the same process.
            mdb_env_close(env);
        }
        Opened f;
        EXPECT_EQ(f.open(file), st::IoError) << c.name;
        // The reason is read straight after the failed open it belongs to.
        EXPECT_EQ(rm::lastOpenDamage(), c.why) << c.name;
    }
}

// Goes through an owner name's life with one client after another: set for writing only, tried
// with a wrong name, cleared with the right one, then set again for reading as well.
TEST(KeyedFiles, OwnerNameGuardsTheFileAndIsNotStoredInClear) {
    TempDir dir;
    const auto file = dir.path() / "OWNED.B01";
    ASSERT_EQ(createFile(file, sampleSpec()), st::Success);
    {
        Opened f;
        ASSERT_EQ(f.open(file), st::Success);
        ASSERT_EQ(f.call(op::Insert, sampleRecord(1, "a", 1)).status, st::Success);
        std::string name = "Secr3tNm";
        std::string mismatch = "Other";
        mismatch.resize(255, '\0');
        // The name is passed twice, in the data buffer and zero-padded in the key buffer, and the
        // two must agree, so a mistyped name does not lock the file.
        EXPECT_EQ(f.call(op::SetOwner, name, mismatch, rm::owner_mode::OwnerForAll).status, st::InvalidOwner);
        std::string key = name;
        key.resize(255, '\0');
        ASSERT_EQ(f.call(op::SetOwner, name, key, rm::owner_mode::ReadWithoutOwner).status, st::Success);
        // A name that is set can't be replaced by setting another; it has to be cleared first.
        EXPECT_EQ(f.call(op::SetOwner, name, key, 0).status, st::OwnerAlreadySet);
        f.close();
    }
    // The raw bytes of the file are searched, since anyone able to read the file could otherwise
    // read the name.
    EXPECT_EQ(readFile(file).find("Secr3tNm"), std::string::npos);

    Opened reader(clientId(2));
    ASSERT_EQ(reader.open(file, 0, "wrong"), st::Success);  // reading is allowed without the name
    EXPECT_EQ(reader.call(op::GetFirst, recordBuffer()).status, st::Success);
    EXPECT_EQ(reader.call(op::Insert, sampleRecord(2, "b", 1)).status, st::AccessDenied);
    // Clearing counts as a write, so a client let in only for reading can't lift the guard.
    EXPECT_EQ(reader.call(op::ClearOwner, "").status, st::AccessDenied);
    reader.close();

    Opened owner(clientId(3));
    ASSERT_EQ(owner.open(file, 0, "Secr3tNm"), st::Success);
    EXPECT_EQ(owner.call(op::Insert, sampleRecord(2, "b", 1)).status, st::Success);
    ASSERT_EQ(owner.call(op::ClearOwner, "").status, st::Success);
    owner.close();

    Opened anyone(clientId(4));
    ASSERT_EQ(anyone.open(file), st::Success);
    // The insert succeeds without a name, which shows that ClearOwner lifted the guard for other
    // clients too and not just for the one that called it.
    EXPECT_EQ(anyone.call(op::Insert, sampleRecord(3, "c", 1)).status, st::Success);
    // Owner required for every access.
    std::string name = "Key";
    std::string key = name;
    key.resize(255, '\0');
    ASSERT_EQ(anyone.call(op::SetOwner, name, key, rm::owner_mode::OwnerForAll).status, st::Success);
    anyone.close();
    Opened stranger(clientId(5));
    // With OwnerForAll the open itself fails, unlike the wrong name under ReadWithoutOwner above.
    // The refused client holds no open file, so its read gives FileNotOpen, and it may try again
    // with the right name.
    EXPECT_EQ(stranger.open(file, 0, "nope"), st::InvalidOwner);
    EXPECT_EQ(stranger.call(op::GetFirst, recordBuffer()).status, st::FileNotOpen);
    ASSERT_EQ(stranger.open(file, 0, "Key"), st::Success);
    stranger.close();
}

TEST(KeyedFiles, ReadOnlyOpenRefusesWritesAndVersionAnswers) {
    TempDir dir;
    const auto file = dir.path() / "RO.B01";
    ASSERT_EQ(createFile(file, sampleSpec()), st::Success);
    Opened f;
    ASSERT_EQ(f.open(file, rm::open_mode::ReadOnly), st::Success);
    // The open succeeds and the refusal comes with the first write, so a caller has to check the
    // status of each insert and not just that of the open.
    EXPECT_EQ(f.call(op::Insert, sampleRecord(1, "a", 1)).status, st::AccessDenied);
    Result v = f.call(op::Version, std::string(15, '\0'));
    ASSERT_EQ(v.status, st::Success);
    EXPECT_EQ(v.data.size(), 15u);
    EXPECT_EQ(v.data[0], 7);
    f.close();
}

}  // namespace
}  // namespace qv::test::keyed
