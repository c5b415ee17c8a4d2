#pragma once
// The print commands of old-style programs: PON, PSET, PFMT, PBLNK, PVERT, PTOF, PBOX,
// CLSPF, SHOW_PLINE, PRINT_PROGRESS, PCHR, LD_PDRV, and MOUNT of report formats. Every one
// but PRINT_PROGRESS does nothing in a Windows-style program.

namespace qv::core {

class Dispatch;
class TPrgData;

void r_pon();
void r_pset();
void r_pfmt();
void r_pblnk();
void r_pvert();
void r_ptof();
void r_pbox();
void r_clspf();
void r_show_pline();
void r_print_progress();
void r_pchr();
void r_ld_pdrv();

// MOUNT of a report format (TYPE R or B) from the current spec line: the format is
// registered and the destination set from PTO and PFN. The screen mount (TYPE S) belongs
// to the character-cell screens, which register MOUNT themselves and call this for reports.
void MountReportFormat(TPrgData& prg);
// MOUNT as this family registers it: reports here, screens through screenMount.
void r_mount();
// The screen half of MOUNT, set by the character-cell screens (nullptr: not available).
extern void (*screenMount)(TPrgData&);

void registerPrintCommands(Dispatch& tables);

}  // namespace qv::core
