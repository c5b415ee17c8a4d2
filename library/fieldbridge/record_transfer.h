#pragma once
// The field commands' reach into the database object: XFER ... REC_BUFF between two open
// xBase tables copies the current record column by column.

#include "data/dbfile/btrv.h"
#include "language/fieldcmds/field_command_seams.h"

namespace qv::data {

class RecordTransferSeams final : public lang::FieldCommandSeams {
public:
    explicit RecordTransferSeams(TBtrv& btrv) : btrv_(btrv) {}
    bool xferXbaseRecord(core::TPrgData& prg, std::int32_t from, std::int32_t to) override;

private:
    TBtrv& btrv_;
};

}  // namespace qv::data
