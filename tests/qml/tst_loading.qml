import QtQuick
import QtTest

// Every document of the modules loads on its own in a window.
Item {
    id: window
    width: 800
    height: 600

    TestCase {
        name: "Loading"
        when: windowShown

        function test_load_data() {
            const ui = ["KaButton", "KaCheckBox", "KaCollapseButton", "KaColorEdit", "KaColorPicker", "KaComboBox",
                "KaConfirmButton", "KaConfirmPopup", "KaDialog", "KaDrawer", "KaFileExplorer", "KaFileListView",
                "KaFilterComboBox", "KaFloatSpinBox", "KaFontIcon", "KaFontIconButton", "KaHeaderBar",
                "KaHorizontalSpacer", "KaHorizontalSpacerWithText", "KaIconButton", "KaIconCheckBox",
                "KaIntegerTextInput", "KaListViewDelegate", "KaMenu", "KaMenuBar", "KaMenuItem", "KaMenuSeparator",
                "KaMultiLineInput", "KaMultiTabbedDrawer", "KaPopup", "KaProgressBar", "KaRadioButton",
                "KaScrollBar", "KaSegmentedToggle", "KaSlider", "KaSpinBox", "KaSplitView", "KaStyleEditor",
                "KaTabBar", "KaTabButton", "KaTabView", "KaTableViewColumn", "KaText", "KaTextInput", "KaTitleBar",
                "KaTitleBarButton", "KaToastOverlay", "KaToolButton", "KaToolTip", "KaTreeView", "KaVerticalSpacer",
                "KaWindowEdges"]
            const rows = ui.map(name => ({ tag: name, module: "Kavori.UIComponents", type: name }))
            for (const name of ["HelpOverlay", "HelpView", "KeyboardShortcutsView"])
                rows.push({ tag: name, module: "Kavori.ConfigViews", type: name })
            for (const name of ["LogAdjustmentsDialog", "SessionConstantsDialog"])
                rows.push({ tag: name, module: "Kavori.Views", type: name })
            const backend = "ColorPickerBackend { id: b }\n"
            for (const name of ["ColorSlider", "RGBSlider", "HSVSlider", "ColorSampler", "ColorHistory", "ColorWheel"])
                rows.push({ tag: name, module: "ColorPicker", type: name, needsBackend: name !== "ColorSlider" && name !== "ColorWheel" })
            return rows
        }
        function test_load(data) {
            const body = data.needsBackend ? data.type + " { backend: ColorPickerBackend {} }" : data.type + " {}"
            const object = Qt.createQmlObject("import QtQuick\nimport " + data.module + " 1.0\n" + body, window, data.tag)
            verify(object !== null)
            object.destroy()
        }
    }
}
