/*
 * Validates and repairs decimal text for an input field, parsing numbers by the C locale's rules.
 */
#include "textfielddoublevalidator.h"

#include <QLocale>

#include <algorithm>

namespace {
bool parseC(const QString &input, double *value)
{
    bool ok = false;
    *value = QLocale::c().toDouble(input, &ok);
    return ok;
}
} // namespace

TextFieldDoubleValidator::TextFieldDoubleValidator(QObject *parent) : QDoubleValidator(parent) { }

QValidator::State TextFieldDoubleValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    // Both can still grow into a number, so typing may continue.
    if (input.isEmpty() || input == QLatin1String("-"))
        return Intermediate;
    const QString point = locale().decimalPoint();
    if (!point.isEmpty()) {
        const qsizetype at = input.indexOf(point.back());
        if (at >= 0 && input.size() - at - 1 > decimals())
            return Invalid;
    }
    double value = 0;
    if (!parseC(input, &value))
        return Invalid;
    // Out of range is Intermediate, not Invalid: with a minimum of 10, "1" must be accepted on the
    // way to "12".
    return (value >= bottom() && value <= top()) ? Acceptable : Intermediate;
}

void TextFieldDoubleValidator::fixup(QString &input) const
{
    double value = 0;
    if (!parseC(input, &value))
        return;
    // std::clamp requires low <= high, which the inner max guarantees even if top is below bottom.
    value = std::clamp(value, bottom(), std::max(bottom(), top()));
    input = QLocale::c().toString(value, 'f', std::max(0, std::min(decimals(), 16)));
}
