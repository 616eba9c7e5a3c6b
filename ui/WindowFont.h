#pragma once

#include <QFont>

namespace lexidrift {

/// The windows' font, Tahoma 8 pt (11 pixels, as the positions are in pixels): the
/// Tahoma-compatible font of Debian's fonts-wine when it is installed, else FallbackWindowFont().
QFont WindowFont();

/// The font used when no Tahoma is installed: a sans-serif font that fits every caption at the
/// windows' sizes.
QFont FallbackWindowFont();

}  // namespace lexidrift
