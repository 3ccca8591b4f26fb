/*
 * Gives callers an empty text without consulting any system service.
 */
#include "engine/core/Clipboard.h"

namespace Tesk {

UString getClipboardText() {
    return UString();
}

} // namespace Tesk
