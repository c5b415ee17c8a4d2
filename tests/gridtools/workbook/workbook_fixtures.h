#pragma once
// Workbooks made in the test run: with libxlsxwriter here, with openpyxl and xlwt through
// python3. Every fixture holds the same cells on its first sheet "Kinds":
//   A1 "Text"  B1 3.5  C1 42  D1 TRUE  E1 2024-03-15 (date format)  F1 empty  G1 "Grüße"
//   A3 "row3" (row 2 empty), AB3 "wide" (column 28)
// and a second sheet "Second" with A1 "other".

#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

void writeKindsXlsx(const std::filesystem::path& file, bool inlineStrings);
// Runs python3 on the script with the arguments; its exit status (-1 when it did not run).
int runPython(const std::string& script, const std::vector<std::string>& args);
bool writeKindsWithOpenpyxl(const std::filesystem::path& file);
bool writeKindsXls(const std::filesystem::path& file);
// openpyxl's view of a workbook's first sheet: one line per non-empty cell, "A1=repr(value)".
std::string openpyxlDump(const std::filesystem::path& workbook, const std::filesystem::path& out);
// xlrd's view of the same: "A1 text 'Text'", "B1 number 3.5", "D1 bool 1", "E1 date (2024, 3, 15, 0, 0, 0)".
std::string xlrdDump(const std::filesystem::path& workbook, const std::filesystem::path& out);

}  // namespace qv::test
