/*
 * Turns SVG path data into a QPainterPath, or into an error text with an offset. The parser reads
 * the text once from left to right: a letter sets the command, and numbers that follow without a
 * new letter repeat it. It supports the absolute commands M, L, H, V, C, S, A and Z; other
 * letters, lower case included, are an error. Lines and cubics go straight to the path, while arcs
 * are first converted to cubics by ArcTo.
 */
#include "ui/themes/path_data.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace vantle {

namespace {

// A parser for one use: pos_ moves forward over the text and is never reset, so each text needs an
// object of its own.
class PathParser {
public:
    explicit PathParser(std::string_view data) : data_(data) {}

    std::optional<QPainterPath> Parse(std::string* error) {
        QPainterPath path;
        // QPainterPath defaults to the odd-even rule, which would punch holes where subpaths of
        // the same direction overlap.
        path.setFillRule(Qt::WindingFill);
        char command = 0;
        QPointF current, start, lastControl;
        char previous = 0;
        SkipSeparators();
        while (!AtEnd()) {
            char c = data_[pos_];
            if (IsCommandLetter(c)) {
                command = c;
                ++pos_;
            } else if (command == 0 || command == 'Z') {
                // Z reads no characters, so letting a number repeat it would never advance pos_
                // and the loop would not end.
                return Fail(error, "a number where a command is expected");
            }
            switch (command) {
                case 'M': {
                    QPointF p;
                    if (!Point(p)) return Fail(error, "M needs a point");
                    path.moveTo(p);
                    current = start = p;
                    command = 'L';  // further pairs are line-tos
                    break;
                }
                case 'L': {
                    QPointF p;
                    if (!Point(p)) return Fail(error, "L needs a point");
                    path.lineTo(p);
                    current = p;
                    break;
                }
                case 'H': {
                    double x;
                    if (!Number(x)) return Fail(error, "H needs a number");
                    // Only x changes; y stays that of the current point. V does the reverse.
                    current.setX(x);
                    path.lineTo(current);
                    break;
                }
                case 'V': {
                    double y;
                    if (!Number(y)) return Fail(error, "V needs a number");
                    current.setY(y);
                    path.lineTo(current);
                    break;
                }
                case 'C': {
                    QPointF c1, c2, p;
                    if (!Point(c1) || !Point(c2) || !Point(p)) return Fail(error, "C needs three points");
                    path.cubicTo(c1, c2, p);
                    // Kept for a following S. With this control at (8,6) and the current point at
                    // (10,10), S starts with the mirrored control (12,14).
                    lastControl = c2;
                    current = p;
                    break;
                }
                case 'S': {
                    QPointF c2, p;
                    if (!Point(c2) || !Point(p)) return Fail(error, "S needs two points");
                    // The first control point mirrors the last one of a cubic before it, else it is the
                    // current point.
                    QPointF c1 = (previous == 'C' || previous == 'S') ? 2 * current - lastControl : current;
                    path.cubicTo(c1, c2, p);
                    lastControl = c2;
                    current = p;
                    break;
                }
                case 'A': {
                    double rx, ry, angle, large, sweep;
                    QPointF p;
                    if (!Number(rx) || !Number(ry) || !Number(angle) || !Flag(large) || !Flag(sweep) ||
                        !Point(p)) {
                        return Fail(error, "A needs rx ry angle large-arc sweep x y");
                    }
                    ArcTo(path, current, rx, ry, angle, large != 0, sweep != 0, p);
                    current = p;
                    break;
                }
                case 'Z':
                    path.closeSubpath();
                    // The next command starts from the start of the closed subpath, so an H after
                    // Z keeps that point's y.
                    current = start;
                    break;
                default:
                    // pos_ is already past the letter here: "m 1 2" reports offset 1.
                    return Fail(error, std::string("the command '") + command + "' is not supported");
            }
            // After M this holds 'L'. For S it matters only whether it is C or S; otherwise
            // lastControl is stale and is not read.
            previous = command;
            // Needed for trailing blanks as well, which would otherwise start another round and
            // fail as a missing argument.
            SkipSeparators();
        }
        // A path with nothing but a move counts as empty, so "M5 5" fails.
        if (path.isEmpty()) return Fail(error, "no path");
        return path;
    }

private:
    static bool IsCommandLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    bool AtEnd() const { return pos_ >= data_.size(); }
    void SkipSeparators() {
        while (!AtEnd() && (data_[pos_] == ' ' || data_[pos_] == ',' || data_[pos_] == '\t' ||
                            data_[pos_] == '\n' || data_[pos_] == '\r')) {
            ++pos_;
        }
    }

    // Reads the longest number at the position, so "10-5" gives 10 and then -5 without a
    // separator. On failure pos_ stays at the number's first character, which the error then
    // reports.
    bool Number(double& value) {
        SkipSeparators();
        if (AtEnd()) return false;
        const char* first = data_.data() + pos_;
        const char* last = data_.data() + data_.size();
        if (*first == '+') ++first;  // from_chars takes no plus sign
        auto [end, ec] = std::from_chars(first, last, value);
        // from_chars also accepts "inf" and "nan", which must not get into the path's coordinates.
        if (ec != std::errc{} || !std::isfinite(value)) return false;
        pos_ = static_cast<size_t>(end - data_.data());
        return true;
    }

    // Arc flags are a single 0 or 1 and may run into the next number ("0,0,1" or "011").
    bool Flag(double& value) {
        SkipSeparators();
        // Takes exactly one character; read as a number, "011" would become 11.
        if (AtEnd() || (data_[pos_] != '0' && data_[pos_] != '1')) return false;
        value = data_[pos_] == '1' ? 1 : 0;
        ++pos_;
        return true;
    }

    bool Point(QPointF& p) {
        double x, y;
        if (!Number(x) || !Number(y)) return false;
        p = QPointF(x, y);
        return true;
    }

    // The caller may pass a null error when it does not need the text.
    std::optional<QPainterPath> Fail(std::string* error, std::string why) {
        if (error) *error = why + " at offset " + std::to_string(pos_);
        return std::nullopt;
    }

    // The endpoint-to-centre conversion of an elliptical arc, drawn as cubic Béziers of at most a quarter
    // turn.
    static void ArcTo(QPainterPath& path, QPointF from, double rx, double ry, double angleDegrees, bool large,
                      bool sweep, QPointF to) {
        // An arc that ends where it starts draws nothing, since its ellipse would be undetermined.
        if (from == to) return;
        rx = std::fabs(rx);
        ry = std::fabs(ry);
        if (rx == 0 || ry == 0) {
            path.lineTo(to);
            return;
        }
        const double phi = angleDegrees * std::numbers::pi / 180.0;
        const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
        // Half the chord, which the next two lines turn into the ellipse's own axes. From (0,0) to
        // (10,0) without rotation, x1 is -5 and y1 is 0; with radii of 3 lambda is 25/9, and both
        // radii grow by 5/3 to 5.
        const double dx = (from.x() - to.x()) / 2, dy = (from.y() - to.y()) / 2;
        const double x1 = cosPhi * dx + sinPhi * dy;
        const double y1 = -sinPhi * dx + cosPhi * dy;
        // Radii too small to reach the end point grow just enough.
        const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
        if (lambda > 1) {
            const double s = std::sqrt(lambda);
            rx *= s;
            ry *= s;
        }
        const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        // Rounding can make num slightly negative when the radii just reach, so it is held at 0,
        // which puts the centre on the middle of the chord.
        double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
        // Two ellipses of this size pass through both points; the flags choose the centre by this
        // sign.
        if (large == sweep) coef = -coef;
        const double cx1 = coef * rx * y1 / ry;
        const double cy1 = -coef * ry * x1 / rx;
        const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2;
        const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2;
        // The signed angle from the first vector to the second, between minus and plus pi.
        auto angleOf = [](double ux, double uy, double vx, double vy) {
            const double a = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
            return a;
        };
        const double theta1 = angleOf(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
        double delta = angleOf((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
        // Makes the turn go the way the sweep flag asks: a delta of a quarter turn without sweep
        // becomes minus three quarters.
        if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
        if (sweep && delta < 0) delta += 2 * std::numbers::pi;
        // The small subtraction keeps rounding noise from splitting an exact quarter turn in two.
        // A half turn gives 2 segments.
        const int segments = static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9));
        const double step = delta / std::max(segments, 1);
        // The usual handle length for a circular arc as a cubic, about 0.5523 for a quarter turn.
        // A negative step makes k negative, which turns the handles to the direction of travel.
        const double k = 4.0 / 3.0 * std::tan(step / 4);
        auto pointAt = [&](double t) {
            return QPointF(cx + rx * std::cos(t) * cosPhi - ry * std::sin(t) * sinPhi,
                           cy + rx * std::cos(t) * sinPhi + ry * std::sin(t) * cosPhi);
        };
        auto derivativeAt = [&](double t) {
            return QPointF(-rx * std::sin(t) * cosPhi - ry * std::cos(t) * sinPhi,
                           -rx * std::sin(t) * sinPhi + ry * std::cos(t) * cosPhi);
        };
        double t = theta1;
        for (int i = 0; i < std::max(segments, 1); ++i) {
            const double t2 = t + step;
            // The last segment ends exactly at the given point, so rounding leaves no gap before
            // the next command.
            const QPointF p1 = pointAt(t), p2 = i + 1 == segments ? to : pointAt(t2);
            path.cubicTo(p1 + k * derivativeAt(t), pointAt(t2) - k * derivativeAt(t2), p2);
            t = t2;
        }
    }

    // Does not own the text; the caller's bytes have to last until Parse returns.
    std::string_view data_;
    size_t pos_ = 0;
};

}  // namespace

// The result holds no reference to data, so the caller may release the text afterwards.
std::optional<QPainterPath> ParsePathData(std::string_view data, std::string* error) {
    return PathParser(data).Parse(error);
}

}  // namespace vantle
