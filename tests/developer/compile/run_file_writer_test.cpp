// The bytes the developer writes: block order and offsets, and that the run time's reader
// and loader take them back.
#include <gtest/gtest.h>

#include <cstring>

#include "core/program/prg_data.h"
#include "core/runfile/run_file_codec.h"
#include "core/runfile/run_file_writer.h"
#include "developer/compile/run_file_target.h"
#include "tests/support/recording_host.h"

namespace qv::ui {
namespace {

using core::loadI32;
using core::runfile::CodeOffset;

// A tiny program: two commands, one alpha constant, one field, and optionally a label and
// the debug source names.
core::RunFileImage tinyProgram(bool withLabel, bool debug) {
    RunFileTarget t(CompileStores{}, debug);
    const std::uint8_t c[] = {'A', 0, 2, 0, 'H', 'I'};
    EXPECT_EQ(t.putConst(c), 0);
    std::vector<std::uint8_t> ops(5 + (debug ? 4 : 0), 0);
    ops[0] = 's';
    EXPECT_EQ(t.appendCommand(26, 0, 5, ops), lang::ProgramTarget::Append::Done);
    EXPECT_EQ(t.appendCommand(87, 254, 5, ops), lang::ProgramTarget::Append::Done);
    core::TFldSpec f{};
    core::setPadded(f.Name, "CUST");
    f.Typ = 'A';
    f.Dsize = 10;
    f.Isize = 10;
    f.ArrayNum = 3;
    const auto idx = t.addField(f);
    EXPECT_EQ(idx, 60);
    EXPECT_TRUE(t.allocateField(idx));
    if (withLabel) {
        core::TLabelStruct l{};
        core::setLabelName(l, "START");
        l.ProgPtr = 0;
        l.LineNum = 1;
        EXPECT_EQ(t.addLabel(l), 1);
    }
    if (debug) t.image().prgNames = {"MAIN.SRC", "COMMON.SRC"};
    core::RunFileImage img = t.image();
    core::completeRunFileSizes(img);
    return img;
}

TEST(RunFileWriter, TinyProgramHasItsBlocksAtTheirOffsets) {
    const auto img = tinyProgram(false, false);
    const auto bytes = core::encodeRunFile(img);
    const std::uint8_t* b = bytes.data();
    // Header fields.
    EXPECT_EQ(loadI32(b + 0), 8 * 3);            // CodeSize: two commands and the zero record
    EXPECT_EQ(loadI32(b + 4), 6);                // ConstSize
    EXPECT_EQ(loadI32(b + 8), 10);               // SpecSize
    EXPECT_EQ(loadI32(b + 12), 0);               // LabelSize
    EXPECT_EQ(loadI32(b + 20), 61);              // NumFlds, temporaries included
    EXPECT_EQ(loadI32(b + 24), 4620);            // TempFlds
    EXPECT_EQ(loadI32(b + 28), 60);              // NumTempFlds
    EXPECT_EQ(loadI32(b + 32), 61 * 77);         // FldNameSize
    EXPECT_EQ(loadI32(b + 36), 65535);           // TempFldSize without #TDATA
    EXPECT_EQ(loadI32(b + 40), 30);              // DefFldSegSize: 3 elements of 10
    EXPECT_EQ(loadI32(b + 48), 0);               // PrgNames
    EXPECT_EQ(b[52], 0);                         // DebugFlg
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 53), 5), "QWINB");
    EXPECT_EQ(loadI32(b + 58), 0);               // NumLabels
    EXPECT_EQ(b[62], 1);                         // NewFldSpec
    EXPECT_EQ(b[64], 0);                         // IncLabels: no labels
    EXPECT_EQ(b[78], 1);                         // UDFsStartAt20
    EXPECT_EQ(loadI32(b + 79), -1);              // WinFormLoc
    for (std::size_t i = 94; i < 128; ++i) EXPECT_EQ(b[i], 0) << i;
    // Code at 1728, the QUIT marked last, then one all-zero record.
    EXPECT_EQ(core::loadU16(b + CodeOffset), 26);
    EXPECT_EQ(core::loadU16(b + CodeOffset + 8), 87);
    EXPECT_EQ(b[CodeOffset + 8 + 2], 254);
    EXPECT_EQ(loadI32(b + CodeOffset + 8 + 4), 5);   // SLPtr of the second block
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(b[CodeOffset + 16 + i], 0);
    // Constants, spec bytes, then the fields straight after its spec bytes.
    const std::size_t consts = CodeOffset + 24;
    EXPECT_EQ(b[consts], 'A');
    EXPECT_EQ(b[consts + 6], 's');
    const std::size_t fields = consts + 6 + 10;
    EXPECT_EQ(b[fields], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + fields + 1), 14), "TEMP0         ");
    EXPECT_EQ(b[fields + 44], 1);                // RdyToUse of a temporary: written ready, storage from the loader
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + fields + 60 * 77), 4), "CUST");
    EXPECT_EQ(loadI32(b + fields + 60 * 77 + 38), 30);   // Isize of all elements
    EXPECT_EQ(bytes.size(), fields + 61 * 77);
}

TEST(RunFileWriter, LabelAndNameBlocksOnlyWhenThereAreAny) {
    const auto img = tinyProgram(true, true);
    const auto bytes = core::encodeRunFile(img);
    const std::uint8_t* b = bytes.data();
    EXPECT_EQ(loadI32(b + 8), 10);               // SpecSize: the operands, not the debug words after them
    EXPECT_EQ(loadI32(b + 12), 53);
    EXPECT_EQ(loadI32(b + 58), 1);
    EXPECT_EQ(b[64], 1);
    EXPECT_EQ(loadI32(b + 48), 120);             // two 60-byte names
    const std::size_t labels = CodeOffset + 24 + 6 + 5 * 2 + 4 * 2;   // debug words after each block
    EXPECT_EQ(b[labels], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + labels + 1), 5), "START");
    const std::size_t names = labels + 53;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + names), 60), "MAIN.SRC" + std::string(52, ' '));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + names + 60), 10), "COMMON.SRC");
    EXPECT_EQ(b[names + 120], 5);                // the fields follow
    EXPECT_EQ(bytes.size(), names + 120 + 61 * 77);
}

TEST(RunFileWriter, ReaderTakesBackWhatWasWritten) {
    for (bool label : {false, true}) {
        for (bool debug : {false, true}) {
            const auto img = tinyProgram(label, debug);
            const auto bytes = core::encodeRunFile(img);
            const auto r = core::readRunFile(bytes);
            ASSERT_TRUE(r.image) << r.detail;
            EXPECT_EQ(r.image->code.size(), 3u);
            EXPECT_EQ(r.image->constants, img.constants);
            EXPECT_EQ(r.image->spec, img.spec);
            EXPECT_EQ(r.image->labels.size(), label ? 1u : 0u);
            EXPECT_EQ(r.image->prgNames.size(), debug ? 2u : 0u);
            EXPECT_EQ(r.image->fields.size(), 61u);
            EXPECT_EQ(core::encodeRunFile([&] {
                          auto back = *r.image;
                          back.code.pop_back();
                          for (auto& n : back.prgNames) n.erase(n.find_last_not_of(' ') + 1);
                          return back;
                      }()),
                      bytes);
        }
    }
}

TEST(RunFileWriter, LoaderAcceptsTheFile) {
    test::RecordingHost host;
    platform::ScopedHost scoped{host};
    for (bool debug : {false, true}) {
        const auto bytes = core::encodeRunFile(tinyProgram(true, debug));
        core::TPrgData prg(bytes, "TINY.RUN", false, nullptr);
        ASSERT_TRUE(prg.ProgramFound) << (host.boxes.empty() ? "" : host.boxes.back().text);
        EXPECT_GE(prg.FindFldByName("CUST"), 0);
        EXPECT_EQ(prg.CodeRTBuffer.at(1).Exit, 254);
        EXPECT_TRUE(prg.FieldList().at(0).RdyToUse);   // a temporary, ready once loaded
    }
}

}  // namespace
}  // namespace qv::ui
