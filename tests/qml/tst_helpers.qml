import QtQuick
import QtTest
import Kavori.Helpers 1.0
import Kavori.UIComponents 1.0

TestCase {
    name: "Helpers"

    function test_identityBits_data() {
        return [
            { tag: "withNewIndex", got: KavoriId.withNewIndex(0x0101006A, 2), want: 0x0102006A },
            { tag: "baseId", got: KavoriId.baseId(0x0102006A), want: 0x6A },
            { tag: "setEvent", got: KavoriId.setEvent(1), want: 0x20000001 },
            { tag: "setUser", got: KavoriId.setUser(1), want: 0x10000001 },
            { tag: "setVersion 0", got: KavoriId.setVersion(0x01000064, 0), want: 0x64 },
            { tag: "setVersion 3", got: KavoriId.setVersion(0x64, 3), want: 0x01000064 },
            { tag: "isUser", got: KavoriId.isUser(0x10000000), want: true },
            { tag: "isEvent", got: KavoriId.isEvent(KavoriIds.idNone), want: true },
            { tag: "EnumId user", got: KavoriEnumId.EnumId(7, true), want: 0x100007 },
            { tag: "EnumId fixed", got: KavoriEnumId.EnumId(0x1FFFFF), want: 0xFFFFF },
            { tag: "enumIdValue", got: KavoriEnumId.enumIdValue(0x100007), want: 7 },
            { tag: "enumIdUser", got: KavoriEnumId.enumIdUser(0x100007), want: true },
            { tag: "enumIdValid", got: KavoriEnumId.enumIdValid(0), want: false },
        ]
    }
    function test_identityBits(data) { compare(data.got, data.want) }

    function test_integerFormat_data() {
        return [
            { tag: "hex prefix", got: IntegerFormat.format(255, true, true), want: "0xFF" },
            { tag: "hex bare", got: IntegerFormat.format(26, true, false), want: "1A" },
            { tag: "decimal", got: IntegerFormat.format(255, false, true), want: "255" },
            { tag: "null", got: IntegerFormat.format(null, true, true), want: "" },
            { tag: "NaN", got: IntegerFormat.format(NaN, false, false), want: "" },
            { tag: "parse hex", got: IntegerFormat.parse("0xff", true), want: 255 },
            { tag: "parse upper prefix", got: IntegerFormat.parse("0X1b", true), want: 27 },
            { tag: "parse prefix of text", got: IntegerFormat.parse("12ab", false), want: 12 },
            { tag: "tooltip in dec", got: IntegerFormat.alternateTooltip(255, false), want: "0xFF (hex)" },
            { tag: "tooltip in hex", got: IntegerFormat.alternateTooltip(255, true), want: "255 (dec)" },
            { tag: "displayValue", got: IntegerFormat.displayValue(16, true), want: "0x10" },
        ]
    }
    function test_integerFormat(data) { compare(data.got, data.want) }

    // A lap without a value at the cursor reads "-", and a row with no value carries no unit.
    function test_measurementText_data() {
        return [
            { tag: "value and unit", values: ["1.23"], units: "s", want: "1.23 s" },
            { tag: "no value", values: [""], units: "s", want: "-" },
            { tag: "one lap missing", values: ["0.41", ""], units: "s", want: "0.41,- s" },
            { tag: "no unit", values: ["3"], units: "", want: "3" },
            { tag: "no laps", values: [], units: "s", want: "" },
            { tag: "no list", values: undefined, units: "s", want: "" },
        ]
    }
    function test_measurementText(data) { compare(MeasurementText.valueText(data.values, data.units), data.want) }

    function test_parseEmptyIsNaN() {
        verify(isNaN(IntegerFormat.parse("", true)))
        verify(isNaN(IntegerFormat.parse("zz", false)))
    }

    function test_nextNumber_data() {
        return [
            { tag: "gap", list: [0, 1, 3], want: 2 },
            { tag: "missing zero", list: [2, 3], want: 0 },
            { tag: "one element", list: [0], want: 1 },
            { tag: "empty", list: [], want: 0 },
            { tag: "no gap", list: [0, 1, 2], want: 3 },
        ]
    }
    function test_nextNumber(data) { compare(NextNumber.nextNumber(data.list), data.want) }

    function test_newUserEntryId_data() {
        const bits = 0x11000000
        return [
            { tag: "first channel", ids: [], event: false, want: 0xC000 | bits },
            { tag: "second channel", ids: [0xC000 | bits], event: false, want: 0xC001 | bits },
            { tag: "gap", ids: [0xC000 | bits, 0xC002 | bits], event: false, want: 0xC001 | bits },
            { tag: "bases under 0xC000 ignored", ids: [0x0000 | bits, 0x0001 | bits, 0xBFFF], event: false, want: 0xC000 | bits },
            { tag: "first event", ids: [], event: true, want: 0x3100C000 },
            { tag: "event after events", ids: [0x3100C000, 0x3100C001], event: true, want: 0x3100C002 },
        ]
    }
    function test_newUserEntryId(data) { compare(UserIds.newUserEntryId(data.ids, data.event), data.want) }

    function test_nextErrorChannelIndex_data() {
        return [
            { tag: "none", list: [], want: 1 },
            { tag: "index 0 is not a taken index", list: [0], want: 1 },
            { tag: "gap", list: [1, 3, 2, 5], want: 4 },
            { tag: "repeated", list: [1, 1, 2], want: 3 },
        ]
    }
    function test_nextErrorChannelIndex(data) { compare(UserIds.nextErrorChannelIndex(data.list), data.want) }

    function test_variableNameRule_data() {
        return [
            { tag: "letters", name: "rpm", want: true },
            { tag: "underscore first, digits after", name: "_tps2", want: true },
            { tag: "white space around", name: "  map ", want: true },
            { tag: "digit first", name: "2rpm", want: false },
            { tag: "inner space", name: "boost target", want: false },
            { tag: "dot", name: "math.rpm", want: false },
            { tag: "empty", name: "", want: false },
        ]
    }
    function test_variableNameRule(data) { compare(ExpressionEditing.validVariableName(data.name), data.want) }

    function test_highlightedVariables() {
        compare(ExpressionEditing.variableNames([{ name: "rpm", generateDerivative: true }, { name: "", generateDerivative: true },
                                                 { name: " tps ", generateDerivative: false }]),
                ["rpm", "drpm", "tps"])
    }

    function test_completion_data() {
        const words = ["if", "math.PI", "math.Sin(x)", "math.Sign(x)", "math.Sqrt(x)", "filter.Lowpass(x, hz)"]
        const variables = ["rpm", "drpm", "mass"]
        return [
            { tag: "one character offers nothing", text: "m", words: words, variables: variables, want: [] },
            { tag: "words, then the variables", text: "ma", words: words, variables: variables,
              want: ["math.PI", "math.Sin(x)", "math.Sign(x)", "math.Sqrt(x)", "mass"] },
            { tag: "case does not matter, the word after the operator", text: "1 + MATH.SI", words: words, variables: variables,
              want: ["math.Sin(x)", "math.Sign(x)"] },
            { tag: "a complete entry is not offered", text: "rpm", words: words, variables: variables, want: [] },
            { tag: "a variable", text: "x * rp", words: words, variables: variables, want: ["rpm"] },
        ]
    }
    function test_completion(data) {
        const at = ExpressionEditing.wordAt(data.text, data.text.length)
        compare(ExpressionEditing.candidates(at.word, data.words, data.variables), data.want)
    }

    function test_completionInsertion() {
        compare(ExpressionEditing.wordAt("1 + math.si", 11), { start: 4, word: "math.si" })
        compare(ExpressionEditing.insertion("math.Sin(x)"), "math.Sin(")
        compare(ExpressionEditing.insertion("math.PI"), "math.PI")
        compare([ExpressionEditing.namePart("math.Sin(x)"), ExpressionEditing.argumentPart("math.Sin(x)")], ["math.Sin", "(x)"])
    }

    function test_paths() {
        compare(PathHelper.stemPath("name"), "")
        compare(PathHelper.leafFieldName("name"), "name")
        compare(PathHelper.stemPath("a.b[7].c"), "a.b[7]")
        compare(PathHelper.leafFieldName("a.b[7].c"), "c")
        compare(PathHelper.stemPath(""), "")
        compare(AlignHelper.getHAlign(Text, 3), Text.AlignRight)
        compare(AlignHelper.getHAlign(Text, 0), Text.AlignLeft)
        compare(AlignHelper.getVAlign(Text, 1), Text.AlignVCenter)
        compare(AlignHelper.getVAlign(Text, 3), Text.AlignBottom)
    }

    function test_mapping_data() {
        return [
            { tag: "below", x: -5, want: 10 },
            { tag: "above", x: 50, want: 30 },
            { tag: "between", x: 5, want: 15 },
            { tag: "on a point", x: 10, want: 20 },
        ]
    }
    function test_mapping(data) {
        const points = [{ a: 20, b: 30 }, { a: 0, b: 10 }, { a: 10, b: 20 }]
        compare(Mapping.interpolateValue(points, "a", "b", data.x), data.want)
    }

    function rows(list) {
        return list.map(r => Object.assign({ channelId: 0, comparison: 0, rhs: 0, rhsChannelId: 0, logic: 1 }, r))
    }

    function test_conditions_data() {
        const values = { 1: 10, 2: 20, 3: undefined }
        const source = id => values[id]
        return [
            { tag: "always true then missing", model: rows([{ comparison: 7, logic: 2 }, { channelId: 3, comparison: 1 }]),
              source: source, want: true },
            { tag: "only missing", model: rows([{ channelId: 3, comparison: 1 }]), source: source, want: "nodata" },
            { tag: "empty", model: [], source: source, want: null },
            { tag: "greater", model: rows([{ channelId: 1, comparison: 1, rhs: 5 }]), source: source, want: true },
            { tag: "rhs channel", model: rows([{ channelId: 1, comparison: 2, rhsChannelId: 2 }]), source: source, want: true },
            { tag: "and", model: rows([{ channelId: 1, comparison: 3, rhs: 10 }, { channelId: 2, comparison: 3, rhs: 1 }]),
              source: source, want: false },
            { tag: "nor", model: rows([{ channelId: 1, comparison: 3, rhs: 10, logic: 3 }, { channelId: 2, comparison: 0 }]),
              source: source, want: false },
            { tag: "object source", model: rows([{ channelId: 2, comparison: 4, rhs: 20 }]),
              source: { getChannelValue: id => values[id] }, want: false },
        ]
    }
    function test_conditions(data) { compare(ConditionLogic.evalSet(data.model, data.source), data.want) }

    function test_evalSingle() {
        compare(ConditionLogic.evalSingle("x", ConditionLogic.AlwaysTrue, 0), true)
        compare(ConditionLogic.evalSingle(1, ConditionLogic.Equal, 1.00005), true)
        compare(ConditionLogic.evalSingle(1, ConditionLogic.NotEqual, 1.0002), true)
        compare(ConditionLogic.evalSingle(undefined, ConditionLogic.Equal, 1), null)
        compare(ConditionLogic.evalSingle(1, 99, 1), null)
    }

    function test_gauges() {
        compare(Gauge.clampPanelRadius(50, 60, 40, 0, 0, 0, 0), 20)
        compare(Gauge.clampPanelRadius(50, 100, 100, 2, 4, 0, 0), 50)
        compare(Gauge.clampPanelRadius(50, 100, 100, 2, 90, 0, 0), 7)
        compare(Gauge.clampPanelRadius(-3, 0, 10), 0)
        compare(Gauge.panelMinBorder(0, 3, 2, 0), 2)
        verify(Gauge.isAngularGauge(Enums.GaugeType.Dial))
        verify(Gauge.isStaticGauge(Enums.GaugeType.Panel))
        verify(Gauge.hasChannel(Enums.GaugeType.Lamp))
        verify(!Gauge.hasChannel(Enums.GaugeType.Text))
        verify(Gauge.gaugeListNeedsLivePreview([{ type: Enums.GaugeType.Image }, { type: Enums.GaugeType.Bar }]))
        verify(!Gauge.gaugeListNeedsLivePreview([{ type: Enums.GaugeType.Image }]))
        verify(!Gauge.gaugeListNeedsLivePreview(null))
    }

    function test_scale() {
        compare(ScaleGauge.majorTickValues(3, 17, 5), [3, 5, 10, 15, 17])
        compare(ScaleGauge.majorTickValues(0, 20, 5), [0, 5, 10, 15, 20])
        compare(ScaleGauge.majorTickValues(5, 5, 1), [5])
        compare(ScaleGauge.effectiveRange(NaN, 5, 0, 50), { min: 0, max: 50 })
        compare(ScaleGauge.effectiveRange(5, 1, 5, 1), { min: 0, max: 100 })
        compare(ScaleGauge.effectiveStartAngle(0, 0), 135)
        compare(ScaleGauge.defaultArcTrackRadius(100, 60), 26)
        compare(ScaleGauge.defaultRadialRadii(200, 200).valueRadius, 96)
        compare(ScaleGauge.linearPositionRatio(Enums.GaugeDirection.Up, 0, 100, 25), 0.75)
        compare(ScaleGauge.linearPositionRatio(Enums.GaugeDirection.Right, 0, 0, 25), 0)
    }

    function test_gaugeDefaults() {
        const value = GaugeDefaults.factoryDefaults(Enums.GaugeType.Value)
        compare(value.w, 160)
        compare(value.valueConfig.pixelSize, 36)
        compare(GaugeDefaults.factoryDefaults(999).type, Enums.GaugeType.NoGauge)
        const flat = GaugeDefaults.flatten({ a: 1, b: { c: 2, d: [1] } })
        compare(flat, { "a": 1, "b.c": 2 })
        compare(GaugeDefaults.creatableTypes().length, 18)
        verify(GaugeDefaults.creatableTypes().indexOf(Enums.GaugeType.NoGauge) < 0)
        compare(GaugeDefaults.findDefaultIndex(null, 1), -1)
    }

    function test_styleHelpers() {
        Style.adjustColorGradient(8)
        verify(Qt.colorEqual(Style.colorLayer1, "#101010"))
        verify(Qt.colorEqual(Style.colorLayer8, "#484848"))
        verify(Qt.colorEqual(Style.colorLayers[8], "#484848"))
        verify(Qt.colorEqual(Style.colorLayers[0], "#080808"))
        verify(Qt.colorEqual(Style.channelStatusColor(true, true, "red"), Style.colorChannelTimedOut))
        verify(Qt.colorEqual(Style.channelStatusColor(true, false, "red"), Style.colorChannelStale))
        verify(Qt.colorEqual(Style.channelStatusColor(false, false, "red"), "red"))
    }

    function test_generatedTables() {
        compare(FontIcons.close, "\ue5cd")
        compare(FontIcons.chevronRight, "\ue5cc")
        compare(FontIcons.chevronRight, FontIcons.chevron_right)
        verify(FontIcons._print !== undefined)
        verify(FontIcons._3d_rotation !== undefined)
        compare(Enums.VersionNumber.Major, 0)
        compare(Enums.VersionNumber.Suffix, 4)
        compare(Enums.GaugeType.Dial, 3)
        compare(KavoriIds.idEngineSpeed, 16777316)
        compare(KavoriId.baseId(KavoriIds.idThrottlePosition2), 106)
        compare(KavoriIds.idMathCompileError1, 1090587733)
    }
}
