// Built with -ffp-contract=off: the shades and the luminance must come out of exactly these double operations
// (a fused multiply-add rounds differently near halves, e.g. channel 45 darkened by 0.30 must give 31).
#include <cmath>

#include "ui/themes/theme_manager.h"

namespace vantle {

QColor ThemeManager::Shade(const QColor& color, double amount) {
    return QColor(Mix(color.red(), amount), Mix(color.green(), amount), Mix(color.blue(), amount),
                  color.alpha());
}

int ThemeManager::Mix(int channel, double amount) {
    const double c = channel;
    const double v = amount >= 0 ? amount * (255 - c) + c : (amount + 1) * c;
    // nearbyint rounds in the default mode, to nearest with halves to the even neighbour.
    const double rounded = std::nearbyint(v);
    return static_cast<int>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

QColor ThemeManager::OnAccentColor(const QColor& accent) {
    const double luminance = (0.2126 * accent.red() + 0.7152 * accent.green() + 0.0722 * accent.blue()) / 255;
    return luminance > 0.6 ? QColor::fromRgba(0xFF14171C) : QColor::fromRgba(0xFFFFFFFF);
}

}  // namespace vantle
