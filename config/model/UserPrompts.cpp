/*
 * Translates a caller's input kind into the input dialog's own number through a fixed switch;
 * kinds without a case, 45 among them, pass through unchanged.
 */
#include "config/model/UserPrompts.h"

namespace quintor {

int inputDialogKind(int kind) {
    switch (kind) {
    case 0:
        return 10;
    case 1:
        return 11;
    case 2:
        return 31;
    case 3:
        return 32;
    case 5:
        return 35;
    case 7:
        return 17;
    case 9:
        return 39;
    case 12:
        return 42;
    case 88:
        return 0;
    default:
        return kind;
    }
}

} // namespace quintor
