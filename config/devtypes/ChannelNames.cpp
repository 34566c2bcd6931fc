/*
 * Replaces each UTF-16 unit above 255 with 'X', keeping the length.
 */
#include "config/devtypes/ChannelNames.h"

namespace quintor {

namespace devtypes {

QString WideToX(QString text) {
    for (QChar& c : text)
        if (c.unicode() > 255) c = u'X';
    return text;
}

} // namespace devtypes

} // namespace quintor
