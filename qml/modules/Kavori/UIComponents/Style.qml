pragma Singleton
import QtQuick

// The look of every document: colours, sizes, fonts and timings. Each window's engine has its own
// instance; the saved "style" object replaces these defaults after the window's document loads.
QtObject {
    // Base colours (eight hexadecimal digits are alpha first)
    property color colorAppBackground: "black"
    property color colorBackground: "#080808"
    property color colorBackgroundAlt: "#202020"
    property color colorForeground: "white"
    property color colorBorder: "#606060"
    property color colorBorderAlt: "#404040"
    property color colorTitleBarBg: colorBackground
    property color colorHoverHighlight: "#10FFFFFF"

    // Signal colours
    property color colorPrimary: "#0080FF"
    property color colorSecondary: "#80FF00"
    property color colorError: "#FF0000"
    property color colorWarning: "#FF6600"
    property color colorGood: "#00FF00"
    property color colorSafe: "#60FF60"
    property color colorDanger: "#FF6060"
    property color colorFocusHint: "#003B75"
    property color colorGoodHighlightBackground: "#0c8c00"
    property color colorGoodHighlightOutline: colorGood

    // Layers
    property color colorLayer1: "#161616"
    property color colorLayer2: "#1c1c1c"
    property color colorLayer3: "#222222"
    property color colorLayer4: "#282828"
    property color colorLayer5: "#2e2e2e"
    property color colorLayer6: "#343434"
    property color colorLayer7: "#3a3a3a"
    property color colorLayer8: "#404040"
    property var colorLayers: [colorBackground, colorLayer1, colorLayer2, colorLayer3, colorLayer4,
        colorLayer5, colorLayer6, colorLayer7, colorLayer8]

    // Controls
    property color colorControl: "#181818"
    property color colorControlHover: "#101010"
    property color colorControlPressed: "#000000"
    property color colorForegroundActive: colorPrimary
    property color colorForegroundHighlight: "#FFFFFF"
    property color colorForegroundDisabled: "#606060"
    property color colorForegroundHover: colorPrimary
    property color colorForegroundPressed: "#60AAFF"
    property color colorOnButtonSelected: "#3f3f3f"
    property color colorOnButtonNormal: "#1f1f1f"
    property color colorHighlightedListItemBar: "#505050"
    property color colorCommsConnectorLine: "#400080FF"

    // Tables
    property color colorTableHeader: "#AAAAAA"
    property color colorTableCellBorder: "#303030"
    property color colorTableHeaderBorder: "#202020"
    property color colorTableCellBackground: "black"
    property color colorTableHeaderBackground: colorTableCellBorder
    property color colorTableActiveCell: "#FF1C8C"
    property color colorTableGradient0: "#7F00FF"
    property color colorTableGradient1: "aqua"
    property color colorTableGradient2: "lime"
    property color colorTableGradient3: "yellow"
    property color colorTableGradient4: "red"
    property var tableColorGradient: [colorTableGradient0, colorTableGradient1, colorTableGradient2,
        colorTableGradient3, colorTableGradient4]

    // Plots
    property color colorPlotBackground: "black"
    property color colorPlotForeground: colorForeground
    property color colorOnPlot: colorForeground
    property color colorOnPlotTextNormal: colorForeground
    property color colorOnPlotPointer: "#FFFF00"
    property color colorOnPlotElementHighlight: colorPrimary
    property color colorOnPlotTextHighlight: colorPrimary
    property color colorOnPlotElementNormal: "#606060"
    property color colorOnPlotTextError: colorError
    property color colorOnPlot1: "#00FFCC"
    property color colorOnPlot2: "#FF3366"
    property color colorOnPlot3: "#AA33FF"
    property color colorOnPlot4: "#bfef45"
    property color colorOnPlot5: "#FF9900"
    property color colorOnPlot6: "#00FF00"
    property color colorOnPlot7: "#FF3399"
    property color colorOnPlot8: "#3399FF"
    property var colorsOnPlot: [colorOnPlot1, colorOnPlot2, colorOnPlot3, colorOnPlot4, colorOnPlot5,
        colorOnPlot6, colorOnPlot7, colorOnPlot8]

    // Overlays: the reference log and two comparison logs
    property color colorOverlay1: colorPrimary
    property color colorOverlay2: "#FCFCFC"
    property color colorOverlay3: "#C8E84A"
    property var colorsOverlay: [colorOverlay1, colorOverlay2, colorOverlay3]
    property var colorsOverlayValues: [colorForeground, colorOverlay2, colorOverlay3]
    property color colorEventMarkerOverlay1: "#d16f1f"
    property color colorEventMarkerOverlay2: colorOverlay2
    property color colorEventMarkerOverlay3: colorOverlay3
    property var colorsEventMarkerOverlay: [colorEventMarkerOverlay1, colorEventMarkerOverlay2,
        colorEventMarkerOverlay3]

    // Channel freshness
    property color colorChannelStale: "#CCCCCC"
    property color colorChannelTimedOut: "#AAAAAA"

    // Dimensions
    property int dimensionControlRadius: 0
    property int dimensionControlBorderWidth: 1
    property int dimensionPadding: 3
    property int dimensionSpacing: 5
    property int dimensionIndent: 10
    property int dimensionControlImplicitHeight: 28
    property int dimensionControlImplicitWidth: 180
    property int dimensionWideControlImplicitWidth: 280
    property int gaugeLabelWidth: 120
    property int interLayerMarginThickness: 10
    property int dimensionScrollGutter: 16

    // Fonts
    property int fontSizeNotePx: 12
    property int fontSizeNormalPx: 14
    property int fontSizeNormal: 14
    property int fontSizeHeaderPx: 16
    property int fontSizeExtraLargePx: 18
    property int fontSizeCodePx: 16
    property string codeEditingFontFamily: "Mono"
    property int codeEditingFontWeight: Font.Normal
    property string iconFontFamily: "Material Symbols Outlined"

    // Animation
    property int animationDurationNormal: 100
    property int animationDurationFast: 33
    property int animationDurationSlow: 400

    // Opacity and lightness
    property real opacityDisabled: 0.3
    property real opacityEnabled: 1
    property real opacityOnButtonSelected: 0.6
    property real opacityOnButtonNormal: 0.4
    property real opacityOnButtonHover: 0.2
    property real lightnessOnButtonHover: 1.5
    property real lightnessControlBorder: 0.35

    // Tabs
    property int tabVerticalSpacing: 5
    property int tabHorizontalSpacing: 5
    property int tabNormalSelectIndicatorThickness: 4
    property int tabBigSelectIndicatorThickness: 7
    property int tabHeight: 38
    property int tabBigFontSize: fontSizeExtraLargePx

    // Buttons and menus
    property color buttonBackgroundColour: colorControl
    property color iconButtonBackgroupColour: "transparent"
    property color buttonBorderColor: colorBorder
    property color menuBackgroundColour: colorBackground
    property color menuBorderColour: colorBorder
    property color menuForgroundEnabled: colorForeground
    property color menuForgroundDisabled: colorForegroundDisabled
    property color menuHighlightColour: "#200080FF"

    // Spreads the layer colours evenly above the background.
    function adjustColorGradient(step) {
        const base = colorBackground
        const layer = i => Qt.rgba(Math.min(1, base.r + i * step / 255), Math.min(1, base.g + i * step / 255),
                                   Math.min(1, base.b + i * step / 255), 1)
        colorLayer1 = layer(1); colorLayer2 = layer(2); colorLayer3 = layer(3); colorLayer4 = layer(4)
        colorLayer5 = layer(5); colorLayer6 = layer(6); colorLayer7 = layer(7); colorLayer8 = layer(8)
    }

    function channelStatusColor(isStale, isTimedOut, activeColor) {
        if (isTimedOut)
            return colorChannelTimedOut
        if (isStale)
            return colorChannelStale
        return activeColor
    }
}
