// A user library for the external call tests: routines in the calling form the run time
// uses (the array's address and its highest index).
#include <cstdint>
#include <cstring>

extern "C" {

// Upper-cases the first value (an alpha of 10) and doubles the 32-bit integer after it;
// returns the array's length as the routine saw it.
std::int32_t probe_change(std::uint8_t* a, std::int32_t high) {
    for (int i = 2; i < 12; ++i)
        if (a[i] >= 'a' && a[i] <= 'z') a[i] = static_cast<std::uint8_t>(a[i] - 'a' + 'A');
    std::int32_t v;
    std::memcpy(&v, a + 12, 4);
    v *= 2;
    std::memcpy(a + 12, &v, 4);
    return high + 1;
}

// The sum of the double at offset 16 and the integer at offset 12.
double probe_sum(std::uint8_t* a, std::int32_t) {
    std::int32_t v;
    double d;
    std::memcpy(&v, a + 12, 4);
    std::memcpy(&d, a + 16, 8);
    return v + d;
}

const char* probe_text(std::uint8_t*, std::int32_t) { return "from the library"; }

}
