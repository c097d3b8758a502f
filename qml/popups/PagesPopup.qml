import QtQuick
import Kavori.Views 1.0

PageExplorer {
    required property Item mainDocument
    objectName: "pageExplorer"
    layout: mainDocument.layout
}
