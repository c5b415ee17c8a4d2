#pragma once
// QRCODE (324) writes a QR-code image of a text: a PNG, or a bitmap for a name ending ".BMP".

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerQrCodeFunction(core::Dispatch& tables);

}  // namespace qv::lang

// The QR part's entry: the family's registration.
extern "C" void qv7_qrcode_functions(qv::core::Dispatch& tables);
