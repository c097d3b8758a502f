import QtQuick

Text {
    color: Style.colorForeground
}
