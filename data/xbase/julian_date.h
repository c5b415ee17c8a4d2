#pragma once
// Julian day numbers and the CCYYMMDD text that date columns hold.

#include <string>
#include <string_view>

namespace qv::data::xbase {

long julianFromYmd(int year, int month, int day);   // 0 for an invalid date
void ymdFromJulian(long julian, int& year, int& month, int& day);
std::string date4assign(long julianDay);
long date4long(std::string_view ccyymmdd);

}  // namespace qv::data::xbase
