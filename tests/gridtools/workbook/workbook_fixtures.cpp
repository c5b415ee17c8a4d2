/*
 * Makes the sample workbooks for the tests and dumps converted ones as text. One writer calls
 * libxlsxwriter directly; the others, and both dumps, pass an embedded script to runPython and
 * judge it by its exit status. The writers must keep producing the same cells, because the tests
 * compare them against one shared set of expectations.
 */
#include "tests/gridtools/workbook/workbook_fixtures.h"

#include "platform/process/process.h"
#include "tests/support/temp_dir.h"

#include <xlsxwriter.h>

namespace qv::test {

void writeKindsXlsx(const std::filesystem::path& file, bool inlineStrings) {
    lxw_workbook_options options{};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;   // constant memory writes inline strings
    lxw_workbook* wb = workbook_new_opt(file.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Kinds");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    // Cells are written in row order. In constant memory mode libxlsxwriter flushes a row once a
    // later one begins, so a cell added to an earlier row afterwards would be lost.
    worksheet_write_string(ws, 0, 0, "Text", nullptr);
    worksheet_write_number(ws, 0, 1, 3.5, nullptr);
    worksheet_write_number(ws, 0, 2, 42, nullptr);
    worksheet_write_boolean(ws, 0, 3, 1, nullptr);
    lxw_datetime when = {2024, 3, 15, 0, 0, 0};
    // A date is stored as a plain number; the format is what marks it as a date for a reader.
    worksheet_write_datetime(ws, 0, 4, &when, date);
    worksheet_write_string(ws, 0, 6, "Gr\xC3\xBC\xC3\x9F" "e", nullptr);
    worksheet_write_string(ws, 2, 0, "row3", nullptr);
    worksheet_write_string(ws, 2, 27, "wide", nullptr);
    lxw_worksheet* second = workbook_add_worksheet(wb, "Second");
    worksheet_write_string(second, 0, 0, "other", nullptr);
    // Writes the file and frees the workbook with its sheets and formats, so none of these
    // pointers may be used afterwards.
    workbook_close(wb);
}

// The script goes in through -c, which takes the place of sys.argv[0], so args begin at
// sys.argv[1].
int runPython(const std::string& script, const std::vector<std::string>& args) {
    platform::ProcessRequest request;
    request.program = "/usr/bin/python3";
    request.arguments = {"-c", script};
    request.arguments.insert(request.arguments.end(), args.begin(), args.end());
    auto pid = platform::spawnProcess(request);
    if (!pid) return -1;
    auto status = platform::waitProcess(*pid);
    if (!status || !status->exited) return -1;
    return status->code;
}

// A false result covers every way the script can fail, a missing openpyxl module included.
bool writeKindsWithOpenpyxl(const std::filesystem::path& file) {
    const char* script = R"(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Kinds'
ws['A1'] = 'Text'; ws['B1'] = 3.5; ws['C1'] = 42; ws['D1'] = True
ws['E1'] = datetime.date(2024, 3, 15); ws['E1'].number_format = 'yyyy-mm-dd'
ws['G1'] = 'Grüße'; ws['A3'] = 'row3'; ws['AB3'] = 'wide'
wb.create_sheet('Second')['A1'] = 'other'
wb.save(sys.argv[1])
)";
    return runPython(script, {file.string()}) == 0;
}

bool writeKindsXls(const std::filesystem::path& file) {
    const char* script = R"(
import sys, datetime, xlwt
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Kinds')
ws.write(0, 0, 'Text'); ws.write(0, 1, 3.5); ws.write(0, 2, 42); ws.write(0, 3, True)
ws.write(0, 4, datetime.date(2024, 3, 15), xlwt.easyxf(num_format_str='yyyy-mm-dd'))
ws.write(0, 6, 'Grüße'); ws.write(2, 0, 'row3'); ws.write(2, 27, 'wide')
wb.add_sheet('Second').write(0, 0, 'other')
wb.save(sys.argv[1])
)";
    return runPython(script, {file.string()}) == 0;
}

// The script writes to out because runPython does not capture output. A failed run returns a text
// that matches no expected dump, so the comparing test fails and shows it. %r keeps types apart:
// 42 is a number, '42' a text.
std::string openpyxlDump(const std::filesystem::path& workbook, const std::filesystem::path& out) {
    const char* script = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
with open(sys.argv[2], 'w', encoding='utf-8') as f:
    f.write(ws.title + '\n')
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                f.write('%s=%r\n' % (c.coordinate, c.value))
)";
    if (runPython(script, {workbook.string(), out.string()}) != 0) return "python failed";
    return readFile(out);
}

// Blank cells are skipped because their type is not in kinds. Dates are stored as serial numbers,
// so they are turned into tuples using the workbook's own date mode.
std::string xlrdDump(const std::filesystem::path& workbook, const std::filesystem::path& out) {
    const char* script = R"(
import sys, xlrd
wb = xlrd.open_workbook(sys.argv[1])
ws = wb.sheet_by_index(0)
kinds = {1: 'text', 2: 'number', 3: 'date', 4: 'bool', 5: 'error'}
with open(sys.argv[2], 'w', encoding='utf-8') as f:
    for r in range(ws.nrows):
        for c in range(ws.ncols):
            cell = ws.cell(r, c)
            if cell.ctype in kinds:
                value = cell.value
                if cell.ctype == 3:
                    value = xlrd.xldate_as_tuple(value, wb.datemode)
                f.write('%s %s %r\n' % (xlrd.cellname(r, c), kinds[cell.ctype], value))
)";
    if (runPython(script, {workbook.string(), out.string()}) != 0) return "python failed";
    return readFile(out);
}

}  // namespace qv::test
