import QtQuick

// A spin box over real numbers, held as integers scaled by 10^decimals.
KaSpinBox {
    id: root
    property int decimals: 3
    property real valueReal: 0
    property real fromReal: 0
    property real toReal: 0
    property real stepSizeReal: 0
    signal valueRealModified(real value)

    readonly property real factor: Math.pow(10, decimals)

    from: Math.round(fromReal * factor)
    to: Math.round(toReal * factor)
    stepSize: Math.round(stepSizeReal * factor)
    value: Math.round(valueReal * factor)

    validator: DoubleValidator {
        bottom: Math.min(root.fromReal, root.toReal)
        top: Math.max(root.fromReal, root.toReal)
        decimals: root.decimals
        locale: root.locale.name
    }
    textFromValue: (v, locale) => Number(v / factor).toLocaleString(locale, 'f', decimals)
    valueFromText: (text, locale) => {
        let v = Number.fromLocaleString(locale, text)
        if (isNaN(v))
            v = valueReal
        return Math.round(Math.min(Math.max(v, Math.min(fromReal, toReal)), Math.max(fromReal, toReal)) * factor)
    }
    onValueModified: valueRealModified(value / factor)

    Keys.onPressed: event => {
        const steps = (event.modifiers & Qt.ControlModifier) ? 10 : 1
        if (event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown) {
            for (let i = 0; i < steps; ++i) {
                if (event.key === Qt.Key_PageUp)
                    increase()
                else
                    decrease()
            }
            valueRealModified(value / factor)
            event.accepted = true
        }
    }
}
