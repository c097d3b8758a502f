import QtQuick
import Kavori.Views 1.0

SearchPopup {
    required property Item mainDocument
    objectName: "pageSearch"
    title: qsTr("Add a page")
    names: visible && mainDocument.layout ? mainDocument.modelNames(mainDocument.layout.availablePages) : []
    // Into the sub-window selected when the search was asked for.
    property int subWindow: 1
    onAboutToShow: subWindow = mainDocument.layout ? mainDocument.layout.selectedSubWindowIndex : 1
    onChosen: name => {
        mainDocument.layout.selectedSubWindowIndex = subWindow
        mainDocument.layout.addPageByShortNameToCurrentPageView(name)
    }
}
