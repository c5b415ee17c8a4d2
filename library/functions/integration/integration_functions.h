#pragma once
// EXPORTGRID (325) exports a grid of the program's
// form; SERIAL_PORT (173) drives one serial line per program. Serial port n is the device
// of "[Serial Ports] Port<n>" in the settings file, else /dev/ttyS<n-1>.
//
// SERIAL_PORT's line settings are one byte each: baud rate index (0 110, 1 300, 2 600,
// 3 1200, 4 2400, 5 4800, 6 9600, 7 19200, 8 38400, 9 57600, 10 115200, 11 230400),
// hardware flow (0 off, 1 RTS/CTS), parity (0 none, 1 odd, 2 even, 3 mark, 4 space),
// software flow (0 off, 1 XON/XOFF), stop bits (0 one, 2 two) and data bits (0 5 ... 3 8).

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerIntegrationFunctions(core::Dispatch& tables);

}  // namespace qv::lang
