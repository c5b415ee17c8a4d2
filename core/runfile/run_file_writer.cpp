/*
 * Lays out a RunFileImage as the bytes of a new-style run file. completeRunFileSizes fills the
 * header counts from the part vectors, and encodeRunFile then writes the header and the parts in
 * sequence. It takes those counts as it finds them, so completeRunFileSizes has to run first on a
 * changed image.
 */
#include "core/runfile/run_file_writer.h"

#include "core/runfile/run_file_codec.h"

#include <algorithm>

namespace qv::core {

void completeRunFileSizes(RunFileImage& image) {
    TPci& h = image.pci;
    h.CodeSize = static_cast<std::int32_t>(runfile::PrgPtrSize * (image.code.size() + 1));
    h.ConstSize = static_cast<std::int32_t>(image.constants.size());
    h.SpecSize = static_cast<std::int32_t>(image.spec.size());
    h.NumLabels = static_cast<std::int32_t>(image.labels.size());
    h.LabelSize = static_cast<std::int32_t>(runfile::LabelRecordSize * image.labels.size());
    // NumExtraFlds is read, not set, so it must be right beforehand: 12 fields with 2 extra give
    // NumFlds 10.
    h.NumFlds = static_cast<std::int32_t>(image.fields.size()) - h.NumExtraFlds;
    h.FldNameSize = static_cast<std::int32_t>(runfile::FldSpecSize * image.fields.size());
    h.PrgNames = h.DebugFlg ? static_cast<std::int32_t>(runfile::PrgNameSize * image.prgNames.size()) : 0;
}

std::vector<std::uint8_t> encodeRunFile(const RunFileImage& image) {
    std::vector<std::uint8_t> out;
    out.reserve(runfile::CodeOffset + runfile::PrgPtrSize * (image.code.size() + 1) + image.constants.size() +
                image.spec.size() + runfile::LabelRecordSize * image.labels.size() +
                runfile::FldSpecSize * image.fields.size());
    ByteWriter w(out);
    // The header's spec size leaves out the debug words after each command's operands.
    TPci header = image.pci;
    // Only the copy written to the file gets the smaller size; the image keeps the full one. The
    // closing record is not in image.code and gets no debug words, which matches the first size
    // readRunFile tries for such a file.
    if (header.DebugFlg)
        header.SpecSize = std::max<std::int32_t>(
            0, header.SpecSize - static_cast<std::int32_t>(runfile::DebugBytes * image.code.size()));
    encodePci(w, header);
    w.zeros(runfile::HeaderBlockSize - runfile::HeaderSize);
    for (const auto& b : image.buffers) encodeBufferList(w, b);
    for (const auto& p : image.code) encodePrgPtr(w, p);
    encodePrgPtr(w, TPrgPtr{});
    w.bytes(image.constants);
    w.bytes(image.spec);
    for (const auto& l : image.labels) encodeLabel(w, l);
    if (image.pci.DebugFlg) {
        for (const auto& name : image.prgNames) {
            char entry[runfile::PrgNameSize];
            setPadded(entry, name);
            w.chars(entry);
        }
    }
    for (const auto& f : image.fields) encodeFldSpec(w, f);
    return out;
}

}  // namespace qv::core
