/*
 * Keeps one shared set of pieces, constructed on the first call.
 */
#include "core/startup/startup_pieces.h"

namespace qv::core {

StartUpPieces& startUpPieces() {
    static StartUpPieces pieces;
    return pieces;
}

}  // namespace qv::core
